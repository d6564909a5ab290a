// SPDX-License-Identifier: GPL-3.0-or-later
// The profile switch's decisions, as KeyboardOperations returns them to a
// front end, and the active profile's write as one frame.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <vector>

#include "device/device_lock.h"
#include "model/keyboard_mirror.h"
#include "model/keyboard_operations.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using sim::Area;
using testing::Disabled;
using testing::kReadInfo;
using testing::kRecordA;
using testing::kWriteInfo;
using testing::RequestsOf;
using testing::StoreRig;

struct SwitchCase {
  const char* name;
  bool editor_open;
  bool edited;
  std::optional<SwitchChoice> choice;  // the answer to a kChoiceNeeded
  bool refuse_apply;                   // the keyboard refuses Apply's first command
  ActivateResult begin;
  std::string_view begin_text;
  ActivateResult outcome;
  std::string_view outcome_text;
  int active_after;    // the keyboard's profile
  bool edit_in_store;  // the store still holds the edit
  bool edit_on_keyboard;
  bool pending_after;
};

void PrintTo(const SwitchCase& c, std::ostream* out) {
  *out << c.name;
}

class ProfileSwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ProfileSwitchTest, DecidesAsTheTableSays) {
  const SwitchCase& c = GetParam();
  StoreRig rig;
  rig.ReadKeyboard();
  if (c.edited)
    rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  rig.rig.backend.ClearLog();

  SwitchStep step = rig.operations.BeginProfileSwitch(1, {.key_editor_open = c.editor_open});
  EXPECT_EQ(step.result, c.begin);
  EXPECT_EQ(step.text, c.begin_text);
  if (step.result == ActivateResult::kChoiceNeeded) {
    // Nothing is sent before the choice.
    EXPECT_TRUE(rig.rig.Requests().empty());
    ASSERT_TRUE(c.choice);
    if (c.refuse_apply)
      rig.rig.backend.AnswerWithStatus(1, 0xFE);
    step = rig.operations.FinishProfileSwitch(1, *c.choice);
  }
  EXPECT_EQ(step.result, c.outcome);
  EXPECT_EQ(step.text, c.outcome_text);
  EXPECT_EQ(step.direct, c.begin == ActivateResult::kSwitched);
  if (!step.Attempted()) {
    EXPECT_TRUE(RequestsOf(rig.rig.Requests(), kWriteInfo).empty());
  }

  EXPECT_EQ(rig.keyboard().ActiveProfile(), c.active_after);
  EXPECT_EQ(rig.store.Assignment(0, kRecordA) == Disabled(), c.edit_in_store);
  EXPECT_EQ(testing::KeyboardRecords(rig, 0)[kRecordA] == Disabled(), c.edit_on_keyboard);
  EXPECT_EQ(rig.store.ApplyPending(), c.pending_after);
  // No prompt from the store for the switch itself: the front end shows the
  // texts.
  EXPECT_TRUE(rig.prompt.questions.empty());
  EXPECT_TRUE(rig.prompt.informs.empty());
}

using R = ActivateResult;
using C = SwitchChoice;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Decisions, ProfileSwitchTest, ::testing::Values(
    //          name               editor edited choice          refuse begin              begin text                outcome           outcome text                   active store  keyb.  pending
    SwitchCase{"NothingPending",   false, false, {},             false, R::kSwitched,     "",                       R::kSwitched,     "",                            1,     false, false, false},
    SwitchCase{"ApplyFirst",       false, true,  C::kApplyFirst, false, R::kChoiceNeeded, "PROFILE_SELECT_PROMPT",  R::kSwitched,     "",                            1,     true,  true,  false},
    SwitchCase{"ApplyFails",       false, true,  C::kApplyFirst, true,  R::kChoiceNeeded, "PROFILE_SELECT_PROMPT",  R::kApplyFailed,  "PROFILE_SWITCH_APPLY_FAILED", 0,     true,  false, true},
    SwitchCase{"Discard",          false, true,  C::kDiscard,    false, R::kChoiceNeeded, "PROFILE_SELECT_PROMPT",  R::kSwitched,     "",                            1,     false, false, false},
    SwitchCase{"Cancel",           false, true,  C::kCancel,     false, R::kChoiceNeeded, "PROFILE_SELECT_PROMPT",  R::kCancelled,    "",                            0,     true,  false, true},
    SwitchCase{"EditorOpen",       true,  true,  {},             false, R::kRefused,      "PROFILE_SEELCT_PROMPT2", R::kRefused,      "PROFILE_SEELCT_PROMPT2",      0,     true,  false, true}),
    [](const ::testing::TestParamInfo<SwitchCase>& case_info) { return case_info.param.name; });
// clang-format on

// The lighting switch activates the active profile again: edits of the store
// or of the profile manager stay unapplied, unasked. After the keyboard's
// reset the same activation still asks.
TEST(ProfileSwitchTest, ActivatingTheActiveProfileAgainKeepsTheEdits) {
  struct Case {
    const char* name;
    SwitchContext context;
    ActivateResult result;
  };
  const std::vector<Case> cases = {
      {"store edits", {}, ActivateResult::kSwitched},
      {"profile manager edits too", {.unapplied_elsewhere = true}, ActivateResult::kSwitched},
      {"after the keyboard's reset", {.after_keyboard_reset = true}, ActivateResult::kChoiceNeeded},
  };
  for (const Case& c : cases) {
    StoreRig rig;
    rig.ReadKeyboard();
    rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
    const SwitchStep step = rig.operations.BeginProfileSwitch(0, c.context);
    EXPECT_EQ(step.result, c.result) << c.name;
    if (step.result != ActivateResult::kSwitched)
      continue;
    EXPECT_TRUE(step.text.empty()) << c.name;
    EXPECT_FALSE(step.direct) << c.name << ": the profile manager keeps its edits";
    EXPECT_EQ(rig.keyboard().ActiveProfile(), 0) << c.name;
    EXPECT_EQ(rig.store.Assignment(0, kRecordA), Disabled()) << c.name;
    EXPECT_TRUE(rig.store.ApplyPending()) << c.name;
    EXPECT_TRUE(rig.prompt.questions.empty()) << c.name;
  }
}

// A cancelled choice leaves nothing behind: the next switch asks again.
TEST(ProfileSwitchTest, CancelAnswersTheChoice) {
  StoreRig rig;
  rig.ReadKeyboard();
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  ASSERT_EQ(rig.operations.BeginProfileSwitch(1, {}).result, ActivateResult::kChoiceNeeded);
  ASSERT_EQ(rig.operations.FinishProfileSwitch(1, SwitchChoice::kCancel).result,
            ActivateResult::kCancelled);
  const SwitchStep again = rig.operations.BeginProfileSwitch(2, {.after_keyboard_reset = true});
  EXPECT_EQ(again.result, ActivateResult::kChoiceNeeded);
  EXPECT_EQ(again.text, "KEYBOARD_RESET_APPLY_PROMPT");
}

// The information block is read, changed and written back under one hold of
// the keyboard's lock. Between the read and the write another program's
// count of writes moves in the lock file: a second frame would read it again,
// the one frame keeps the count it began with.
TEST(SwitchActiveProfileTest, ReadsAndWritesTheInformationBlockInOneFrame) {
  testing::KeyboardRig rig;
  DirectKeyboard access(rig.protocol);
  const std::filesystem::path lock_file =
      device::DeviceLockFactory(rig.lock_folder.path()).LockFilePath(rig.vendor.Path());
  std::vector<std::optional<uint64_t>> counts;
  rig.protocol.SetTrace([&](bool sent, std::span<const uint8_t, device::kReportSize> report) {
    if (!sent || (report[3] != kReadInfo && report[3] != kWriteInfo))
      return;
    counts.push_back(rig.protocol.FrameWriteCount());
    if (counts.back())
      std::ofstream(lock_file, std::ios::trunc) << device::FormatWriteCount(*counts.back() + 7);
  });

  const ActiveProfileSwitch switched = SwitchActiveProfile(access, 2);
  rig.protocol.SetTrace({});
  EXPECT_TRUE(switched.ok());
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 2);
  EXPECT_EQ(access.CachedProfile(), 2);
  ASSERT_EQ(counts.size(), 2u);
  ASSERT_TRUE(counts[0]);
  EXPECT_EQ(counts[1], counts[0]);
}

// A profile out of range sends nothing; a refused read writes nothing and
// keeps the known profile.
TEST(SwitchActiveProfileTest, FailuresSayWhichStep) {
  testing::KeyboardRig rig;
  DirectKeyboard access(rig.protocol);
  access.SetCachedProfile(0);
  EXPECT_EQ(SwitchActiveProfile(access, 3).read, device::CommandResult::kBadProfile);
  EXPECT_TRUE(rig.Requests().empty());

  rig.backend.AnswerWithStatus(1, 0xFF);
  ActiveProfileSwitch refused = SwitchActiveProfile(access, 1);
  EXPECT_NE(refused.read, device::CommandResult::kSuccess);
  EXPECT_TRUE(RequestsOf(rig.Requests(), kWriteInfo).empty());
  EXPECT_EQ(access.CachedProfile(), 0);
}

}  // namespace
}  // namespace kelvoran::model
