// SPDX-License-Identifier: GPL-3.0-or-later
// keys, assign, macro, backup, restore and reset driven as a user would,
// checked against the simulated keyboard's memory.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cli/cli_support.h"

namespace kelvoran::cli::testing {
namespace {

using Bytes = std::vector<uint8_t>;
using Entry = std::array<uint8_t, 3>;

// The matrix has 144 positions of three bytes each, indexed as 3 * position by PositionOf and
// SetEntry.
constexpr size_t kMatrixPositions = 144;
constexpr size_t kMirrorPosition = 99;  // repeats position 106 on every write
constexpr size_t kMirroredPosition = 106;

// The matrix position whose factory code is `code`.
size_t PositionOf(const Bytes& default_matrix, Entry code) {
  // A linear scan that returns the first match. If no position holds the code, a failure is
  // recorded and 0 is returned, so the test goes on and fails at its comparison.
  for (size_t j = 0; j < kMatrixPositions; ++j) {
    if (Entry{default_matrix[3 * j], default_matrix[3 * j + 1], default_matrix[3 * j + 2]} == code)
      return j;
  }
  ADD_FAILURE() << "no position has the code";
  return 0;
}

void SetEntry(Bytes& matrix, size_t position, Entry code) {
  // Overwrites the three bytes of one position in place. 3 * position + 3 must not exceed the
  // matrix size.
  std::copy(code.begin(), code.end(), matrix.begin() + static_cast<std::ptrdiff_t>(3 * position));
}

// What a written matrix holds: `before` with one entry changed and the mirror
// applied.
Bytes Written(Bytes before, size_t position, Entry code) {
  // The entry is set first and the mirror copied after it. Writing X at 106 therefore leaves X at
  // both 106 and 99. For any other position, 99 receives whatever 106 holds.
  SetEntry(before, position, code);
  SetEntry(before, kMirrorPosition,
           {before[3 * kMirroredPosition], before[3 * kMirroredPosition + 1],
            before[3 * kMirroredPosition + 2]});
  return before;
}

// ---- assign, then keys and the matrix ----

struct AssignCase {
  std::string name;
  std::vector<std::string> args;  // after "assign"
  int profile;                    // 1..3
  Entry factory;                  // the key's factory code: finds its position
  Entry written;                  // what the position holds afterwards
  std::string keys_line;          // in 'keys --profile N'
};

class AssignTest : public ::testing::TestWithParam<AssignCase> {};

TEST_P(AssignTest, KeysAndMatrixShowTheChange) {
  const AssignCase& c = GetParam();
  CliSandbox box;
  // Area names count from one, so profile 2's matrix is dumped as matrix2.
  const std::string area = "matrix" + std::to_string(c.profile);
  const Bytes before = box.Dump(area);
  // The factory matrix is read to find the position, so the lookup does not depend on what the key
  // sends at the moment.
  const size_t position = PositionOf(box.Dump("default-matrix"), c.factory);

  std::vector<std::string> args = {"assign"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  MustRun(box, args);

  // The whole matrix is compared, so a write to any position other than the key and its mirror
  // fails.
  EXPECT_EQ(box.Dump(area), Written(before, position, c.written));
  // keys lists only the keys that differ from their factory code, so each case expects exactly one
  // line.
  EXPECT_EQ(MustRun(box, {"keys", "--profile", std::to_string(c.profile)}).out, c.keys_line);
}

// The cases cover the ways a key can be named (name, display name, lowercase id name, G key) and
// every action kind. The keys line shows the action in its stored form, so key:0x1E reads back as
// key:A and media:Mute as media:7.
INSTANTIATE_TEST_SUITE_P(Cases, AssignTest,
                         ::testing::Values(AssignCase{"ModifierOnActiveProfile",
                                                      {"CAPS", "key:LCTRL"},
                                                      1,
                                                      {2, 2, 0x39},
                                                      {2, 1, 1},
                                                      "Caps Lock: key:LCTRL (Left Ctrl)\n"},
                                           AssignCase{"DisplayNameAndKeyCode",
                                                      {"Caps Lock", "key:0x1E"},
                                                      1,
                                                      {2, 2, 0x39},
                                                      {2, 2, 0x04},
                                                      "Caps Lock: key:A (A)\n"},
                                           AssignCase{"WheelOnOtherProfile",
                                                      {"--profile", "2", "ids_keyboard_esc",
                                                       "mouse:wheel-down"},
                                                      2,
                                                      {2, 2, 0x29},
                                                      {1, 5, 0xFF},
                                                      "Esc: mouse:wheel-down (Wheel Down)\n"},
                                           AssignCase{"MediaByName",
                                                      {"--profile=3", "A", "media:Mute"},
                                                      3,
                                                      {2, 2, 0x04},
                                                      {3, 0xE2, 0},
                                                      "A: media:7 (Mute)\n"},
                                           AssignCase{"Function",
                                                      {"F1", "function:3"},
                                                      1,
                                                      {2, 2, 0x3A},
                                                      {5, 5, 3},
                                                      "F1: function:3 (Profile 3)\n"},
                                           AssignCase{"GKeyDisabled",
                                                      {"--profile", "2", "g2", "disabled"},
                                                      2,
                                                      {6, 0xA2, 2},
                                                      {0, 0, 0},
                                                      "G2: disabled\n"}),
                         [](const auto& row) { return row.param.name; });

TEST(AssignCommand, DefaultUndoesAnAssignment) {
  CliSandbox box;
  const Bytes before = box.Dump("matrix1");
  MustRun(box, {"assign", "TAB", "disabled"});
  // default writes the key's factory code back. The expected matrix still passes through Written,
  // because the mirror is applied on this write too. keys then lists nothing.
  MustRun(box, {"assign", "TAB", "default"});
  const size_t tab = PositionOf(box.Dump("default-matrix"), {2, 2, 0x2B});
  EXPECT_EQ(box.Dump("matrix1"), Written(before, tab, {2, 2, 0x2B}));
  EXPECT_EQ(MustRun(box, {"keys"}).out, "");
}

TEST(AssignCommand, JsonNamesTheRecord) {
  CliSandbox box;
  // The JSON record is one compact line holding both the display name and the key name.
  const RunResult result = MustRun(box, {"--json", "assign", "CAPS", "mouse:left"});
  EXPECT_EQ(result.out,
            "{\"profile\":1,\"key\":\"Caps Lock\",\"key_name\":\"CAPS\",\"action\":\"mouse:left\","
            "\"description\":\"Left Button\"}\n");
}

// Programs that write at once each read, change and write back in one frame:
// every change that was reported done is on the keyboard.
TEST(AssignCommand, ConcurrentWritersKeepEachOthersChanges) {
  CliSandbox box;
  // This dump makes the state file before the threads start, so none of them has to create it.
  box.Dump("matrix1");  // the state file exists before they race for it
  const std::vector<std::vector<std::string>> keys_of = {
      {"A", "B", "C", "D", "E"}, {"H", "I", "J", "K", "L"}, {"N", "O", "P", "Q", "R"}};
  // Each thread writes only its own results entry, and macro_adds already has both slots. The
  // threads therefore share no container that grows.
  std::vector<std::vector<RunResult>> results(keys_of.size());
  std::vector<RunResult> macro_adds(2);
  {
    // The jthreads join when this vector is destroyed at the closing brace, so every run has
    // finished before the results are read.
    std::vector<std::jthread> writers;
    for (size_t w = 0; w < keys_of.size(); ++w) {
      writers.emplace_back([&, w] {
        for (const std::string& key : keys_of[w]) {
          // A run may fail. The checks below require only that each run reported done left its key
          // on the keyboard.
          results[w].push_back(box.Run({"assign", key, "disabled"}));
        }
      });
    }
    writers.emplace_back([&] {
      macro_adds[0] = box.Run({"macro", "add", "First", "A down, A up"});
      macro_adds[1] = box.Run({"macro", "add", "Second", "B down, B up"});
    });
  }
  // Read once after all writers have finished. keys prints one "NAME: disabled" line for each key
  // that was disabled.
  const std::string keys = MustRun(box, {"keys"}).out;
  const std::string macros = MustRun(box, {"macro", "list"}).out;
  size_t done = 0;
  for (size_t w = 0; w < keys_of.size(); ++w) {
    for (size_t k = 0; k < keys_of[w].size(); ++k) {
      const RunResult& run = results[w][k];
      if (run.status != 0) {
        EXPECT_FALSE(run.err.empty()) << "a failure says why";
        continue;
      }
      ++done;
      EXPECT_NE(keys.find(keys_of[w][k] + ": disabled\n"), std::string::npos)
          << keys_of[w][k] << " was reported done but is not on the keyboard";
    }
  }
  // Each macro add that succeeded must show its name in the list. Failed adds are not checked.
  for (const auto& [run, name] : {std::pair{&macro_adds[0], "First"}, {&macro_adds[1], "Second"}}) {
    if (run->status == 0) {
      EXPECT_NE(macros.find(name), std::string::npos) << name;
    }
  }
  // At least one of the 15 assignments must succeed, or the test would pass without checking
  // anything.
  EXPECT_GT(done, 0u);
}

// ---- Macros ----

TEST(MacroCommand, RoundTrip) {
  CliSandbox box;
  // A delay follows the state it applies to. The list below reports each macro's action count and
  // how many times it plays.
  MustRun(box, {"macro", "add", "Copy", "LCTRL down 100, C down 20, C up, LCTRL up"});
  MustRun(box, {"macro", "add", "Paste", "LCTRL down, V down 55, V up, LCTRL up", "--cycles", "2"});
  EXPECT_EQ(MustRun(box, {"macro", "list"}).out,
            "1: Copy (4 actions, plays 1 time)\n2: Paste (4 actions, plays 2 times)\n");
  // The delay of 55 reads back as 50, and LCTRL down, given without a delay, shows none. "played
  // by" names the keys that play the macro.
  EXPECT_EQ(MustRun(box, {"macro", "show", "2"}).out,
            "id: 2\nname: Paste\ncycles: 2\nactions: 4\n"
            "  LCTRL down\n  V down 50\n  V up\n  LCTRL up\n"
            "played by: no key\n");
  const Bytes area = box.Dump("macros");
  // The first six bytes of the macro area are compared with fixed values.
  EXPECT_EQ(Bytes(area.begin(), area.begin() + 6), (Bytes{0xAA, 0x55, 0x4E, 0x00, 0x02, 0x00}));

  // A key on another profile plays the second macro: position 1 on the keyboard.
  const size_t caps = PositionOf(box.Dump("default-matrix"), {2, 2, 0x39});
  // macro:Paste:4 also sets the cycle count to 4. The third byte of Caps Lock's profile 3 entry
  // holds the macro's position counting from zero, so Paste, id 2, is stored as 1.
  MustRun(box, {"assign", "--profile", "3", "CAPS", "macro:Paste:4"});
  EXPECT_EQ(box.Dump("matrix3")[3 * caps + 2], 1);
  // The cycle count given with the key is the macro's from now on.
  const std::string shown = MustRun(box, {"macro", "show", "Paste"}).out;
  // rfind from position 0 returns 0 only when the output begins with these lines.
  EXPECT_EQ(shown.rfind("id: 2\nname: Paste\ncycles: 4\n", 0), 0u) << shown;
  EXPECT_NE(shown.find("played by: profile 3 Caps Lock\n"), std::string::npos) << shown;

  MustRun(box, {"macro", "rename", "Copy", "Copy all"});
  // Deleting the first moves Paste to position 0, also in profile 3's matrix.
  EXPECT_EQ(MustRun(box, {"macro", "delete", "Copy all"}).out, "deleted macro 1: Copy all\n");
  EXPECT_EQ(box.Dump("matrix3")[3 * caps + 2], 0);
  EXPECT_EQ(MustRun(box, {"--json", "macro", "list"}).out,
            "[{\"id\":1,\"name\":\"Paste\",\"cycles\":4,\"actions\":4}]\n");

  // Deleting the macro a key plays sends the key back to its default.
  EXPECT_EQ(MustRun(box, {"macro", "delete", "Paste"}).out,
            "deleted macro 1: Paste; back to default: profile 3 Caps Lock\n");
  // The entry is back to its factory code (2 in its first byte, 0x39 in its third), so keys lists
  // nothing for profile 3.
  EXPECT_EQ(MustRun(box, {"keys", "--profile", "3"}).out, "");
  EXPECT_EQ(box.Dump("matrix3")[3 * caps], 2);
  EXPECT_EQ(box.Dump("matrix3")[3 * caps + 2], 0x39);
  EXPECT_EQ(MustRun(box, {"macro", "list"}).out, "");
}

TEST(MacroCommand, MoreThanTheKeyboardHoldsChangesNothing) {
  CliSandbox box;
  std::string actions = "A down";
  for (int i = 0; i < 1100; ++i)
    actions += ", A up";  // 4 bytes each: over the 4,096 bytes of the simulator
  // The snapshot taken before the refused run lets the test show that no area changed.
  const KeyboardAreas before = KeysAndMacros(box);
  const RunResult result = box.Run({"macro", "add", "Long", actions});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  // A valid command line that is too large to store is a failure, exit 1, not a usage error.
  EXPECT_NE(result.err.find("do not fit"), std::string::npos) << result.err;
  EXPECT_EQ(KeysAndMacros(box), before);
  EXPECT_EQ(MustRun(box, {"macro", "list"}).out, "");
}

// A name the keyboard has no room for would come back as a default name at
// the next command: refused unless the user lets the names go.
TEST(MacroCommand, NameWithoutRoomIsRefusedNotReplaced) {
  CliSandbox box;
  std::string actions = "A down";
  for (int i = 0; i < 1016; ++i)
    actions += ", A up";  // 1,017 actions: 4,090 bytes without the name, 4,098 with it
  const KeyboardAreas before = KeysAndMacros(box);
  const RunResult refused = box.Run({"macro", "add", "Long", actions});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(LineCount(refused.err), 1u) << refused.err;
  EXPECT_NE(refused.err.find("no room left for macro names"), std::string::npos) << refused.err;
  EXPECT_EQ(KeysAndMacros(box), before);

  // With --drop-names the macro is stored without names. The run exits 0 with a warning on stderr,
  // and the macro is listed under a default name.
  const RunResult dropped = box.Run({"macro", "add", "Long", actions, "--drop-names"});
  EXPECT_EQ(dropped.status, 0) << dropped.err;
  EXPECT_NE(dropped.err.find("macro names were not stored"), std::string::npos) << dropped.err;
  EXPECT_EQ(MustRun(box, {"macro", "list"}).out, "1: Macro 1 (1017 actions, plays 1 time)\n");
}

TEST(MacroCommand, NamesAreUnique) {
  CliSandbox box;
  MustRun(box, {"macro", "add", "Copy", "A down, A up"});
  MustRun(box, {"macro", "add", "Cut", "A down, A up"});
  // Names compare without regard to case: COPY duplicates Copy, and renaming Cut to copy clashes
  // too. Both are usage errors, exit 2.
  EXPECT_EQ(box.Run({"macro", "add", "COPY", "B down, B up"}).status, 2);
  EXPECT_EQ(box.Run({"macro", "rename", "Cut", "copy"}).status, 2);
  MustRun(box, {"macro", "rename", "Cut", "CUT"});  // its own name in another case
  EXPECT_EQ(MustRun(box, {"macro", "list"}).out,
            "1: Copy (2 actions, plays 1 time)\n2: CUT (2 actions, plays 1 time)\n");
}

// ---- backup and restore ----

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixture leaves a macro, a G key on profile 2 that plays it and Caps Lock on profile 1
    // sending Left Ctrl. It then backs all of this up and keeps a snapshot in saved_.
    MustRun(box_, {"macro", "add", "Copy", "LCTRL down 100, C down, C up, LCTRL up"});
    MustRun(box_, {"assign", "--profile", "2", "G1", "macro:Copy"});
    MustRun(box_, {"assign", "CAPS", "key:LCTRL"});
    MustRun(box_, {"backup", Backup().string()});
    saved_ = KeysAndMacros(box_);
  }
  std::filesystem::path Backup() const { return box_.Dir() / "all.fwc"; }
  void ChangeEverything() {
    // A key assignment, a reassignment and a macro are each changed, so the restore has something
    // to undo in every area.
    MustRun(box_, {"assign", "--profile", "3", "ESC", "disabled"});
    MustRun(box_, {"assign", "CAPS", "default"});
    MustRun(box_, {"macro", "delete", "Copy"});
    ASSERT_NE(KeysAndMacros(box_), saved_);
  }
  std::vector<uint8_t> BackupBytes() const {
    std::ifstream in(Backup(), std::ios::binary);
    // Reads the whole backup as bytes, for the damage functions to alter.
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }

  CliSandbox box_;
  KeyboardAreas saved_;
};

TEST_F(BackupTest, RestoreBringsBackWhatWasSaved) {
  ChangeEverything();
  // Restore brings back the snapshot exactly, including the deleted macro, profile 2's G1 and
  // profile 3's Esc.
  const RunResult result = MustRun(box_, {"restore", Backup().string()});
  EXPECT_EQ(KeysAndMacros(box_), saved_);
  EXPECT_EQ(MustRun(box_, {"keys", "--profile", "2"}).out,
            "G1: macro:1 (macro Copy, plays 1 time)\n");
  EXPECT_EQ(MustRun(box_, {"keys", "--profile", "3"}).out, "");
  EXPECT_EQ(MustRun(box_, {"macro", "list"}).out, "1: Copy (4 actions, plays 1 time)\n");
}

struct DamageCase {
  std::string name;
  // Turns the good backup into the file to restore; empty: no file at all.
  std::function<void(Bytes&)> damage;
};

class DamagedBackupTest : public BackupTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedBackupTest, IsRefusedAndChangesNothing) {
  ChangeEverything();
  const KeyboardAreas before = KeysAndMacros(box_);
  const std::filesystem::path file = box_.Dir() / "damaged.fwc";
  // An empty damage function is the Missing case: nothing is written at that path.
  if (GetParam().damage) {
    Bytes bytes = BackupBytes();
    GetParam().damage(bytes);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  const RunResult result = box_.Run({"restore", file.string()});
  // Every damaged file is refused with exit 1, one stderr line and no stdout, and the keyboard
  // stays as it was before the attempt.
  EXPECT_EQ(result.status, 1) << result.out;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_EQ(KeysAndMacros(box_), before);
}

// Each damage function receives the good backup's bytes: the cases empty it, cut it, alter single
// bytes or overwrite every byte.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedBackupTest,
    ::testing::Values(DamageCase{"Missing", {}}, DamageCase{"Empty", [](Bytes& b) { b.clear(); }},
                      DamageCase{"TruncatedMacros", [](Bytes& b) { b.resize(b.size() - 100); }},
                      DamageCase{"ShorterThanAnyProfile", [](Bytes& b) { b.resize(32831); }},
                      DamageCase{"ChecksumOffByOne", [](Bytes& b) { ++b[31]; }},
                      DamageCase{"TooManyMacros",
                                 [](Bytes& b) {
                                   // Byte 31 is then recomputed as the sum of bytes 0 to 30. This
                                   // is the check that ChecksumOffByOne breaks by adding one, so
                                   // this file passes it and only the changed byte 14 can be the
                                   // reason it is refused.
                                   b[14] = 101;
                                   // uint8_t arithmetic wraps, so the sum is taken modulo 256.
                                   uint8_t sum = 0;
                                   for (int i = 0; i < 31; ++i)
                                     sum = static_cast<uint8_t>(sum + b[static_cast<size_t>(i)]);
                                   b[31] = sum;
                                 }},
                      DamageCase{"NotAProfileFile",
                                 [](Bytes& b) { std::fill(b.begin(), b.end(), 'x'); }}),
    [](const auto& row) { return row.param.name; });

// ---- reset ----

TEST(ResetCommand, FactorySettingsForAllProfilesAndProfileOneActive) {
  CliSandbox box;
  // The setup changes a macro assignment, a G key, profile 2's lighting and the active profile, so
  // that reset has something to undo in each.
  MustRun(box, {"macro", "add", "Copy", "A down, A up"});
  MustRun(box, {"assign", "CAPS", "macro:Copy"});
  MustRun(box, {"assign", "--profile", "3", "G9", "key:B"});
  MustRun(box, {"lighting", "--profile", "2", "brightness=0", "rate=4"});
  MustRun(box, {"profile", "2"});

  // reset needs --yes. It puts all three profiles back to factory settings and makes profile 1
  // active.
  EXPECT_EQ(MustRun(box, {"reset", "--yes"}).out,
            "all three profiles are back to factory settings; profile 1 is active\n");
  for (const std::string profile : {"1", "2", "3"})
    EXPECT_EQ(MustRun(box, {"keys", "--profile", profile}).out, "") << profile;
  EXPECT_EQ(MustRun(box, {"profile"}).out, "1\n");
  const Bytes params = box.Dump("params");
  // Profile 2's brightness at 42+1 returns from 0 to 3, and its rate at 42+15 returns to 0 after
  // rate=4.
  EXPECT_EQ(params[42 + 1], 3);   // brightness
  EXPECT_EQ(params[42 + 15], 0);  // report rate
  const Bytes factory = box.Dump("default-matrix");
  // Profile 3's whole matrix equals the factory matrix, so the G9 assignment is gone.
  EXPECT_EQ(box.Dump("matrix3"), factory);
  // The macros stay.
  EXPECT_EQ(MustRun(box, {"macro", "list"}).out, "1: Copy (2 actions, plays 1 time)\n");
}

// ---- Usage errors of these commands: exit 2, one line, nothing changed ----

struct UsageCase {
  std::string name;
  std::vector<std::string> args;
};

class StoreUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(StoreUsageTest, ExitsWithTwoAndChangesNothing) {
  CliSandbox box;
  // A macro named Copy exists so that the duplicate-name and macro:Copy:0 cases fail for the
  // reason their names give, and not for an unknown macro.
  MustRun(box, {"macro", "add", "Copy", "A down, A up"});
  const KeyboardAreas before = KeysAndMacros(box);
  const RunResult result = box.Run(GetParam().args);
  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_EQ(KeysAndMacros(box), before);
}

// The range cases sit just past what is accepted: profile 4, media 18, function 11, zero cycles,
// delay 40001, a negative delay and a rename to a blank-led name.
INSTANTIATE_TEST_SUITE_P(
    Cases, StoreUsageTest,
    ::testing::Values(UsageCase{"KeysWithOperand", {"keys", "extra"}},
                      UsageCase{"KeysProfileFour", {"keys", "--profile", "4"}},
                      UsageCase{"AssignWithoutAction", {"assign", "CAPS"}},
                      UsageCase{"AssignUnknownKey", {"assign", "NOSUCHKEY", "default"}},
                      UsageCase{"AssignMouseButtonAsKey", {"assign", "MOU_LEFT", "default"}},
                      UsageCase{"AssignUnknownAction", {"assign", "CAPS", "explode"}},
                      UsageCase{"AssignKeyUnknown", {"assign", "CAPS", "key:NOSUCHKEY"}},
                      UsageCase{"AssignKeyGKey", {"assign", "CAPS", "key:G1"}},
                      UsageCase{"AssignMouseSide", {"assign", "CAPS", "mouse:side"}},
                      UsageCase{"AssignMediaEighteen", {"assign", "CAPS", "media:18"}},
                      UsageCase{"AssignFunctionEleven", {"assign", "CAPS", "function:11"}},
                      UsageCase{"AssignUnknownMacro", {"assign", "CAPS", "macro:Paste"}},
                      UsageCase{"AssignCyclesZero", {"assign", "CAPS", "macro:Copy:0"}},
                      UsageCase{"MacroWithoutWhat", {"macro"}},
                      UsageCase{"MacroUnknownWhat", {"macro", "play", "Copy"}},
                      UsageCase{"MacroAddWithoutActions", {"macro", "add", "Paste"}},
                      UsageCase{"MacroAddBadState", {"macro", "add", "Paste", "V sideways"}},
                      UsageCase{"MacroAddDelayTooLong", {"macro", "add", "Paste", "V down 40001"}},
                      UsageCase{"MacroAddNegativeDelay", {"macro", "add", "Paste", "V down -10"}},
                      UsageCase{"MacroAddMediaKey", {"macro", "add", "Paste", "MEDIA_MUTE_8 down"}},
                      UsageCase{"MacroAddEmptyName", {"macro", "add", "", "V down"}},
                      UsageCase{"MacroAddCyclesZero",
                                {"macro", "add", "Paste", "V down", "--cycles", "0"}},
                      UsageCase{"MacroAddDuplicate", {"macro", "add", "copy", "V down"}},
                      UsageCase{"MacroCyclesOnList", {"macro", "list", "--cycles", "2"}},
                      UsageCase{"MacroShowUnknown", {"macro", "show", "Paste"}},
                      UsageCase{"MacroDeleteUnknown", {"macro", "delete", "7"}},
                      UsageCase{"MacroRenameToBlank", {"macro", "rename", "Copy", " x"}},
                      UsageCase{"BackupWithoutFile", {"backup"}},
                      UsageCase{"RestoreTwoFiles", {"restore", "a.fwc", "b.fwc"}},
                      UsageCase{"ResetWithoutYes", {"reset"}},
                      UsageCase{"ResetWithOperand", {"reset", "--yes", "now"}}),
    [](const auto& row) { return row.param.name; });

TEST(StoreHelp, EveryNewCommandHasHelp) {
  CliSandbox box;
  for (const std::string command : {"keys", "assign", "macro", "backup", "restore", "reset"}) {
    const RunResult result = box.RunRaw({command, "--help"});
    EXPECT_EQ(result.status, 0) << command;
    // The help output must start with a usage line that names the command.
    EXPECT_EQ(result.out.rfind("usage: kelvoranctl " + command, 0), 0u) << result.out;
  }
}

TEST(StoreFailure, AbsentKeyboardIsExitOne) {
  CliSandbox box;
  // Without --simulate the tool looks for a real keyboard, which CI lacks;
  // a machine with one attached passes the keyboard's answer instead.
  const RunResult result = box.RunRaw({"keys"});
  // Only a failing run is checked, and it must be exit 1 with one line. A successful run means a
  // keyboard answered.
  if (result.status != 0) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  }
}

}  // namespace
}  // namespace kelvoran::cli::testing
