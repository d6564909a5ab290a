// SPDX-License-Identifier: GPL-3.0-or-later
// A user's edits survive every fault between the store and the keyboard: a
// failed Apply before a profile switch, an unplug in the middle of a
// transfer and the arrival after it, and a restart of the program. Each test
// is written from the user's side: wrong data on the keyboard or lost edits
// are the failure.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

#include "model/keyboard_operations.h"
#include "model/profile_store.h"
#include "permission_checks.h"
#include "sim/factory_data.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using sim::Area;
using testing::Bytes;
using testing::Disabled;
using testing::kFullCapacity;
using testing::kRecordA;
using testing::kWriteMatrix;
using testing::MakeMacro;
using testing::ReadBytes;
using testing::StoreRig;
using testing::TextOf;

// The edit a user makes in every test: A disabled on profile 1, and a macro.
void EditOneKey(ProfileStore& store) {
  store.Edit([](StoreData& data) {
    data.profiles[0][kRecordA] = Disabled();
    data.macros = {MakeMacro(1, u"Kept", 3)};
  });
}

// The edit is what the keyboard holds.
bool KeyboardHoldsTheEdit(StoreRig& rig) {
  const DecodedMacroArea macros = DecodeMacroArea(rig.keyboard().AreaBytes(Area::kMacros), "M");
  return testing::KeyboardRecords(rig, 0)[kRecordA] == Disabled() && macros.ok() &&
         macros.macros.size() == 1;
}

// The working file holds the edit and says it is not on the keyboard yet.
bool FileHoldsPendingEdit(const ProfileStore& store) {
  const Bytes bytes = ReadBytes(store.WorkingFile());
  std::optional<StoreData> data = DecodeProfileFile(bytes);
  return data && MarksEditsPending(bytes) && data->profiles[0][kRecordA] == Disabled() &&
         data->macros.size() == 1;
}

// Fails every write of a key matrix, as a keyboard that refuses it would.
void RefuseMatrixWrites(StoreRig& rig) {
  rig.rig.protocol.SetTrace([&rig](bool sent, std::span<const uint8_t, device::kReportSize> r) {
    if (sent && r[3] == 10)  // the macro area: the matrix that follows is refused
      rig.rig.backend.AnswerWithStatus(1, 0xFE);
  });
}

TEST(NothingLostTest, FailedApplyStopsTheProfileSwitchAndKeepsTheEdits) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  EditOneKey(rig.store);
  RefuseMatrixWrites(rig);
  rig.prompt.answers = {true};

  EXPECT_EQ(rig.SwitchProfile(1), ActivateResult::kApplyFailed);
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 0);
  EXPECT_EQ(rig.prompt.informs.back(), TextOf("PROFILE_SWITCH_APPLY_FAILED"));
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_EQ(rig.store.Assignment(0, kRecordA), Disabled());
  EXPECT_TRUE(FileHoldsPendingEdit(rig.store));

  // Once the keyboard takes writes again, the same switch applies and goes.
  rig.rig.protocol.SetTrace({});
  rig.prompt.answers = {true};
  EXPECT_EQ(rig.SwitchProfile(1), ActivateResult::kSwitched);
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 1);
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_TRUE(KeyboardHoldsTheEdit(rig));
  EXPECT_FALSE(MarksEditsPending(ReadBytes(rig.store.WorkingFile())));
}

// The keyboard's own reset combination: with nothing unapplied the store
// simply follows it and no question comes; with an edit pending the edit
// stays, the question says the keyboard was reset, and Yes writes every
// profile so none keeps what the reset left.
TEST(NothingLostTest, KeyboardResetAsksOnlyAboutRealEdits) {
  for (const bool edited : {false, true}) {
    SCOPED_TRACE(edited ? "with an edit pending" : "without edits");
    StoreRig rig(kFullCapacity);
    rig.ReadKeyboard();
    if (edited)
      EditOneKey(rig.store);
    KeyboardOperations operations(rig.store, rig.access);
    EXPECT_EQ(operations.FollowKeyboardReset(), 0);
    EXPECT_EQ(rig.store.ApplyPending(), edited);
    EXPECT_EQ(rig.store.Assignment(0, kRecordA) == Disabled(), edited);
    EXPECT_EQ(MarksEditsPending(ReadBytes(rig.store.WorkingFile())), edited);

    rig.prompt.answers = {true};
    EXPECT_EQ(rig.SwitchProfile(1, /*after_keyboard_reset=*/true), ActivateResult::kSwitched);
    if (edited) {
      ASSERT_EQ(rig.prompt.questions.size(), 1u);
      EXPECT_EQ(rig.prompt.questions[0], TextOf("KEYBOARD_RESET_APPLY_PROMPT"));
      EXPECT_TRUE(KeyboardHoldsTheEdit(rig));
      EXPECT_FALSE(rig.store.ApplyPending());
    } else {
      EXPECT_TRUE(rig.prompt.questions.empty());
    }
  }
}

// Unplugged in the middle of Apply, plugged in again: the arrival's reload
// keeps the edits (not the half-written keyboard) and Apply then completes.
TEST(NothingLostTest, EditsSurviveAnUnplugDuringApplyAndTheArrivalAfterIt) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  EditOneKey(rig.store);
  int matrix_reports = 0;
  rig.rig.protocol.SetTrace([&](bool sent, std::span<const uint8_t, device::kReportSize> r) {
    if (sent && r[3] == kWriteMatrix && ++matrix_reports == 3)
      rig.rig.backend.Unplug();
  });

  EXPECT_FALSE(rig.store.Apply());
  EXPECT_TRUE(rig.store.ApplyPending());
  rig.rig.protocol.SetTrace({});
  rig.rig.backend.Plug();
  ASSERT_TRUE(rig.rig.vendor.OpenHidInterface(rig.rig.backend.PathOf(sim::SimInterface::kVendor),
                                              {.read = true, .write = true}));

  EXPECT_TRUE(rig.store.ReloadFromDevice(false));
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_EQ(rig.store.Assignment(0, kRecordA), Disabled());
  EXPECT_TRUE(FileHoldsPendingEdit(rig.store));

  ASSERT_TRUE(rig.store.Apply());
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_TRUE(KeyboardHoldsTheEdit(rig));
}

// The program ends with edits not applied; the next start finds them in the
// working file, keeps Apply on and never overwrites them with the keyboard.
TEST(NothingLostTest, EditsSurviveARestartOfTheProgram) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  EditOneKey(rig.store);

  testing::ScriptedPrompt prompt;
  ProfileStore restarted(rig.access, rig.folders.paths, rig.folders.texts, prompt);
  ASSERT_TRUE(restarted.ReloadFromDevice(false));
  EXPECT_TRUE(restarted.ApplyPending());
  EXPECT_TRUE(restarted.KeyboardStateKnown());
  EXPECT_EQ(restarted.Assignment(0, kRecordA), Disabled());
  ASSERT_EQ(restarted.Macros().size(), 1u);
  EXPECT_FALSE(KeyboardHoldsTheEdit(rig));

  ASSERT_TRUE(restarted.Apply());
  EXPECT_TRUE(KeyboardHoldsTheEdit(rig));
  EXPECT_FALSE(MarksEditsPending(ReadBytes(restarted.WorkingFile())));
}

// Edits made while Apply's transfer runs are not turned off with it.
TEST(NothingLostTest, EditDuringApplyKeepsApplyOn) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  EditOneKey(rig.store);
  bool edited = false;
  rig.rig.protocol.SetTrace([&](bool sent, std::span<const uint8_t, device::kReportSize> r) {
    if (sent && r[3] == kWriteMatrix && !edited) {
      edited = true;
      rig.store.Edit([](StoreData& data) { data.profiles[1][kRecordA] = Disabled(); });
    }
  });
  ASSERT_TRUE(rig.store.Apply());
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_TRUE(MarksEditsPending(ReadBytes(rig.store.WorkingFile())));
}

// Apply refuses macros that cannot fit before it saves or sends anything.
TEST(NothingLostTest, MacrosThatCannotFitAreRefusedBeforeAnythingIsSaved) {
  StoreRig rig({.macro_capacity_units = 1});
  rig.ReadKeyboard();
  rig.store.SetKeepsEditsInWorkingFile(false);
  const Bytes file_before = ReadBytes(rig.store.WorkingFile());
  rig.store.Edit([](StoreData& data) { data.macros = {MakeMacro(1, u"Long", 28)}; });

  EXPECT_FALSE(rig.store.Apply());
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("EXTRA_MACRO_TOO_LONG")});
  EXPECT_EQ(ReadBytes(rig.store.WorkingFile()), file_before);
  EXPECT_TRUE(rig.rig.Requests().empty());
  EXPECT_TRUE(rig.store.ApplyPending());
}

// A one-shot program (a store that does not keep edits in the working file)
// beside the tray program that holds unapplied edits there: whatever it does,
// the tray's marked file stays byte for byte, and nothing it would overwrite
// is sent.
struct OneShotCase {
  const char* name;
  std::function<void(ProfileStore&)> run;
  friend void PrintTo(const OneShotCase& c, std::ostream* os) { *os << c.name; }
};

class OneShotBesideTrayEditsTest : public ::testing::TestWithParam<OneShotCase> {};

TEST_P(OneShotBesideTrayEditsTest, LeavesTheMarkedFileAlone) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  EditOneKey(rig.store);
  const Bytes tray_file = ReadBytes(rig.store.WorkingFile());
  ASSERT_TRUE(MarksEditsPending(tray_file));

  testing::ScriptedPrompt prompt;
  ProfileStore one_shot(rig.access, rig.folders.paths, rig.folders.texts, prompt);
  one_shot.SetKeepsEditsInWorkingFile(false);
  (void)one_shot.ReloadFromDevice(false);
  rig.rig.protocol.SetTrace([](bool sent, std::span<const uint8_t, device::kReportSize> r) {
    EXPECT_FALSE(sent && r[3] == kWriteMatrix) << "a key matrix was sent";
  });
  GetParam().run(one_shot);

  EXPECT_EQ(ReadBytes(rig.store.WorkingFile()), tray_file);
  EXPECT_FALSE(KeyboardHoldsTheEdit(rig));
}

INSTANTIATE_TEST_SUITE_P(Runs, OneShotBesideTrayEditsTest,
                         ::testing::Values(OneShotCase{"ReadsOnly", [](ProfileStore&) {}},
                                           OneShotCase{"SavesTheWorkingFile",
                                                       [](ProfileStore& store) {
                                                         EXPECT_FALSE(
                                                             store.WriteWorkingFile(false));
                                                       }},
                                           OneShotCase{"EditsAndApplies",
                                                       [](ProfileStore& store) {
                                                         EditOneKey(store);
                                                         EXPECT_FALSE(store.Apply());
                                                       }}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// A disk that does not take the working file (a read-only folder, or a
// folder where the file should be, which root cannot write either): the
// edits stay in memory and still reach the keyboard, and the store says
// why the file was not saved instead of failing the keyboard's write.
struct DiskRefusal {
  const char* name;
  bool needs_non_root;
  std::function<void(const std::filesystem::path& working_file)> refuse;
  friend void PrintTo(const DiskRefusal& c, std::ostream* os) { *os << c.name; }
};

struct KeyboardStep {
  const char* name;
  // Runs the step on a store holding the edit; true when it reported success.
  std::function<bool(StoreRig&, const std::filesystem::path& backup)> run;
};

class UnwritableWorkingFileTest
    : public ::testing::TestWithParam<std::tuple<DiskRefusal, KeyboardStep>> {};

TEST_P(UnwritableWorkingFileTest, TheKeyboardIsWrittenAndTheDiskBlamed) {
  const auto& [disk, step] = GetParam();
  const test_support::PermissionChecks permissions;
  if (disk.needs_non_root && !permissions.Enforced())
    GTEST_SKIP() << "root's permission override cannot be dropped here";
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  const std::filesystem::path backup = rig.folders.temp.path() / "edit.fwc";
  EditOneKey(rig.store);
  ASSERT_TRUE(rig.store.Backup(backup));
  const std::filesystem::path folder = rig.store.WorkingFile().parent_path();
  disk.refuse(rig.store.WorkingFile());
  rig.store.Edit([](StoreData& data) { data.macros[0].SetName(u"Kept"); });
  EXPECT_FALSE(rig.store.WorkingFileNotSaved().empty());

  EXPECT_TRUE(step.run(rig, backup));
  EXPECT_TRUE(KeyboardHoldsTheEdit(rig));
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_EQ(rig.store.Assignment(0, kRecordA), Disabled());
  EXPECT_TRUE(rig.prompt.informs.empty());
  EXPECT_NE(rig.store.WorkingFileNotSaved().find(folder.string()), std::string::npos)
      << rig.store.WorkingFileNotSaved();

  // Once the disk takes the file again, the next save clears the complaint.
  std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
  std::error_code ignored;
  if (std::filesystem::is_directory(rig.store.WorkingFile()))
    std::filesystem::remove_all(rig.store.WorkingFile(), ignored);
  ASSERT_TRUE(rig.store.WriteWorkingFile(false));
  EXPECT_TRUE(rig.store.WorkingFileNotSaved().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Disks, UnwritableWorkingFileTest,
    ::testing::Combine(
        ::testing::Values(DiskRefusal{"ReadOnlyFolder", true,
                                      [](const std::filesystem::path& file) {
                                        std::filesystem::permissions(
                                            file.parent_path(),
                                            std::filesystem::perms::owner_read |
                                                std::filesystem::perms::owner_exec);
                                      }},
                          DiskRefusal{"FolderInItsPlace", false,
                                      [](const std::filesystem::path& file) {
                                        std::filesystem::remove(file);
                                        std::filesystem::create_directories(file / "inside");
                                      }}),
        ::testing::Values(KeyboardStep{"Apply",
                                       [](StoreRig& rig, const std::filesystem::path&) {
                                         return rig.store.Apply().ok();
                                       }},
                          KeyboardStep{"Restore",
                                       [](StoreRig& rig, const std::filesystem::path& backup) {
                                         return rig.store.Restore(backup).ok();
                                       }},
                          KeyboardStep{"SwitchAnsweredApplyFirst",
                                       [](StoreRig& rig, const std::filesystem::path&) {
                                         rig.prompt.answers = {true};
                                         return rig.SwitchProfile(1) == ActivateResult::kSwitched &&
                                                rig.keyboard().ActiveProfile() == 1;
                                       }})),
    [](const auto& param_info) {
      return std::string(std::get<0>(param_info.param).name) + std::get<1>(param_info.param).name;
    });

// Answered "discard" on such a disk: the switch goes ahead with the
// keyboard's settings instead of stopping on the file it could not save.
TEST(UnwritableWorkingFileSwitchTest, DiscardStillSwitches) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  EditOneKey(rig.store);
  std::filesystem::remove(rig.store.WorkingFile());
  std::filesystem::create_directories(rig.store.WorkingFile() / "inside");
  rig.prompt.answers = {false};
  EXPECT_EQ(rig.SwitchProfile(1), ActivateResult::kSwitched);
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 1);
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_FALSE(KeyboardHoldsTheEdit(rig));
  EXPECT_TRUE(rig.prompt.informs.empty());
}

}  // namespace
}  // namespace kelvoran::model
