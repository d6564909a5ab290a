// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's forms and the --json documents, driven as a user would:
// every way of writing the same request gets the same answer, and each
// mistake its own one-line reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace kelvoran::cli::testing {
namespace {

using Words = std::vector<std::string>;

// ---- Different spellings of one request print the same ----

struct SpellingCase {
  // Becomes the test's name suffix through the instantiation's name generator.
  std::string name;
  // Both word lists are run with Run, so each gets --simulate=FILE in front.
  Words reference;
  Words spelling;
};

class SpellingTest : public ::testing::TestWithParam<SpellingCase> {};

// Both runs share one sandbox, so the spelling runs against whatever state the reference left
// behind.
TEST_P(SpellingTest, PrintsWhatTheReferencePrints) {
  CliSandbox box;
  const RunResult reference = box.Run(GetParam().reference);
  const RunResult spelled = box.Run(GetParam().spelling);
  ASSERT_EQ(reference.status, 0) << reference.err;
  EXPECT_EQ(spelled.status, 0) << spelled.err;
  // Without this check, two empty outputs would pass as equal, and a spelling that printed nothing
  // would go unnoticed.
  EXPECT_FALSE(reference.out.empty());
  EXPECT_EQ(spelled.out, reference.out);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, SpellingTest,
    ::testing::Values(
        SpellingCase{"JsonAfterTheCommand", {"--json", "info"}, {"info", "--json"}},
        SpellingCase{"JsonAmongTheWords", {"--json", "lighting", "--profile", "2"},
                     {"lighting", "--json", "--profile", "2"}},
        SpellingCase{"ValueAfterEquals", {"lighting", "--profile", "3"}, {"lighting", "--profile=3"}},
        SpellingCase{"LastValueWins", {"lighting", "--profile", "2"},
                     {"lighting", "--profile", "3", "--profile=2"}},
        SpellingCase{"ColorIsColour", {"colour", "show", "--profile", "2"},
                     {"color", "show", "--profile", "2"}},
        SpellingCase{"DoubleDashBeforeTheCommand", {"profile"}, {"--", "profile"}},
        SpellingCase{"HelpCommand", {"help", "lighting"}, {"lighting", "--help"}},
        SpellingCase{"HelpBeforeTheCommand", {"help", "macro"}, {"--help", "macro"}},
        SpellingCase{"ShortHelpAfterOptions", {"help", "assign"}, {"assign", "--profile", "2", "-h"}},
        SpellingCase{"HelpForTheAlias", {"help", "colour"}, {"color", "--help"}},
        SpellingCase{"ToolHelp", {"--help"}, {"-h"}}),
    [](const auto& test_case) { return test_case.param.name; });
// clang-format on

TEST(CommandLine, HelpTextsAreTheToolsOwn) {
  CliSandbox box;
  // RunRaw, with no --simulate, since printing help needs no keyboard.
  const std::string tool = box.RunRaw({"--help"}).out;
  // rfind with position 0 only looks for a match that starts at index 0, so comparing it with 0
  // tests for a prefix.
  EXPECT_EQ(tool.rfind("usage: kelvoranctl [GLOBAL OPTIONS] COMMAND [ARGS]\n", 0), 0u) << tool;
  EXPECT_NE(tool.find("\nExit status: 0 success, 1 keyboard absent or an operation failed, 2 usage "
                      "error.\n"),
            std::string::npos)
      << tool;
  // The whole help text of one command is compared exactly, so any change in its wording shows
  // here.
  EXPECT_EQ(box.RunRaw({"reset", "--help"}).out,
            "usage: kelvoranctl reset --yes\n"
            "Return the key assignments and lighting of all three profiles to factory\n"
            "settings and make profile 1 active. The macros stay.\n");
}

// ---- "--" ends the options: what follows is a word, even with dashes ----

TEST(CommandLine, WordsAfterDoubleDashAreOperands) {
  CliSandbox box;
  // After "--", the word "--json" becomes the macro's name rather than the global option.
  ASSERT_EQ(box.Run({"macro", "add", "--", "--json", "A down, A up"}).status, 0);
  // "2 actions" counts "A down" and "A up"; "plays 1 time" is the default number of cycles.
  EXPECT_EQ(box.Run({"macro", "list"}).out, "1: --json (2 actions, plays 1 time)\n");
  // Before the "--" it is the global option again.
  EXPECT_EQ(box.Run({"macro", "list", "--json"}).out,
            "[{\"id\":1,\"name\":\"--json\",\"cycles\":1,\"actions\":2}]\n");
}

// ---- Each mistake: exit 2, nothing on stdout, its reason on stderr ----

struct MistakeCase {
  std::string name;
  Words args;  // after --simulate=FILE unless `raw`
  // The text after "kelvoranctl: ", without the newline that SaysWhy appends.
  std::string reason;
  // Set for cases whose mistake lies in --simulate= itself, or in a command that should fail
  // before any state file is named.
  bool raw = false;
};

class MistakeTest : public ::testing::TestWithParam<MistakeCase> {};

TEST_P(MistakeTest, SaysWhy) {
  CliSandbox box;
  const auto& c = GetParam();
  // Raw cases pass their words unchanged; the others get the sandbox's state file in front through
  // Run.
  const RunResult result = c.raw ? box.RunRaw(c.args) : box.Run(c.args);
  // All three checks must hold: exit status 2, exactly one stderr line, and nothing on stdout.
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "kelvoranctl: " + c.reason + "\n");
  EXPECT_EQ(result.out, "");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MistakeTest,
    ::testing::Values(
        MistakeCase{"UnknownGlobal", {"--bogus", "info"}, "unknown option '--bogus'"},
        MistakeCase{"SingleDashGlobal", {"-x", "info"}, "unknown option '-x'"},
        MistakeCase{"CommandOnlyOptionBeforeTheCommand", {"--profile", "2", "keys"},
                    "unknown option '--profile'"},
        MistakeCase{"UnknownCommand", {"frobnicate"},
                    "unknown command 'frobnicate' (try 'kelvoranctl --help')"},
        MistakeCase{"DashedWordAfterDoubleDashIsACommand", {"--", "--json"},
                    "unknown command '--json' (try 'kelvoranctl --help')"},
        MistakeCase{"UnknownCommandOption", {"keys", "--loud"}, "unknown option '--loud'"},
        MistakeCase{"UnknownOptionWithValue", {"keys", "--loud=2"}, "unknown option '--loud=2'"},
        MistakeCase{"OptionOfAnotherCommand", {"keys", "--yes"}, "unknown option '--yes'"},
        MistakeCase{"ValueMissingAtTheEnd", {"keys", "--profile"},
                    "option '--profile' needs a value"},
        MistakeCase{"EmptyValue", {"macro", "add", "M", "A down", "--cycles="},
                    "option '--cycles' needs a value"},
        MistakeCase{"ValueOutOfRange", {"keys", "--profile=0"},
                    "the profile must be a number from 1 to 3, not '0'"},
        MistakeCase{"FlagWithValue", {"reset", "--yes=1"}, "option '--yes' takes no value"},
        MistakeCase{"GlobalFlagWithValue", {"info", "--json=false"},
                    "option '--json' takes no value"},
        MistakeCase{"GlobalAfterDoubleDashIsAWord", {"profile", "--", "--json"},
                    "the profile must be a number from 1 to 3, not '--json'"},
        MistakeCase{"EmptyStateFileName", {"--simulate=", "info"},
                    "--simulate= needs a state file name", true},
        MistakeCase{"HelpForNoSuchCommand", {"help", "frobnicate"},
                    "unknown command 'frobnicate'", true}),
    [](const auto& test_case) { return test_case.param.name; });
// clang-format on

// ---- --json: text from the keyboard comes out as valid JSON strings ----

TEST(JsonOutput, NamesAreEscaped) {
  CliSandbox box;
  ASSERT_EQ(box.Run({"macro", "add", "say \"hi\" \\ \u00e9", "A down"}).status, 0);
  // Only the quote and the backslash come out escaped in the JSON; é passes through as it is.
  EXPECT_EQ(box.Run({"--json", "macro", "show", "1"}).out,
            "{\"id\":1,\"name\":\"say \\\"hi\\\" \\\\ \u00e9\",\"cycles\":1,"
            "\"actions\":[\"A down\"],\"played_by\":[]}\n");
}

// The cases run in order against one sandbox. Setting profile 2 prints nothing under --json, and
// the later reads rely on it: "keys" reports profile 2.
TEST(JsonOutput, OneDocumentPerCommand) {
  CliSandbox box;
  const std::vector<std::pair<Words, std::string>> cases = {
      {{"--json", "profile", "2"}, ""},
      {{"--json", "profile"}, "{\"active_profile\":2}\n"},
      {{"--json", "macro", "list"}, "[]\n"},
      {{"--json", "keys"}, "{\"profile\":2,\"keys\":[]}\n"},
  };
  for (const auto& [args, expected] : cases) {
    const RunResult result = box.Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    // args[1] names the command in a failure, since args[0] is always "--json".
    EXPECT_EQ(result.out, expected) << args[1];
  }
  // Only the start and end of the dump document are checked; the hex bytes in between come from
  // the simulated keyboard.
  const std::string dump = box.Run({"--json", "sim", "dump", "info"}).out;
  EXPECT_EQ(dump.rfind("{\"area\":\"info\",\"size\":44,\"hex\":[\"", 0), 0u) << dump;
  EXPECT_TRUE(dump.ends_with("\"]}\n")) << dump;
}

}  // namespace
}  // namespace kelvoran::cli::testing
