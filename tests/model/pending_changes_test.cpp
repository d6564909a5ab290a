// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/pending_changes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using model::testing::EnglishText;

const TextLookup kLookup = EnglishText;

// Record numbers the expected lines below name as "Esc" and "Caps Lock"; they are used with every
// profile index.
constexpr uint16_t kEscRecord = 1;
constexpr uint16_t kCapsRecord = 58;

// Parses the action text against the store's current macros, so "macro:Copy" resolves only while a
// macro of that name is in the list. A parse failure ends the helper through ASSERT_TRUE and is
// recorded against the calling test.
void Assign(StoreData& data, int profile, uint16_t record, std::string_view action) {
  const AssignmentParse parsed = ParseAssignmentAction(action, record, data.macros, kLookup);
  ASSERT_TRUE(parsed.ok()) << action;
  StoreAssignment(data, profile, record, parsed);
}

// Builds a macro of `actions` identical press actions and asserts that AddMacro accepted it, so a
// case never starts from a missing macro.
void AddNamed(MacroList& macros, std::u16string_view name, size_t actions = 2) {
  const std::vector<MacroAction> list(actions, MacroAction{10, 30, MacroAction::kPress});
  ASSERT_EQ(AddMacro(macros, name, list, 1).error, AddMacroError::kNone);
}

// The keyboard holds one macro, "Copy"; every case edits a copy of it.
StoreData Keyboard() {
  // The baseline every case compares against: an empty store plus one two-action macro named
  // "Copy".
  StoreData data = EmptyStore();
  AddNamed(data.macros, u"Copy");
  return data;
}

// Turns each change into its English line in the order ListPendingChanges returned them, so the
// expected vectors also check ordering.
std::vector<std::string> Lines(const PendingChanges& changes) {
  std::vector<std::string> lines;
  for (const PendingChange& change : changes.lines)
    lines.push_back(PendingLineText(change, kLookup));
  return lines;
}

// One edit scenario: the text lines expected from the diff, plus the reports and bytes Apply would
// send for it.
struct EditCase {
  std::string name;
  std::function<void(StoreData&)> edit;
  std::vector<std::string> lines;
  size_t reports;
  size_t bytes;
};

class PendingChangesTest : public ::testing::TestWithParam<EditCase> {};

// The keyboard copy stays untouched as the baseline and only the working copy is edited, so any
// line comes from the edit alone.
TEST_P(PendingChangesTest, ListsEachChangeInWords) {
  const StoreData keyboard = Keyboard();
  StoreData working = keyboard;
  GetParam().edit(working);
  const PendingChanges changes = ListPendingChanges(keyboard, working, kLookup);
  EXPECT_EQ(Lines(changes), GetParam().lines);
  EXPECT_EQ(changes.reports, GetParam().reports);
  EXPECT_EQ(changes.bytes, GetParam().bytes);
}

// A key matrix is 512 bytes in 10 reports; an area written takes the begin
// and end commands as well. The macro area of "Copy" (4 letters, 2 actions)
// is 16 + 2 + 4 + 8 + 8 = 38 bytes.
INSTANTIATE_TEST_SUITE_P(
    Edits, PendingChangesTest,
    ::testing::Values(EditCase{"Nothing", [](StoreData&) {}, {}, 0, 0},
                      EditCase{"OneKey",
                               [](StoreData& d) { Assign(d, 0, kCapsRecord, "key:LCTRL"); },
                               {"Caps Lock: Caps Lock \u2192 Left Ctrl"},
                               12,
                               512},
                      EditCase{"KeysOfTwoProfiles",
                               [](StoreData& d) {
                                 // Profile 1 is edited before profile 0, yet the expected lines
                                 // list Caps Lock (profile 0) first: lines follow profile order,
                                 // not edit order. Two matrices take 2 × 10 + 2 = 22 reports and
                                 // 1024 bytes.
                                 Assign(d, 1, kEscRecord, "disabled");
                                 Assign(d, 0, kCapsRecord, "media:MUTE");
                               },
                               {"Caps Lock: Caps Lock \u2192 Mute", "Esc: Esc \u2192 disabled"},
                               22,
                               1024},
                      EditCase{"AKeyBackToItsDefaultIsNoChange",
                               [](StoreData& d) {
                                 // Assigning and then resetting to "default" leaves the key equal
                                 // to the keyboard's, so the diff lists nothing and nothing is
                                 // sent.
                                 Assign(d, 0, kCapsRecord, "key:LCTRL");
                                 Assign(d, 0, kCapsRecord, "default");
                               },
                               {},
                               0,
                               0},
                      EditCase{"TheUnusedFourthProfileIsNotTheKeyboards",
                               [](StoreData& d) { Assign(d, 3, kCapsRecord, "key:LCTRL"); },
                               {},
                               0,
                               0},
                      EditCase{"KeyPlaysAMacro",
                               [](StoreData& d) { Assign(d, 2, kEscRecord, "macro:Copy"); },
                               {"Esc: Esc \u2192 macro Copy, plays 1 time"},
                               12,
                               512},
                      EditCase{"MacroAdded",
                               [](StoreData& d) { AddNamed(d.macros, u"Paste"); },
                               {"Macro \"Paste\": added"},
                               4,
                               62},
                      EditCase{"MacroRenamed",
                               [](StoreData& d) { d.macros[0].SetName(u"Paste"); },
                               {"Macro \"Copy\": changed \u2192 \"Paste\""},
                               3,
                               40},
                      EditCase{"MacroActionsChanged",
                               [](StoreData& d) {
                                 // Three actions instead of two changes only the content, so the
                                 // line has no rename arrow; the area grows from 38 to 42 bytes.
                                 const std::vector<MacroAction> three(3, MacroAction{10, 30});
                                 d.macros[0].SetActions(three);
                               },
                               {"Macro \"Copy\": changed"},
                               3,
                               42},
                      EditCase{"MacroRemoved",
                               [](StoreData& d) {
                                 // Clearing the list and then repairing assignments keeps keys
                                 // from naming a macro that is gone; no key played Copy here, so
                                 // only the macro line appears. The area left is 16 bytes, sent in
                                 // 3 reports.
                                 d.macros.clear();
                                 RepairMacroAssignments(d);
                               },
                               {"Macro \"Copy\": removed"},
                               3,
                               16}),
    [](const auto& test) { return test.param.name; });

// Both figures come straight from the fields: 12 reports for one matrix with its begin and end,
// and 512 bytes.
TEST(PendingChangesText, SaysTheAmountInBothNumbers) {
  PendingChanges changes;
  changes.reports = 12;
  changes.bytes = 512;
  EXPECT_EQ(PendingAmountText(changes, kLookup),
            "Apply writes 12 reports (512 bytes) to the keyboard.");
}

TEST(PendingChangesText, SummarisesTheFirstLinesAndCountsTheRest) {
  const StoreData keyboard = Keyboard();
  StoreData working = keyboard;
  EXPECT_EQ(PendingSummaryText(ListPendingChanges(keyboard, working, kLookup), kLookup, 2),
            "Nothing to apply.");
  // Two keys on the same profile share one matrix, so the amount stays 12 reports and 512 bytes.
  Assign(working, 0, kEscRecord, "disabled");
  Assign(working, 0, kCapsRecord, "disabled");
  EXPECT_EQ(PendingSummaryText(ListPendingChanges(keyboard, working, kLookup), kLookup, 2),
            "Esc: Esc \u2192 disabled\nCaps Lock: Caps Lock \u2192 disabled\n"
            "Apply writes 12 reports (512 bytes) to the keyboard.");
  // Profiles 1 and 2 now change as well: three matrices give 3 × 10 + 2 = 32 reports and 3 × 512 =
  // 1536 bytes.
  Assign(working, 1, kEscRecord, "disabled");
  Assign(working, 2, kEscRecord, "disabled");
  EXPECT_EQ(PendingSummaryText(ListPendingChanges(keyboard, working, kLookup), kLookup, 2),
            "Esc: Esc \u2192 disabled\nCaps Lock: Caps Lock \u2192 disabled\n...and 2 more\n"
            "Apply writes 32 reports (1536 bytes) to the keyboard.");
}

TEST(PendingChangesRevert, PutsBackOneLineAndLeavesTheOthers) {
  StoreData keyboard = Keyboard();
  // Esc already sends Left Ctrl on the keyboard, so setting it to "default" in the working copy is
  // itself a change, shown as "Left Ctrl → Esc".
  Assign(keyboard, 0, kEscRecord, "key:LCTRL");
  StoreData working = keyboard;
  Assign(working, 0, kCapsRecord, "key:LCTRL");
  Assign(working, 0, kEscRecord, "default");
  Assign(working, 1, kEscRecord, "disabled");
  AddNamed(working.macros, u"Paste");
  // Index 0 is still Copy because Paste was appended after it, so this is a rename that the diff
  // lists before the added macro.
  working.macros[0].SetName(u"Cut");

  const PendingChanges before = ListPendingChanges(keyboard, working, kLookup);
  ASSERT_EQ(Lines(before), (std::vector<std::string>{
                               "Esc: Left Ctrl \u2192 Esc",
                               "Caps Lock: Caps Lock \u2192 Left Ctrl",
                               "Esc: Esc \u2192 disabled",
                               "Macro \"Copy\": changed \u2192 \"Cut\"",
                               "Macro \"Paste\": added",
                           }));
  // Each line is reverted on a fresh copy of the working data, and the remaining diff must equal
  // the original list minus that one line, in the same order.
  for (size_t reverted = 0; reverted < before.lines.size(); ++reverted) {
    StoreData edited = working;
    ASSERT_TRUE(RevertPendingChange(edited, keyboard, before.lines[reverted])) << reverted;
    std::vector<PendingChange> others = before.lines;
    // The cast is needed because iterator arithmetic takes a signed difference_type.
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(reverted));
    EXPECT_EQ(ListPendingChanges(keyboard, edited, kLookup).lines, others) << reverted;
    // A line reverted once no longer applies the second time.
    if (before.lines[reverted].kind == ChangeKind::kMacroAdded) {
      // Only the added-macro line is reverted a second time; the macro is already gone, so the
      // call reports false.
      EXPECT_FALSE(RevertPendingChange(edited, keyboard, before.lines[reverted]));
    }
  }
}

TEST(PendingChangesRevert, ARemovedMacroReturnsToItsPlaceAndItsKeyFollowsOnItsOwn) {
  StoreData keyboard = Keyboard();
  AddNamed(keyboard.macros, u"Paste");
  Assign(keyboard, 0, kCapsRecord, "macro:Copy");
  StoreData working = keyboard;
  // Removing Copy and repairing sends the Caps Lock key back to Caps Lock, which gives a key line
  // next to the macro line.
  working.macros.erase(working.macros.begin());
  RepairMacroAssignments(working);

  const PendingChanges before = ListPendingChanges(keyboard, working, kLookup);
  ASSERT_EQ(Lines(before),
            (std::vector<std::string>{"Caps Lock: macro Copy, plays 1 time \u2192 Caps Lock",
                                      "Macro \"Copy\": removed"}));
  StoreData edited = working;
  // The macro line is reverted first and puts Copy back in front of Paste, so the whole list
  // equals the keyboard's again.
  ASSERT_TRUE(RevertPendingChange(edited, keyboard, before.lines[1]));
  EXPECT_EQ(edited.macros, keyboard.macros);
  // The key line is then reverted on its own; after both reverts nothing is pending.
  ASSERT_TRUE(RevertPendingChange(edited, keyboard, before.lines[0]));
  EXPECT_TRUE(ListPendingChanges(keyboard, edited, kLookup).empty());
}

TEST(PendingChangesRevert, ALineOutOfRangeChangesNothing) {
  const StoreData keyboard = Keyboard();
  StoreData working = keyboard;
  PendingChange line;
  // Profile 3 is the unused fourth profile, and a record equal to kRecordsPerProfile is one past
  // the last. Both are refused, and the working data must stay equal to the keyboard's.
  line.profile = 3;
  EXPECT_FALSE(RevertPendingChange(working, keyboard, line));
  line.profile = 0;
  line.record = kRecordsPerProfile;
  EXPECT_FALSE(RevertPendingChange(working, keyboard, line));
  EXPECT_EQ(working, keyboard);
}

}  // namespace
}  // namespace kelvoran::model
