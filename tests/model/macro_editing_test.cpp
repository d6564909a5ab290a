// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/macro_editing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/assignment_text.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using model::testing::EnglishText;

// Builds macros with the given ids in the given order, bypassing AddMacro's id choice; names are
// "m" plus the id, widened char by char, which suits ASCII only.
MacroList MacrosWithIds(std::initializer_list<uint16_t> ids) {
  MacroList macros;
  for (uint16_t id : ids) {
    Macro macro;
    macro.SetId(id);
    std::string name = "m" + std::to_string(id);
    macro.SetName(std::u16string(name.begin(), name.end()));
    macros.push_back(macro);
  }
  return macros;
}

// Adds each name through AddMacro with no actions and one cycle, so on an empty start ids run 1,
// 2, 3 in list order.
MacroList Named(std::initializer_list<std::u16string_view> names) {
  MacroList macros;
  for (std::u16string_view name : names)
    AddMacro(macros, name, {}, 1);
  return macros;
}

// ---- Ids and names ----

TEST(FreeMacroIdTest, SmallestUnusedId) {
  EXPECT_EQ(FreeMacroId({}), 1);
  // The result is the smallest unused id from 1 up, whatever the list order: {3, 1} gives 2.
  EXPECT_EQ(FreeMacroId(MacrosWithIds({1, 2, 3})), 4);
  EXPECT_EQ(FreeMacroId(MacrosWithIds({1, 3})), 2);
  EXPECT_EQ(FreeMacroId(MacrosWithIds({3, 1})), 2);
  // Uses every id from 1 to kMaxMacros so none is left.
  MacroList full;
  for (uint16_t id = 1; id <= kMaxMacros; ++id)
    full.push_back(MacrosWithIds({id}).front());
  EXPECT_EQ(FreeMacroId(full), std::nullopt);
}

TEST(DefaultNameTest, CounterRestartsForAnEmptyList) {
  // The counter starts high to show that an empty list resets it to 1 rather than continuing from
  // it.
  int counter = 41;
  EXPECT_EQ(NextDefaultMacroName({}, u"Macro ", counter), u"Macro 1");
  EXPECT_EQ(counter, 1);
}

TEST(DefaultNameTest, ANameThatAnotherBeginsWithIsTaken) {
  // "Macro 1" is taken because "macro 12" begins with it.
  const MacroList macros = Named({u"macro 12"});
  int counter = 0;
  // A candidate is taken when an existing name begins with it, ignoring case; "Macro 1" is a
  // prefix of "macro 12", so the counter moves on to 2.
  EXPECT_EQ(NextDefaultMacroName(macros, u"Macro ", counter), u"Macro 2");
  EXPECT_TRUE(MacroNameTaken(macros, u"MAC"));
  // The third argument is an index to leave out, and it skips the only macro that matched.
  EXPECT_FALSE(MacroNameTaken(macros, u"MAC", 0));  // the macro itself left out
  // A candidate longer than every existing name cannot be a prefix of one.
  EXPECT_FALSE(MacroNameTaken(macros, u"macro 123"));
}

struct NameCase {
  std::string name;
  std::u16string text;
  std::optional<size_t> except;
  MacroNameError expected;
};

class CheckMacroNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(CheckMacroNameTest, Judges) {
  // Copy has index 0 and Paste all index 1, the indexes the except values below refer to.
  const MacroList macros = Named({u"Copy", u"Paste all"});
  EXPECT_EQ(CheckMacroName(macros, GetParam().text, GetParam().except), GetParam().expected);
}

// Unlike MacroNameTaken, CheckMacroName accepts a prefix of another name and rejects only a
// whole-name match in any case; a leading blank counts as empty, and the limit is in UTF-16 units;
// each row's name field becomes the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, CheckMacroNameTest,
    ::testing::Values(
        NameCase{"Fresh", u"Cut", std::nullopt, MacroNameError::kNone},
        NameCase{"PrefixOfAnotherIsFine", u"Paste", std::nullopt, MacroNameError::kNone},
        NameCase{"Empty", u"", std::nullopt, MacroNameError::kEmpty},
        NameCase{"LeadingBlank", u" Cut", std::nullopt, MacroNameError::kEmpty},
        NameCase{"LineBreak", u"Cut\nnow", std::nullopt, MacroNameError::kControlCharacter},
        NameCase{"Longest", std::u16string(kMaxMacroNameUnits, u'x'), std::nullopt,
                 MacroNameError::kNone},
        NameCase{"TooLong", std::u16string(kMaxMacroNameUnits + 1, u'x'), std::nullopt,
                 MacroNameError::kTooLong},
        NameCase{"DuplicateAnyCase", u"COPY", std::nullopt, MacroNameError::kDuplicate},
        NameCase{"RenameToItsOwnName", u"copy", 0, MacroNameError::kNone},
        NameCase{"RenameToAnothersName", u"copy", 1, MacroNameError::kDuplicate}),
    [](const auto& row) { return row.param.name; });

TEST(FindMacroTest, NameFirstThenId) {
  MacroList macros = Named({u"Copy", u"1", u"Größe"});  // ids 1, 2, 3
  EXPECT_EQ(FindMacro(macros, "Copy"), 0u);
  EXPECT_EQ(FindMacro(macros, "copy"), std::nullopt);  // names are exact
  // A name match wins over an id: "1" finds the macro named "1" at index 1, whose id is 2, not the
  // macro with id 1.
  EXPECT_EQ(FindMacro(macros, "1"), 1u);               // the macro named "1", not id 1
  // With no name match the text is read as an id, and id 3 sits at index 2.
  EXPECT_EQ(FindMacro(macros, "3"), 2u);
  // Names are given as UTF-8 and matched exactly.
  EXPECT_EQ(FindMacro(macros, "Größe"), 2u);
  EXPECT_EQ(FindMacro(macros, "4"), std::nullopt);
  EXPECT_EQ(FindMacro(macros, "-1"), std::nullopt);
  EXPECT_EQ(FindMacro(macros, ""), std::nullopt);
}

// ---- Typed actions ----

struct ActionsCase {
  std::string name;
  std::string text;
  MacroActionError error;
  // The zero-based index of the comma-separated item an error points at; item is checked only on
  // failure and actions only on success.
  size_t item = 0;
  std::vector<MacroAction> actions = {};
  // The delay limit handed to the parser; most cases use the typed limit.
  uint32_t max_delay = kMaxTypedDelayMs;
};

class ParseMacroActionsTest : public ::testing::TestWithParam<ActionsCase> {};

TEST_P(ParseMacroActionsTest, ParsesOrPointsAtTheItem) {
  const ActionsCase& c = GetParam();
  const MacroActionsParse parsed = ParseMacroActions(c.text, EnglishText, c.max_delay);
  ASSERT_EQ(parsed.error, c.error) << c.text << ": " << parsed.detail;
  // The parse result reports back the limit it was given.
  EXPECT_EQ(parsed.max_delay_ms, c.max_delay);
  if (parsed.ok())
    EXPECT_EQ(parsed.actions, c.actions);
  else
    EXPECT_EQ(parsed.item, c.item);
}

constexpr uint16_t kDown = MacroAction::kPress;
constexpr uint16_t kUp = MacroAction::kRelease;
// The key code the parser yields for C, used in the copy case.
constexpr KeyCode kC = 46;
using ME = MacroActionError;

// Each item is a key, a state and an optional delay that defaults to 0 and rounds down to tens;
// keys may be names, display names in any case with blanks, or hex codes, and "A" gives key 30.
// With the device limit the check uses the typed number before rounding: 40950 passes, 40949
// becomes 40940, 40951 fails. Empty items, a trailing comma or blank text point at the empty item.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseMacroActionsTest,
    ::testing::Values(
        ActionsCase{
            "CopyShortcut",
            "LCTRL down 100, C down 20, C up, LCTRL up",
            ME::kNone,
            0,
            {{100, kKeyLeftCtrl, kDown}, {20, kC, kDown}, {0, kC, kUp}, {0, kKeyLeftCtrl, kUp}}},
        ActionsCase{"DisplayNameWithBlanks",
                    "  left ctrl   DOWN 0 ",
                    ME::kNone,
                    0,
                    {{0, kKeyLeftCtrl, kDown}}},
        ActionsCase{"DelayRoundsDownToTens", "A down 55", ME::kNone, 0, {{50, 30, kDown}}},
        ActionsCase{"LongestDelay", "A up 40000", ME::kNone, 0, {{40000, 30, kUp}}},
        ActionsCase{"MouseAndWheel",
                    "MOU_LEFT down, ROLL_DOWN up 10",
                    ME::kNone,
                    0,
                    {{0, kKeyMouseLeft, kDown}, {10, kKeyWheelDown, kUp}}},
        ActionsCase{"SystemControl", "SLEEP down", ME::kNone, 0, {{0, 0x15F, kDown}}},
        ActionsCase{"KeyCode", "0x1D down", ME::kNone, 0, {{0, kKeyLeftCtrl, kDown}}},
        ActionsCase{"DelayTooLong", "A down, A up 40001", ME::kDelayTooLong, 1},
        ActionsCase{"LongestStoredDelay",
                    "A down 40950, A up 40949",
                    ME::kNone,
                    0,
                    {{40950, 30, kDown}, {40940, 30, kUp}},
                    kMaxDeviceDelayMs},
        ActionsCase{
            "StoredDelayTooLong", "A up 40951", ME::kDelayTooLong, 0, {}, kMaxDeviceDelayMs},
        ActionsCase{"DelayNegative", "A up -10", ME::kDelayNegative, 0},
        ActionsCase{"DelayNotANumber", "A down 1e3", ME::kBadDelay, 0},
        ActionsCase{"DelayHuge", "A down 99999999999999999999", ME::kBadDelay, 0},
        ActionsCase{"BadState", "A sideways", ME::kBadState, 0},
        ActionsCase{"StateMissing", "A 100", ME::kBadState, 0},
        ActionsCase{"KeyMissing", "down 100", ME::kUnknownKey, 0},
        ActionsCase{"UnknownKey", "A down, nokey up", ME::kUnknownKey, 1},
        ActionsCase{"MediaKeyIsNotPlayable", "MEDIA_MUTE_8 down", ME::kNotPlayable, 0},
        ActionsCase{"GKeyIsNotPlayable", "G1 down", ME::kNotPlayable, 0},
        ActionsCase{"EmptyItem", "A down, , A up", ME::kEmptyAction, 1},
        ActionsCase{"TrailingComma", "A down,", ME::kEmptyAction, 1},
        ActionsCase{"Nothing", "   ", ME::kEmptyAction, 0}),
    [](const auto& row) { return row.param.name; });

// Joins copies of item with bare commas and no blanks.
std::string Repeat(std::string_view item, size_t times) {
  std::string text;
  for (size_t i = 0; i < times; ++i)
    text += (i ? "," : "") + std::string(item);
  return text;
}

TEST(ParseMacroActionsLimitTest, FourThousandActionsAndNoMore) {
  // Exactly kMaxMacroActions items still parse.
  EXPECT_EQ(ParseMacroActions(Repeat("A down", kMaxMacroActions), {}).actions.size(),
            kMaxMacroActions);
  const MacroActionsParse over = ParseMacroActions(Repeat("A down", kMaxMacroActions + 1), {});
  EXPECT_EQ(over.error, ME::kTooManyActions);
  // The error points at the first item past the limit, whose zero-based index equals the limit.
  EXPECT_EQ(over.item, kMaxMacroActions);
}

TEST(FormatMacroActionTest, ParsesBack) {
  const std::vector<MacroAction> actions = {
      {100, kKeyLeftCtrl, kDown}, {0, kKeyWheelUp, kUp}, {40000, 0x15F, kDown}, {10, 0x11D, kUp}};
  // Joined with ", " as a user would type them.
  std::string text;
  for (const MacroAction& action : actions)
    text += (text.empty() ? "" : ", ") + FormatMacroAction(action);
  EXPECT_EQ(FormatMacroAction(actions[0]), "LCTRL down 100");
  // A zero delay is left out of the text.
  EXPECT_EQ(FormatMacroAction(actions[1]), "ROLL_UP up");
  EXPECT_EQ(ParseMacroActions(text, {}).actions, actions);
}

// ---- The list in the store ----

TEST(AddMacroTest, TakesTheSmallestFreeIdAndClampsCycles) {
  // Ids 1 and 3 are in use, so the new macro gets id 2 but is appended at index 2, after both, not
  // placed in id order.
  MacroList macros = MacrosWithIds({1, 3});
  const std::vector<MacroAction> actions = {{0, 30, kDown}, {0, 30, kUp}};
  const AddedMacro added = AddMacro(macros, u"New", actions, 300);
  ASSERT_EQ(added.error, AddMacroError::kNone);
  EXPECT_EQ(added.id, 2);
  EXPECT_EQ(added.index, 2u);
  EXPECT_EQ(macros[2].Name(), u"New");
  // A cycle count of 300 is clamped to 255; below, 0 is raised to 1.
  EXPECT_EQ(macros[2].CycleCount(), 255);
  EXPECT_EQ(macros[2].NewFlag(), 0);
  EXPECT_EQ(macros[2].Actions(), actions);
  EXPECT_EQ(AddMacro(macros, u"Zero", {}, 0).error, AddMacroError::kNone);
  EXPECT_EQ(macros.back().CycleCount(), 1);
}

TEST(AddMacroTest, AHundredIsTheLimit) {
  MacroList macros;
  for (size_t i = 0; i < kMaxMacros; ++i)
    ASSERT_EQ(AddMacro(macros, u"m", {}, 1).error, AddMacroError::kNone);
  // Ids were handed out from 1 up, so the last one equals kMaxMacros.
  EXPECT_EQ(macros.back().Id(), kMaxMacros);
  // A full list refuses the add and stays the same size.
  EXPECT_EQ(AddMacro(macros, u"one more", {}, 1).error, AddMacroError::kListFull);
  EXPECT_EQ(macros.size(), kMaxMacros);
}

// A record that plays macro id, with the cycle count carried in parameter.
KeyAssignment Plays(uint32_t id, uint16_t cycles = 1) {
  KeyAssignment record;
  record.type = AssignmentType::kPlayMacro;
  record.value = id;
  record.parameter = cycles;
  return record;
}

TEST(DeleteMacroTest, KeysThatPlayedItInAnyProfileGoBackToDefault) {
  StoreData data = EmptyStore();
  data.macros = MacrosWithIds({1, 2, 3});
  // GlobalRecordIndex takes a profile and a record within it and gives an index into the store's
  // records across all profiles.
  const size_t caps_p1 = GlobalRecordIndex(0, 58);
  const size_t g4_p3 = GlobalRecordIndex(2, kFirstGKeyRecord + 3);
  const size_t a_p2 = GlobalRecordIndex(1, 30);
  data.Record(caps_p1) = Plays(2);
  data.Record(g4_p3) = Plays(2, 9);
  data.Record(a_p2) = Plays(3);

  // Indexes come back in store order and cover every profile.
  EXPECT_EQ(KeysPlayingMacro(data, 2), (std::vector<size_t>{caps_p1, g4_p3}));
  // DeleteMacro takes a list index, and index 1 holds id 2.
  const DeletedMacro deleted = DeleteMacro(data, 1);
  ASSERT_TRUE(deleted.deleted);
  EXPECT_EQ(deleted.keys_reset, (std::vector<size_t>{caps_p1, g4_p3}));
  EXPECT_EQ(data.macros.size(), 2u);
  // Each reset key gets its own default: key 58 in profile 0 becomes an empty record, while the G
  // key record gets its default, with its own parameter.
  EXPECT_EQ(data.Record(caps_p1), KeyAssignment{});
  EXPECT_EQ(data.Record(g4_p3), DefaultAssignment(kFirstGKeyRecord + 3));
  EXPECT_EQ(data.Record(g4_p3).parameter, 0x0304);
  // Keys that play other macros are left alone.
  EXPECT_EQ(data.Record(a_p2), Plays(3));

  // The freed id goes to the next macro; the reset key does not follow it.
  EXPECT_EQ(AddMacro(data.macros, u"again", {}, 1).id, 2);
  // Reusing id 2 does not make the reset record play the new macro.
  EXPECT_EQ(data.Record(caps_p1), KeyAssignment{});
}

TEST(DeleteMacroTest, OutOfRangeDeletesNothing) {
  StoreData data = EmptyStore();
  data.macros = MacrosWithIds({1});
  // Index 1 is past the end of a one-macro list, so nothing is deleted.
  EXPECT_FALSE(DeleteMacro(data, 1).deleted);
  EXPECT_EQ(data.macros.size(), 1u);
}

TEST(RepairMacroAssignmentsTest, StaleIdsResetAndIdZeroTakesTheFirstMacro) {
  StoreData data = EmptyStore();
  // The list order is 4 then 2, so the first macro has id 4, not the smallest id.
  data.macros = MacrosWithIds({4, 2});
  data.macros[1].SetNewFlag(1);  // took a deleted macro's id before Apply
  const size_t zero = GlobalRecordIndex(0, 30);
  const size_t missing = GlobalRecordIndex(1, 31);
  const size_t reused = GlobalRecordIndex(2, 32);
  const size_t fine = GlobalRecordIndex(3, 33);
  data.Record(zero) = Plays(0);
  data.Record(missing) = Plays(7);
  data.Record(reused) = Plays(2);
  data.Record(fine) = Plays(4, 5);

  // Records that point at id 0, at a missing id or at a macro whose new flag is set are changed
  // and reported in store order; the valid one is not.
  EXPECT_EQ(RepairMacroAssignments(data), (std::vector<size_t>{zero, missing, reused}));
  // Id 0 is pointed at the first macro in the list, id 4, with the cycle count kept.
  EXPECT_EQ(data.Record(zero), Plays(4));
  EXPECT_EQ(data.Record(missing), KeyAssignment{});
  EXPECT_EQ(data.Record(reused), KeyAssignment{});
  EXPECT_EQ(data.Record(fine), Plays(4, 5));
}

TEST(RepairMacroAssignmentsTest, IdZeroStaysWithoutMacros) {
  StoreData data = EmptyStore();
  data.Record(5) = Plays(0);
  // With no macro to point at, id 0 stays and nothing is reported.
  EXPECT_TRUE(RepairMacroAssignments(data).empty());
  EXPECT_EQ(data.Record(5), Plays(0));
}

}  // namespace
}  // namespace kelvoran::model
