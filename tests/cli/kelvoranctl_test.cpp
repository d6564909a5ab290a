// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoranctl driven as a user would, against a simulator state file.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::cli::testing {
namespace {

// ---- Usage errors: exit 2, one line on stderr, nothing sent ----

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
};

class UsageErrorTest : public ::testing::TestWithParam<UsageCase> {};

// Each case is a command line that must be refused before anything reaches the keyboard. It exits
// with status 2, prints exactly one line on stderr and nothing on stdout. A script can then tell a
// usage error from a failed operation, which exits with 1.
TEST_P(UsageErrorTest, ExitsWithTwoAndOneLine) {
  CliSandbox box;
  const RunResult result = box.Run(GetParam().args);
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
}

// The name function names each instance after its case, for example
// UsageErrorTest/ProfileOutOfRange, so names must stay unique and use only letters, digits and
// underscores. The cases mix values out of range (profile 4, brightness 5, rate 0), words that are
// not numbers, missing values and unknown words.
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(UsageCase{"NoCommand", {}}, UsageCase{"UnknownCommand", {"frobnicate"}},
                      UsageCase{"UnknownGlobalOption", {"--bogus", "info"}},
                      UsageCase{"ProfileOutOfRange", {"profile", "4"}},
                      UsageCase{"ProfileNotANumber", {"profile", "two"}},
                      UsageCase{"InfoWithOperand", {"info", "extra"}},
                      UsageCase{"BrightnessTooHigh", {"lighting", "brightness=5"}},
                      UsageCase{"SpeedNotANumber", {"lighting", "speed=fast"}},
                      UsageCase{"UnknownSetting", {"lighting", "sparkle=1"}},
                      UsageCase{"SettingWithoutValue", {"lighting", "effect"}},
                      UsageCase{"BadDirection", {"lighting", "direction=sideways"}},
                      UsageCase{"BadColour", {"lighting", "colour=12345"}},
                      UsageCase{"RateZero", {"lighting", "rate=0"}},
                      UsageCase{"ProfileOptionWithoutValue", {"lighting", "--profile"}},
                      UsageCase{"UnknownCommandOption", {"lighting", "--loud"}},
                      UsageCase{"UnknownColourKey", {"colour", "set", "NOSUCHKEY=112233"}},
                      UsageCase{"UnknownArea", {"sim", "dump", "nowhere"}},
                      UsageCase{"PressWithoutProfile", {"sim", "press", "profile"}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(KelvoranctlUsage, SimNeedsTheSimulator) {
  CliSandbox box;
  // Unlike Run, RunRaw gives the tool no simulator. So the dump that AreasHaveTheirSizes reads
  // under Run is refused here as a usage error, exit 2.
  EXPECT_EQ(box.RunRaw({"sim", "dump", "info"}).status, 2);
}

TEST(KelvoranctlUsage, HelpAndVersionSucceed) {
  CliSandbox box;
  // Help and version print to stdout and exit 0 in every form: as a global option, after a
  // command, or through the help command. args[0] labels the form that failed.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"},
                                               {"--version"},
                                               {"lighting", "--help"},
                                               {"help", "sim"},
                                               {"sim", "--help"}}) {
    const RunResult result = box.RunRaw(args);
    EXPECT_EQ(result.status, 0) << args[0];
    EXPECT_FALSE(result.out.empty()) << args[0];
  }
}

// ---- Failures: exit 1 ----

TEST(KelvoranctlFailure, UnreadableStateFileIsRefused) {
  CliSandbox box;
  { std::ofstream(box.StateFile()) << "not a state file"; }
  const RunResult result = box.Run({"info"});
  // A state file that cannot be read is a failure, exit 1, and not a usage error, because the
  // command line itself is valid.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
}

TEST(KelvoranctlFailure, EffectTheKeyboardDoesNotOfferIsRefused) {
  CliSandbox box;
  const auto before = box.Dump("params");
  // Effect 19 is a number the command line accepts but the keyboard does not offer. The refusal is
  // therefore exit 1, and the parameter area must stay byte for byte as it was.
  const RunResult result = box.Run({"lighting", "effect=19"});
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(box.Dump("params"), before);
}

// `devices` finding nothing is "keyboard absent", in plain and JSON output.
TEST(KelvoranctlFailure, DevicesWithoutAKeyboardExitsOne) {
  CliSandbox box;
  // Both output forms go through RunRaw, so the tool looks for a real keyboard and not the
  // simulator.
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"devices"}, std::vector<std::string>{"--json", "devices"}}) {
    const RunResult result = box.RunRaw(words);
    // The test skips only when a run succeeds and prints something other than an empty JSON list.
    // A successful empty list is not skipped and fails the checks below, because finding no
    // keyboard must exit 1 with an empty stdout.
    if (result.status == 0 && !result.out.empty() && result.out != "[]\n")
      GTEST_SKIP() << "a keyboard is plugged in: " << result.out;
    EXPECT_EQ(result.status, 1) << result.out;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  }
}

// doctor says where this user's files are, and of the old data folder.
TEST(KelvoranctlDoctor, NamesTheUserFolders) {
  CliSandbox box;
  const std::string share = (box.Dir() / "home" / ".local" / "share").string();
  struct Case {
    const char* make;  // folder made under the data home before the run
    std::string line;
  };
  // The cases run in order in one sandbox, and each folder they make stays. The first case sees no
  // folder, the second sees only the old one, and the third sees both. The expected line changes
  // from the bare path, to the old folder with its coming move, to the new folder with a note that
  // the old one is unused.
  const Case cases[] = {
      {nullptr, "data folder: " + share + "/kelvoran\n"},
      {"Brannox", "data folder: " + share + "/Brannox (the tray program moves it to " + share +
                      "/kelvoran at its next start)\n"},
      {"kelvoran", "data folder: " + share + "/kelvoran (" + share +
                       "/Brannox of an earlier version is no longer used)\n"},
  };
  for (const Case& c : cases) {
    if (c.make)
      std::filesystem::create_directories(std::filesystem::path(share) / c.make);
    const RunResult result = box.RunRaw({"doctor"});
    EXPECT_NE(result.out.find(c.line), std::string::npos) << result.out;
    // The settings folder line is the same in every case, because folders made under the data home
    // do not change it.
    EXPECT_NE(result.out.find("settings folder: " + (box.Dir() / "home" / ".config").string() +
                              "/kelvoran\n"),
              std::string::npos)
        << result.out;
  }
}

// ---- The simulated keyboard's memory ----

TEST(KelvoranctlSim, AreasHaveTheirSizes) {
  CliSandbox box;
  // Sizes in bytes as the dump prints them. params is 126 bytes: three blocks of 42, one per
  // profile, as the lighting offsets below show (profile 2 starts at 42, profile 3 at 84).
  const std::vector<std::pair<std::string, size_t>> areas = {
      {"info", 44},     {"params", 126},         {"matrix1", 512},
      {"matrix3", 512}, {"default-matrix", 512}, {"macros", 4096},
      {"colours", 1536}};
  for (const auto& [area, size] : areas) {
    const RunResult result = box.Run({"sim", "dump", area});
    ASSERT_EQ(result.status, 0) << area << ": " << result.err;
    EXPECT_EQ(ParseHex(result.out).size(), size) << area;
    // Only the first line is matched: sixteen lowercase two-digit hex bytes separated by single
    // spaces, then a newline. This fixes the dump layout at 16 bytes per line.
    EXPECT_TRUE(std::regex_search(result.out, std::regex("^([0-9a-f]{2} ){15}[0-9a-f]{2}\n")))
        << area;
  }
}

TEST(KelvoranctlSim, KeyCombinationsReachTheStateFile) {
  CliSandbox box;
  // The profile query below is a separate run, so the switch made by the simulated key press must
  // be kept in the state file.
  ASSERT_EQ(box.Run({"sim", "press", "profile", "3"}).status, 0);
  EXPECT_EQ(box.Run({"profile"}).out, "3\n");
  ASSERT_EQ(box.Run({"sim", "notify", "0x1811"}).status, 0);
}

// A simulated keyboard open in this process on the same state file stands in
// for the tray: both sides see one keyboard, and neither loses the other's
// writes when a program exits.
TEST(KelvoranctlSim, OneStateFileIsOneKeyboardForEveryProgram) {
  CliSandbox box;
  sim::SimulatedHidBackend tray;
  // The tray side opens the same state file that the command-line runs use. Every access to its
  // keyboard goes through WithKeyboard, whose result carries ok.
  ASSERT_TRUE(tray.ShareStateFile(box.StateFile()).ok);
  const auto matrix = [&tray] {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(tray.WithKeyboard([&](sim::SimulatedKeyboard& keyboard) {
                      bytes = keyboard.AreaBytes(sim::Area::kMatrix1);
                    })
                    .ok);
    return bytes;
  };
  // Read before the assign so that the change made by the separate run can be seen through the
  // tray's view.
  const std::vector<uint8_t> before = matrix();

  const RunResult assigned = box.Run({"assign", "--profile", "1", "ESC", "key:F1"});
  ASSERT_EQ(assigned.status, 0) << assigned.err;
  EXPECT_NE(matrix(), before) << "the key kelvoranctl wrote is not seen";
  // The two views agree: the tray's bytes equal what a fresh command-line dump reads from the
  // file.
  EXPECT_EQ(matrix(), box.Dump("matrix1"));

  ASSERT_TRUE(
      tray.WithKeyboard([](sim::SimulatedKeyboard& keyboard) {
            // The tray writes three colour bytes. The profile switch that follows is a
            // command-line write of another area. The check after it shows that the run kept the
            // tray's bytes and did not write back an older copy of the colours.
            EXPECT_TRUE(keyboard.PokeArea(sim::Area::kColours, 0, std::vector<uint8_t>{7, 8, 9}));
          })
          .ok);
  ASSERT_EQ(box.Run({"profile", "2"}).status, 0);
  const std::vector<uint8_t> colours = box.Dump("colours");
  ASSERT_GE(colours.size(), 3u);
  EXPECT_EQ(std::vector<uint8_t>(colours.begin(), colours.begin() + 3),
            (std::vector<uint8_t>{7, 8, 9}));
  int profile = -1;
  ASSERT_TRUE(tray.WithKeyboard(
                      [&](sim::SimulatedKeyboard& keyboard) { profile = keyboard.ActiveProfile(); })
                  .ok);
  EXPECT_EQ(profile, 1);  // "profile 2" counts from one
  // Flushing from the tray must not undo the command line's profile switch: profile still reads 2
  // afterwards.
  EXPECT_TRUE(tray.FlushStateFile().ok);
  EXPECT_EQ(box.Run({"profile"}).out, "2\n");
}

// ---- info, profile, trace ----

TEST(KelvoranctlInfo, ShowsCapacityAndNamedEffects) {
  CliSandbox box;
  const RunResult result = box.Run({"--json", "info"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The JSON is matched as compact substrings, so these checks depend on no spaces after colons or
  // commas.
  EXPECT_NE(result.out.find("\"active_profile\":1"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("\"macro_capacity\":4096"), std::string::npos) << result.out;
  // Effects are listed with their number and name, and number 20 is named Custom.
  EXPECT_NE(result.out.find("{\"number\":20,\"name\":\"Custom\"}"), std::string::npos)
      << result.out;
}

TEST(KelvoranctlProfile, SwitchIsStoredAndBecomesTheDefaultProfile) {
  CliSandbox box;
  ASSERT_EQ(box.Run({"profile", "2"}).status, 0);
  EXPECT_EQ(box.Run({"profile"}).out, "2\n");
  // The info area stores the active profile counting from zero, so profile 2 puts 1 in byte 10.
  EXPECT_EQ(box.Dump("info")[10], 1);
  // Commands without --profile now work on profile 2.
  ASSERT_EQ(box.Run({"lighting", "brightness=0"}).status, 0);
  // Profile 2's block starts at 42 and brightness is its byte 1. So brightness=0 without --profile
  // lands at offset 43.
  EXPECT_EQ(box.Dump("params")[42 + 1], 0);
}

TEST(KelvoranctlTrace, EveryReportIsOneHexLine) {
  CliSandbox box;
  const RunResult result = box.Run({"--trace", "info"});
  ASSERT_EQ(result.status, 0) << result.err;
  std::istringstream lines(result.err);
  std::string line;
  int sent = 0;
  int received = 0;
  // Each line is a direction mark, a space and a 64-byte report as hex: 63 pairs each followed by
  // a space, then a last pair.
  const std::regex pattern("^[<>] ([0-9a-f]{2} ){63}[0-9a-f]{2}$");
  while (std::getline(lines, line)) {
    EXPECT_TRUE(std::regex_match(line, pattern)) << line;
    sent += line[0] == '>' ? 1 : 0;
    received += line[0] == '<' ? 1 : 0;
  }
  EXPECT_GE(sent, 1);
  // Every report sent gets exactly one answer, and info sends at least one report.
  EXPECT_EQ(sent, received);
}

// ---- lighting: each setting lands at its own offset and nowhere else ----

struct LightingCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::pair<size_t, uint8_t>> changed;  // offset in the parameter area, value
};

class LightingWriteTest : public ::testing::TestWithParam<LightingCase> {};

// Only the listed offsets may change. The whole area after the run is compared with the area
// before it, patched at those offsets, so a write anywhere else fails the test.
TEST_P(LightingWriteTest, WritesExactlyTheField) {
  CliSandbox box;
  auto expected = box.Dump("params");
  std::vector<std::string> args = {"lighting"};
  // The case arguments follow the command word, so their --profile options come after "lighting".
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const RunResult result = box.Run(args);
  ASSERT_EQ(result.status, 0) << result.err;
  for (const auto& [offset, value] : GetParam().changed) {
    expected[offset] = value;
  }
  EXPECT_EQ(box.Dump("params"), expected);
}

// Worked offsets, with blocks of 42 bytes per profile. Profile 2's speed is at 42+2 = 44, and
// speed 1 is stored as 3. Its rate is at 42+15 = 57, and rate 4 is stored as 3. Profile 3's
// direction is at 84+3 = 87. A colour sets offset 4 to 0 and puts its three bytes at 5 to 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, LightingWriteTest,
    ::testing::Values(
        LightingCase{"BrightnessActiveProfile", {"brightness=1"}, {{1, 1}}},
        LightingCase{"SpeedIsTheSliderReversed", {"--profile", "2", "speed=1"}, {{44, 3}}},
        LightingCase{"RateFourOnProfileTwo", {"--profile=2", "rate=4"}, {{57, 3}}},
        LightingCase{"DirectionLeft", {"--profile", "3", "direction=left"}, {{87, 255}}},
        LightingCase{"ColourTurnsMulticolourOff",
                     {"colour=102030"},
                     {{4, 0}, {5, 0x10}, {6, 0x20}, {7, 0x30}}},
        LightingCase{"PresetGreen", {"--profile", "3", "preset=green"}, {{84 + 17, 2}}},
        LightingCase{
            "EffectWithMulticolourFlag", {"multicolour=off", "effect=5"}, {{4, 0}, {0, 5}}},
        LightingCase{"EffectWithoutMulticolour", {"effect=20"}, {{0, 20}}}),
    [](const auto& test_case) { return test_case.param.name; });

TEST(KelvoranctlLighting, ShowReadsBackWhatWasWritten) {
  CliSandbox box;
  // Settings given together in one run are all written. The listing below reads each one back,
  // including multicolour off, which setting a colour turns off.
  ASSERT_EQ(box.Run({"lighting", "--profile", "2", "effect=12", "brightness=2", "speed=1",
                     "direction=up", "colour=a0b0c0", "rate=2"})
                .status,
            0);
  const RunResult result = box.Run({"lighting", "--profile", "2"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "profile: 2\neffect: 12 (Vertical Wave)\nbrightness: 2\nspeed: 1\n"
            "direction: up\nmulticolour: off\ncolour: a0b0c0\nrate: 2\npreset: red\n");
}

// ---- colour ----

TEST(KelvoranctlColour, SetSendsTheKeyAndKeepsItInTheColourSet) {
  CliSandbox box;
  // The key is named in lowercase here and shown as Esc in the listing.
  ASSERT_EQ(box.Run({"colour", "set", "--profile", "2", "esc=112233"}).status, 0);
  const RunResult shown = box.Run({"--json", "colour", "show", "--profile", "2"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  std::smatch match;
  ASSERT_TRUE(std::regex_search(
      shown.out, match,
      std::regex("\\{\"key\":\"Esc\",\"key_number\":([0-9]+),\"colour\":\"112233\"\\}")))
      << shown.out;
  // The key number is taken from the JSON listing rather than fixed in the test, so the test
  // follows the keyboard's own numbering.
  const size_t key_number = std::stoul(match[1]);
  const auto colours = box.Dump("colours");
  // The colour area is 1536 bytes: three sets of 512, one per profile. Profile 2's set starts at
  // 512 and each key takes three bytes in the order written. Key number 1, for example, starts at
  // 515.
  const size_t at = 512 + 3 * key_number;
  EXPECT_EQ(colours[at], 0x11);
  EXPECT_EQ(colours[at + 1], 0x22);
  EXPECT_EQ(colours[at + 2], 0x33);
}

}  // namespace
}  // namespace kelvoran::cli::testing
