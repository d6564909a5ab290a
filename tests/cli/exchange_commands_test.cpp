// SPDX-License-Identifier: GPL-3.0-or-later
// export and import driven as a user would, against the simulated keyboard:
// the round trip through a factory reset, one profile alone, and refused
// files that leave the keyboard as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "model/assignment_text.h"
#include "model/macros.h"
#include "sim/simulated_keyboard.h"

namespace kelvoran::cli::testing {
namespace {

// Each search restarts one past the last match, so overlapping matches count too: "aaa" holds "aa"
// twice.
size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// Every per-user file (the working profile file, the colour sets) by path.
std::map<std::string, std::string> UserFiles(const CliSandbox& box) {
  // Keyed by path, so comparing two snapshots checks both the set of files and their contents at
  // once.
  std::map<std::string, std::string> files;
  // Walks only the sandbox's home. The state file and the captured stdout and stderr lie in Dir()
  // outside it, so runs do not change this snapshot by themselves.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(box.Dir() / "home")) {
    if (entry.is_regular_file())
      files[entry.path().string()] = ReadBytes(entry.path());
  }
  return files;
}

// A keyboard set up in every part the file carries.
void Configure(const CliSandbox& box) {
  // Each command sets a part the exported file carries: two macros with delays and cycles, one
  // assignment per profile, lighting on two profiles, and a colour set.
  MustRun(box, {"macro", "add", "Copy", "LCTRL down 10, C down 20, C up, LCTRL up 30"});
  MustRun(box, {"macro", "add", "Wave", "A down 40000, A up", "--cycles", "3"});
  MustRun(box, {"assign", "--profile", "1", "ESC", "key:F1"});
  // The macro is named here, but the file refers to it by its id, as "macro:2" in
  // ExportOfOneProfile shows.
  MustRun(box, {"assign", "--profile", "2", "G1", "macro:Wave"});
  MustRun(box, {"assign", "--profile", "3", "CAPS", "disabled"});
  MustRun(box, {"lighting", "--profile", "2", "brightness=1", "speed=4", "colour=12ab34", "rate=3",
                "preset=blue"});
  MustRun(box, {"lighting", "--profile", "3", "effect=20"});
  MustRun(box, {"colour", "set", "--profile", "3", "A=010203"});
}

TEST(KelvoranctlExchange, ExportResetImportExportGivesTheSameFile) {
  CliSandbox box;
  Configure(box);
  const auto first = box.Dir() / "first.json";
  const auto second = box.Dir() / "second.json";
  MustRun(box, {"export", first.string()});
  // The keyboard after Configure, compared later with the keyboard after import.
  const auto configured = WholeKeyboard(box);

  MustRun(box, {"reset", "--yes"});
  MustRun(box, {"export", second.string()});
  // If the reset left the file unchanged, equal files after the import would prove nothing.
  ASSERT_NE(ReadBytes(second), ReadBytes(first)) << "the reset changed nothing the file holds";

  const RunResult imported = MustRun(box, {"import", first.string()});
  EXPECT_NE(imported.out.find("the keyboard read back equal"), std::string::npos) << imported.out;
  // Exporting again after the import must give the first file byte for byte, so nothing is lost on
  // the way through the keyboard.
  MustRun(box, {"export", second.string()});
  EXPECT_EQ(ReadBytes(second), ReadBytes(first));
  const auto restored = WholeKeyboard(box);
  // Only indexes 0 and 3 are compared: matrix1 and macros, in WholeKeyboard's order.
  EXPECT_EQ(restored[0], configured[0]);
  EXPECT_EQ(restored[3], configured[3]);

  const std::string text = ReadBytes(first);
  // Spot checks of how the file spells a key assignment, a macro name, cycles, an action with its
  // delay, and a lighting colour.
  for (const std::string part : {"\"ESC\": \"key:F1\"", "\"name\": \"Wave\"", "\"cycles\": 3",
                                 "\"C down 20\"", "\"colour\": \"#12ab34\""}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
}

// Writes the keyboard's macro area directly, as another program could have.
void PutMacros(const CliSandbox& box, const model::MacroList& macros) {
  // A first run, so that the state file LoadState reads is there.
  MustRun(box, {"info"});
  sim::SimulatedKeyboard keyboard;
  ASSERT_TRUE(keyboard.LoadState(box.StateFile()));
  const std::optional<model::MacroArea> area = model::EncodeMacroArea(macros, true);
  ASSERT_TRUE(area);
  // Writes the encoded area at offset 0 of the simulator's macros area, without going through the
  // tool's own checks.
  ASSERT_TRUE(keyboard.PokeArea(sim::Area::kMacros, 0, *area));
  ASSERT_TRUE(keyboard.SaveState(box.StateFile()));
}

// The longest delay the keyboard stores appears as "A down 40950" in the export, the same limit
// named in RefusedFilesChangeNothing's "at most 40950 ms".
TEST(KelvoranctlExchange, TheLongestDelayTheKeyboardStoresRoundTrips) {
  const model::KeyCode a = *model::ResolveKeyName("A", {});
  model::Macro macro;
  macro.SetName(u"Long");
  macro.SetId(1);
  const std::vector<model::MacroAction> actions = {
      {model::kMaxDeviceDelayMs, a, model::MacroAction::kPress},
      {0, a, model::MacroAction::kRelease}};
  ASSERT_TRUE(macro.SetActions(actions));
  CliSandbox box;
  PutMacros(box, {macro});
  const std::vector<uint8_t> keyboard = box.Dump("macros");

  const auto first = box.Dir() / "first.json";
  const auto second = box.Dir() / "second.json";
  MustRun(box, {"export", first.string()});
  EXPECT_NE(ReadBytes(first).find("\"A down 40950\""), std::string::npos) << ReadBytes(first);
  MustRun(box, {"macro", "delete", "Long"});
  // Confirms that deleting the macro changed the area, so that the final comparison shows the
  // import restored it.
  ASSERT_NE(box.Dump("macros"), keyboard);
  MustRun(box, {"import", first.string()});
  MustRun(box, {"export", second.string()});
  EXPECT_EQ(ReadBytes(second), ReadBytes(first));
  // After the import, the area equals the bytes that were written directly.
  EXPECT_EQ(box.Dump("macros"), keyboard);
}

TEST(KelvoranctlExchange, ExportOfOneProfile) {
  CliSandbox box;
  Configure(box);
  const auto file = box.Dir() / "two.json";
  MustRun(box, {"export", "--profile", "2", file.string()});
  const std::string text = ReadBytes(file);
  // Exactly one profile object in the file: profile 2's.
  EXPECT_EQ(Count(text, "\"profile\": "), 1u) << text;
  EXPECT_NE(text.find("\"profile\": 2"), std::string::npos);
  // G1's macro is written by its id, 2, the second macro added in Configure.
  EXPECT_NE(text.find("\"G1\": \"macro:2\""), std::string::npos);
  // ESC was set only on profile 1, so its absence shows that the other profiles stayed out of the
  // file.
  EXPECT_EQ(text.find("\"ESC\""), std::string::npos);
  // Both macros from Configure are in the file, though profile 2 uses only one of them.
  EXPECT_EQ(Count(text, "\"id\": "), 2u) << "the macros travel whole";

  // Imported alone it leaves the other profiles' keys as they are.
  MustRun(box, {"assign", "--profile", "2", "G1", "default"});
  MustRun(box, {"import", file.string()});
  // G1 is back on profile 2, and profile 1's ESC still shows F1 after the import.
  EXPECT_NE(MustRun(box, {"keys", "--profile", "2"}).out.find("G1"), std::string::npos);
  EXPECT_NE(MustRun(box, {"keys", "--profile", "1"}).out.find("F1"), std::string::npos);
}

struct RefusedCase {
  std::string name;
  std::string from;  // replaced in the exported file
  std::string to;
  std::string line;  // the start of stderr's line after "import refused, nothing was changed: "
};

TEST(KelvoranctlExchange, RefusedFilesChangeNothing) {
  const std::vector<RefusedCase> cases = {
      {"BadVersion", "\"version\": 1", "\"version\": 7", "/version: this program reads version 1"},
      {"UnknownKey", "\"ESC\": \"key:F1\"", "\"FOO\": \"key:F1\"",
       "/profiles/0/keys/FOO: unknown key word \"FOO\""},
      {"DelayTooLong", "\"C down 20\"", "\"C down 40951\"",
       "/macros/0/actions/1: A delay can be at most 40950 ms"},
      {"MacroNameTwice", "\"name\": \"Wave\"", "\"name\": \"copy\"",
       "/macros/1/name: a macro called 'copy' exists already"},
      {"Malformed", "\"version\": 1,", "\"version\": 1", "not JSON: parse error at line 4"},
      // A key word that would clear the screen and one with a raw C1 control
      // (CSI): both shown escaped, on one line.
      {"EscapeInAKeyWord", "\"ESC\": \"key:F1\"", "\"\\u001b[2J\\n\": \"key:F1\"",
       "/profiles/0/keys/\\u001b[2J\\u000a: unknown key word \"\\u001b[2J\\u000a\""},
      {"RawC1InAKeyWord", "\"ESC\": \"key:F1\"",
       "\"\xc2\x9b"
       "2J\": \"key:F1\"",
       "/profiles/0/keys/\\u009b2J: unknown key word \"\\u009b2J\""},
      {"HugeNumber", "\"version\": 1", "\"version\": 4E4444",
       "/version: the number is out of range"},
  };
  CliSandbox box;
  Configure(box);
  const auto exported = box.Dir() / "keyboard.json";
  MustRun(box, {"export", exported.string()});
  const std::string good = ReadBytes(exported);
  // Makes the keyboard differ from the file, so an import that went through would show up in
  // WholeKeyboard.
  MustRun(box, {"assign", "--profile", "1", "ESC", "disabled"});
  const auto before = WholeKeyboard(box);
  // A snapshot of the per-user files, to show that a refusal leaves them as they were too.
  const auto files = UserFiles(box);

  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case edits its own copy of the good export, so the cases do not affect each other.
    std::string text = good;
    const size_t at = text.find(c.from);
    // A case whose `from` text is missing from the export fails here, instead of importing an
    // unedited file.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.from.size(), c.to);
    const auto file = box.Dir() / (c.name + ".json");
    WriteBytes(file, text);
    const RunResult refused = box.Run({"import", file.string()});
    EXPECT_EQ(refused.status, 1);
    // Exactly one stderr line, even for the cases whose key word contains a newline.
    EXPECT_EQ(Count(refused.err, "\n"), 1u) << refused.err;
    EXPECT_EQ(refused.err.rfind("kelvoranctl: import refused, nothing was changed: " + c.line, 0),
              0u)
        << refused.err;
    EXPECT_EQ(WholeKeyboard(box), before);
    EXPECT_EQ(UserFiles(box), files);
  }
}

// Three macros of 4000 "A down" actions each, in JSON written by hand. The refusal message gives
// the size that the tool computed for them.
TEST(KelvoranctlExchange, MacrosOverTheKeyboardsCapacityAreRefused) {
  std::string macros = "\"macros\": [";
  for (int macro = 1; macro <= 3; ++macro) {
    macros += "{\"id\": " + std::to_string(macro) + ", \"name\": \"M" + std::to_string(macro) +
              "\", \"cycles\": 1, \"actions\": [";
    for (int action = 0; action < 4000; ++action)
      macros += action == 0 ? "\"A down\"" : ", \"A down\"";
    macros += macro < 3 ? "]}, " : "]}";
  }
  CliSandbox box;
  const auto file = box.Dir() / "full.json";
  // A minimal document: the format and version fields, the macros, and an empty list of profiles.
  WriteBytes(file, "{\"format\": \"kelvoran-keyboard\", \"version\": 1, " + macros +
                       "], \"profiles\": []}");
  // A first run creates the state, so the before snapshot reads a keyboard that exists.
  MustRun(box, {"info"});
  const auto before = WholeKeyboard(box);
  const RunResult refused = box.Run({"import", file.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err.rfind("kelvoranctl: import refused, nothing was changed: /macros: the "
                              "macros take 48034 bytes even without their names",
                              0),
            0u)
      << refused.err;
  EXPECT_EQ(WholeKeyboard(box), before);
}

TEST(KelvoranctlExchange, ImportIsReadBackUnlessToldNot) {
  CliSandbox box;
  Configure(box);
  const auto file = box.Dir() / "keyboard.json";
  MustRun(box, {"export", file.string()});
  MustRun(box, {"assign", "--profile", "1", "ESC", "disabled"});
  // With KELVORAN_SIM_FLIP_AFTER_WRITE set, the verified import must fail with one stderr line
  // that names profile 1.
  box.SetEnvironment("KELVORAN_SIM_FLIP_AFTER_WRITE", "matrix1:60");
  const RunResult failed = box.Run({"import", file.string()});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(Count(failed.err, "\n"), 1u) << failed.err;
  EXPECT_NE(failed.err.find("profile 1"), std::string::npos) << failed.err;
  // The environment pair still applies to this run, since SetEnvironment affects every later run;
  // with --no-verify, the import succeeds and says that it was not verified.
  const RunResult unverified = MustRun(box, {"--no-verify", "import", file.string()});
  EXPECT_NE(unverified.out.find("(not verified)"), std::string::npos) << unverified.out;
}

// "-" stands for standard output: the same bytes the file would get, and
// nothing else on stdout or stderr; no file called "-" appears.
TEST(KelvoranctlExchange, DashWritesTheFileToStandardOutput) {
  CliSandbox box;
  Configure(box);
  struct Case {
    std::vector<std::string> to_file;
    std::vector<std::string> to_stdout;
  };
  const auto file = box.Dir() / "written";
  const std::vector<Case> cases = {
      {{"export", file.string()}, {"export", "-"}},
      {{"export", "--profile", "2", file.string()}, {"--json", "export", "--profile", "2", "-"}},
      {{"backup", file.string()}, {"backup", "-"}},
  };
  for (const Case& c : cases) {
    // The trace names the stdout form, e.g. "export -".
    SCOPED_TRACE(c.to_stdout.front() + " " + c.to_stdout.back());
    MustRun(box, c.to_file);
    const RunResult piped = MustRun(box, c.to_stdout);
    // stdout must hold exactly the bytes that the file form wrote.
    EXPECT_EQ(piped.out, ReadBytes(file));
    EXPECT_EQ(piped.err, "");
    // The child inherits the test process's working directory, so a relative file called "-" would
    // appear there. The sandbox is checked as well.
    EXPECT_FALSE(std::filesystem::exists("-"));
    EXPECT_FALSE(std::filesystem::exists(box.Dir() / "-"));
  }
  // What standard output got imports as the file does.
  WriteBytes(file, MustRun(box, {"export", "-"}).out);
  MustRun(box, {"import", file.string()});
}

TEST(KelvoranctlExchange, ExportOntoSomethingElseThanAFileIsRefused) {
  CliSandbox box;
  const auto fifo = box.Dir() / "pipe.json";
  // A named pipe stands where the output file would go.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string command : {"export", "backup"}) {
    const RunResult refused = box.Run({command, fifo.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("refusing to replace " + fifo.string() +
                               ": it is a FIFO (named pipe), not a regular file"),
              std::string::npos)
        << refused.err;
    // The path is still a FIFO after each command, so neither command replaced it.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  }
}

// Names come from the keyboard, which other programs write: their control
// characters reach no terminal, and --json stays valid JSON.
TEST(KelvoranctlExchange, ControlCharactersInNamesAreShownEscaped) {
  const std::u16string name =
      u"\x1b]0;owned\x07Red\x9b"
      u"2J\n";
  const std::string shown = "\\u001b]0;owned\\u0007Red\\u009b2J\\u000a";
  const model::KeyCode a = *model::ResolveKeyName("A", {});
  model::Macro macro;
  macro.SetName(name);
  macro.SetId(1);
  const std::vector<model::MacroAction> actions = {{10, a, model::MacroAction::kPress},
                                                   {0, a, model::MacroAction::kRelease}};
  ASSERT_TRUE(macro.SetActions(actions));
  CliSandbox box;
  PutMacros(box, {macro});
  // Assigns the macro to G1, so "keys" also prints its name.
  MustRun(box, {"assign", "--profile", "1", "G1", "macro:1"});

  for (const std::vector<std::string>& args : {std::vector<std::string>{"macro", "list"},
                                               {"macro", "show", "1"},
                                               {"keys", "--profile", "1"}}) {
    const RunResult run = box.Run(args);
    SCOPED_TRACE(args[0] + " " + args[1]);
    // stdout and stderr are searched together, since either one could reach a terminal.
    const std::string all = run.out + run.err;
    EXPECT_EQ(all.find('\x1b'), std::string::npos) << all;
    EXPECT_EQ(all.find('\x07'), std::string::npos) << all;
    // U+009B is looked for as its UTF-8 bytes C2 9B.
    EXPECT_EQ(all.find("\xc2\x9b"), std::string::npos) << all;
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(shown), std::string::npos) << run.out;
  }
  const RunResult json = MustRun(box, {"--json", "macro", "list"});
  // Parsing with exceptions off; invalid JSON yields a discarded value instead of throwing.
  const auto parsed = nlohmann::json::parse(json.out, nullptr, false);
  ASSERT_FALSE(parsed.is_discarded()) << json.out;
  // The JSON string decodes back to the original name, in UTF-8.
  EXPECT_EQ(parsed[0]["name"],
            "\x1b]0;owned\x07Red\xc2\x9b"
            "2J\n");
  EXPECT_EQ(json.out.find('\x1b'), std::string::npos) << json.out;

  // The raw name is passed, not the escaped one, to find the macro to delete. The reply shows the
  // name escaped and lists G1 as returned to default.
  const RunResult deleted = MustRun(box, {"macro", "delete",
                                          "\x1b]0;owned\x07Red\xc2\x9b"
                                          "2J\n"});
  EXPECT_EQ(deleted.out, "deleted macro 1: " + shown + "; back to default: profile 1 G1\n");
}

TEST(KelvoranctlExchange, UsageErrorsExitTwo) {
  CliSandbox box;
  // A missing file, an extra file, no file for import, and --profile with import.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"export"},
                                               {"export", "a.json", "b.json"},
                                               {"import"},
                                               {"import", "a.json", "--profile", "1"}}) {
    EXPECT_EQ(box.Run(args).status, 2) << args.size();
  }
  for (const std::string command : {"export", "import"}) {
    // RunRaw, since help needs no state file; the help must open with the command's usage line.
    const RunResult help = box.RunRaw({command, "--help"});
    EXPECT_EQ(help.out.rfind("usage: kelvoranctl " + command, 0), 0u) << help.out;
  }
}

}  // namespace
}  // namespace kelvoran::cli::testing
