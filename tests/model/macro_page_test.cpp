// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/macro_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/macro_editing.h"

namespace kelvoran::model {
namespace {

// Passed to Add and Rename as the prefix of default names, so a new macro is called "Macro 1",
// "Macro 2" and so on.
constexpr std::u16string_view kPrefix = u"Macro ";
constexpr KeyCode kKeyA = 0x1E;
constexpr KeyCode kPrintScreen = 311;
constexpr KeyCode kLeftSuper = 347;

// Builds a macro with only a name and an id set, the form in which these tests hand lists to Load.
Macro Named(std::u16string_view name, uint16_t id) {
  Macro macro;
  macro.SetName(name);
  macro.SetId(id);
  return macro;
}

// Builds one row by setting the fields one at a time, so the argument order here is key, state,
// delay.
MacroAction Act(KeyCode key, uint16_t state, uint32_t delay) {
  MacroAction action;
  action.key = key;
  action.state = state;
  action.delay_ms = delay;
  return action;
}

// ---- Typed values ----

TEST(MacroPageValuesTest, CycleCountIsCorrected) {
  // Each pair is the typed text and the count it must become. Zero, empty, negative or non-numeric
  // text falls back to 1, and anything above 255 is held at 255. "12x" keeps its leading digits as
  // 12, and a twenty-digit number must also give 255 rather than overflow.
  const std::vector<std::pair<std::string, int>> cases = {
      {"0", 1},  {"300", 255}, {"", 1},     {"abc", 1},
      {"-4", 1}, {"7", 7},     {"12x", 12}, {"99999999999999999999", 255},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(CorrectCycleText(text), expected) << text;
}

TEST(MacroPageValuesTest, TypedDelays) {
  struct Case {
    std::string text;
    uint32_t delay;
    DelayMessage message;
  };
  // Delays are cut down to whole tens, so 12345 gives 12340 and 9 gives 0. The top is 40000, which
  // is accepted exactly with no message, while 40001, 50000 and a fourteen-digit value all give
  // 40000 with kTooLong. A negative value gives 0 with kNegative, and empty text gives 0 with no
  // message.
  const std::vector<Case> cases = {
      {"12345", 12340, DelayMessage::kNone}, {"50000", 40000, DelayMessage::kTooLong},
      {"40000", 40000, DelayMessage::kNone}, {"40001", 40000, DelayMessage::kTooLong},
      {"-5", 0, DelayMessage::kNegative},    {"", 0, DelayMessage::kNone},
      {"9", 0, DelayMessage::kNone},         {"99999999999999", 40000, DelayMessage::kTooLong},
  };
  for (const Case& c : cases) {
    const TypedDelay typed = ParseTypedDelay(c.text);
    EXPECT_EQ(typed.delay_ms, c.delay) << c.text;
    EXPECT_EQ(typed.message, c.message) << c.text;
  }
}

TEST(MacroPageValuesTest, RecordDelayOptionIsNormalised) {
  // Only "1" turns delay recording on. "" and "0" read as off and count as normal, while any other
  // stored text reads as off with normal false.
  const std::vector<std::tuple<std::string, bool, bool>> cases = {
      {"", false, true},   {"0", false, true},  {"1", true, true},
      {"2", false, false}, {"x", false, false}, {"-1", false, false},
  };
  for (const auto& [stored, on, normal] : cases) {
    const RecordDelayOption option = ParseRecordDelayOption(stored);
    EXPECT_EQ(option.on, on) << stored;
    EXPECT_EQ(option.normal, normal) << stored;
  }
}

// ---- The macro list ----

TEST(MacroPageListTest, AddGivesDefaultNameAndSmallestFreeId) {
  MacroPageState page;
  page.Load({});
  // The first Add on an empty page names the macro with the prefix and 1, gives it id 1 and new
  // flag 1, selects it and starts its cycle count at 1.
  ASSERT_TRUE(page.Add(kPrefix));
  EXPECT_EQ(page.Macros()[0].Name(), u"Macro 1");
  EXPECT_EQ(page.Macros()[0].Id(), 1);
  EXPECT_EQ(page.Macros()[0].NewFlag(), 1);
  EXPECT_EQ(page.Current(), 0u);
  EXPECT_EQ(page.CycleCount(), 1);
  ASSERT_TRUE(page.Add(kPrefix));
  EXPECT_EQ(page.Macros()[1].Name(), u"Macro 2");
  // Deleting all and adding again starts the counter afresh.
  page.DeleteCurrent();
  page.DeleteCurrent();
  ASSERT_TRUE(page.Macros().empty());
  // With no macros left, the search for a free number starts again at 1.
  ASSERT_TRUE(page.Add(kPrefix));
  EXPECT_EQ(page.Macros()[0].Name(), u"Macro 1");
}

TEST(MacroPageListTest, APrefixOfAnotherNameIsSkipped) {
  MacroPageState page;
  // "Macro 1" is a prefix of the loaded "macro 12" once case is ignored, so Add passes over 1 and
  // uses the next number, 2.
  page.Load({Named(u"macro 12", 1)});
  ASSERT_TRUE(page.Add(kPrefix));
  EXPECT_EQ(page.Macros()[1].Name(), u"Macro 2");
}

TEST(MacroPageListTest, IdsAreReusedAndTheDeletedMacrosKeyIsReset) {
  MacroPageState page;
  page.Load({Named(u"a", 1), Named(u"b", 2), Named(u"c", 3)});
  page.Select(1);
  // With index 1 selected, the id reported for checking is 2, the id of that macro.
  EXPECT_EQ(page.IdToCheckBeforeDelete(), 2);
  ASSERT_TRUE(page.DeleteCurrent());
  // After the middle one of three macros is deleted, the selection lands on index 0.
  EXPECT_EQ(page.Current(), 0u);
  ASSERT_TRUE(page.Add(kPrefix));
  // The freed id 2 is now the smallest free one, so the new macro takes it.
  EXPECT_EQ(page.Macros().back().Id(), 2);
  EXPECT_EQ(page.IdToCheckBeforeDelete(), std::nullopt) << "a new macro needs no check";

  StoreData data = EmptyStore();
  // Keys that played the deleted macro, "the first macro" and macro 3.
  data.Record(5) = {.type = AssignmentType::kPlayMacro, .parameter = 1, .value = 2};
  data.Record(6) = {.type = AssignmentType::kPlayMacro, .parameter = 1, .value = 0};
  data.Record(7) = {.type = AssignmentType::kPlayMacro, .parameter = 1, .value = 3};
  // StoreInto writes the list into the store and returns the indexes of the records it changed.
  // Key 5 still points at id 2 and is reset to default even though the new macro now holds id 2.
  // Key 6, with value 0, becomes 1, and key 7 for macro 3 is left as it was.
  const std::vector<size_t> changed = page.StoreInto(data);
  EXPECT_EQ(changed, (std::vector<size_t>{5, 6}));
  EXPECT_EQ(data.Record(5).type, AssignmentType::kDefault);
  EXPECT_EQ(data.Record(6).value, 1u);
  EXPECT_EQ(data.Record(7).value, 3u);
  // The stored list is the three macros left after the delete and the add, and none of them keeps
  // the new flag that Add set.
  ASSERT_EQ(data.macros.size(), 3u);
  for (const Macro& macro : data.macros)
    EXPECT_EQ(macro.NewFlag(), 0);
}

TEST(MacroPageListTest, FullListRefusesAdd) {
  MacroList full;
  // Fills the list up to kMaxMacros with ids from 1 upward; the names repeat every ten macros, and
  // Load accepts that.
  for (uint16_t id = 1; id <= kMaxMacros; ++id)
    full.push_back(Named(u"m" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)), id));
  MacroPageState page;
  page.Load(full);
  // A full list refuses Add with false and keeps its size.
  EXPECT_FALSE(page.Add(kPrefix));
  EXPECT_EQ(page.Macros().size(), kMaxMacros);
}

TEST(MacroPageListTest, Rename) {
  struct Case {
    std::u16string text;
    std::u16string name;
    bool cut;
  };
  // 300 units is longer than the name limit, so the name must come back cut with cut set.
  const std::u16string long_name(300, u'x');
  // Each case renames macro 0, "First", which sits beside "other". Accepted text becomes the name.
  // Text that is empty, starts with a space or is a prefix of another macro's name is replaced by
  // the default name "Macro 1", not by the old name. The selection stays on 0 in every case.
  const std::vector<Case> cases = {
      {u"Jump", u"Jump", false},
      {u"oth", u"Macro 1", false},  // "other" begins with it
      {u"", u"Macro 1", false},
      {u" lead", u"Macro 1", false},
      {u"Fir", u"Fir", false},  // its own old name does not count
      {long_name, long_name.substr(0, kMaxMacroNameUnits), true},
  };
  for (const Case& c : cases) {
    MacroPageState page;
    page.Load({Named(u"First", 1), Named(u"other", 2)});
    page.Select(0);
    const MacroPageState::Renamed renamed = page.Rename(c.text, kPrefix);
    EXPECT_EQ(renamed.name, c.name);
    EXPECT_EQ(renamed.cut, c.cut);
    EXPECT_EQ(page.Macros()[0].Name(), c.name);
    EXPECT_EQ(page.Current(), 0u);
  }
}

TEST(MacroPageListTest, RenameInAnEmptyListCreatesAMacro) {
  MacroPageState page;
  page.Load({});
  // Rename with no macros creates one with the given name and id 1 and reports created.
  MacroPageState::Renamed renamed = page.Rename(u"Mine", kPrefix);
  EXPECT_TRUE(renamed.created);
  ASSERT_EQ(page.Macros().size(), 1u);
  EXPECT_EQ(page.Macros()[0].Name(), u"Mine");
  EXPECT_EQ(page.Macros()[0].Id(), 1);
  EXPECT_EQ(page.Current(), 0u);
}

TEST(MacroPageListTest, SelectionSavesRowsAndCycles) {
  MacroPageState page;
  page.Load({Named(u"a", 1), Named(u"b", 2)});
  page.Select(0);
  // 300 is held at 255, the same rule as CorrectCycleText, and the kept value is returned.
  EXPECT_EQ(page.SetCycleText("300"), 255);
  page.InsertRows({Act(kKeyA, MacroAction::kPress, 10)});
  // Rows and the cycle count belong to the selected macro, so macro 1 shows its own empty table.
  page.Select(1);
  EXPECT_TRUE(page.Rows().empty());
  // Coming back to macro 0 restores both the 255 and its one row.
  page.Select(0);
  EXPECT_EQ(page.CycleCount(), 255);
  EXPECT_EQ(page.Rows(), (std::vector<MacroAction>{Act(kKeyA, MacroAction::kPress, 10)}));
}

// ---- Rows ----

TEST(MacroPageRowsTest, MovesKeepDelaysWithTheirRows) {
  struct Case {
    size_t from;
    MoveTarget target;
    size_t to;
    std::vector<uint32_t> delays;
  };
  // Four rows with delays 0 to 3, so each delay names its row. Each case gives the row moved, the
  // target, the index MoveSelectedRow must return and the delays in their new order. Up on the
  // first row and Down on the last leave the rows as they were and return the same index.
  const std::vector<Case> cases = {
      {2, MoveTarget::kTop, 0, {2, 0, 1, 3}},  {2, MoveTarget::kUp, 1, {0, 2, 1, 3}},
      {2, MoveTarget::kDown, 3, {0, 1, 3, 2}}, {1, MoveTarget::kBottom, 3, {0, 2, 3, 1}},
      {0, MoveTarget::kUp, 0, {0, 1, 2, 3}},   {3, MoveTarget::kDown, 3, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    MacroPageState page;
    page.Load({Named(u"a", 1)});
    page.Select(0);
    for (uint32_t d = 0; d < 4; ++d)
      page.InsertRows({Act(kKeyA, MacroAction::kPress, d)});
    page.SelectRow(c.from);
    EXPECT_EQ(page.MoveSelectedRow(c.target), c.to);
    std::vector<uint32_t> delays;
    for (const MacroAction& row : page.Rows())
      delays.push_back(row.delay_ms);
    EXPECT_EQ(delays, c.delays) << c.from;
  }
}

TEST(MacroPageRowsTest, EditingCells) {
  MacroPageState page;
  page.Load({Named(u"a", 1)});
  page.Select(0);
  page.InsertRows({Act(kKeyA, MacroAction::kPress, 0)});
  // SetRowKey takes an index into the key list, not a key code, so the code is turned into its
  // list index first.
  EXPECT_TRUE(page.SetRowKey(0, KeyCodeToListIndex(0x30)));
  EXPECT_EQ(page.Rows()[0].key, 0x30);
  EXPECT_TRUE(page.SetRowState(0, MacroAction::kRelease));
  // The delay text goes through the same parsing as ParseTypedDelay, so 12345 is stored as 12340.
  EXPECT_EQ(page.SetRowDelay(0, "12345").delay_ms, 12340u);
  EXPECT_EQ(page.Rows()[0].delay_ms, 12340u);
  // A too-long delay is still stored, held at 40000, and the message comes back with it.
  EXPECT_EQ(page.SetRowDelay(0, "50000").message, DelayMessage::kTooLong);
  EXPECT_EQ(page.Rows()[0].delay_ms, 40000u);
  // Row 3 does not exist in a one-row table, so the edit is refused.
  EXPECT_FALSE(page.SetRowKey(3, 0));
  EXPECT_TRUE(page.DeleteSelectedRow());
  EXPECT_TRUE(page.Rows().empty());
}

// ---- Recording ----

struct RecordCase {
  const char* name;
  bool record_delay;
  // Each event is a key code, a phase and a time in milliseconds, fed to RecordKeyEvent in order.
  std::vector<std::tuple<KeyCode, KeyPhase, uint64_t>> events;
  // The rows expected after the events. Each row's delay is the wait until the next recorded row,
  // and the last row's delay is 0.
  std::vector<MacroAction> rows;
};

TEST(MacroPageRecordTest, RecordedRows) {
  constexpr uint16_t kDown = MacroAction::kPress;
  constexpr uint16_t kUp = MacroAction::kRelease;
  // The press at 1000 and release at 1080 give a press row waiting 80, or the fixed 50 with delays
  // off. Repeats, a second press of a held key and a second release are dropped. In the desktop
  // case the press therefore waits 1000, from 1000 to the first release at 2000. A release with no
  // press since recording began is dropped. Waits are cut to tens and held at 40950: 76 gives 70,
  // 634 gives 630 and 58290 gives 40950.
  const std::vector<RecordCase> cases = {
      {"A with real delays",
       true,
       {{kKeyA, KeyPhase::kPress, 1000}, {kKeyA, KeyPhase::kRelease, 1080}},
       {Act(kKeyA, kDown, 80), Act(kKeyA, kUp, 0)}},
      {"A with fixed delays",
       false,
       {{kKeyA, KeyPhase::kPress, 1000}, {kKeyA, KeyPhase::kRelease, 1080}},
       {Act(kKeyA, kDown, 50), Act(kKeyA, kUp, 0)}},
      {"held key: repeats are not recorded",
       true,
       {{kKeyA, KeyPhase::kPress, 1000},
        {kKeyA, KeyPhase::kRepeat, 1500},
        {kKeyA, KeyPhase::kRepeat, 1530},
        {kKeyA, KeyPhase::kRelease, 1600}},
       {Act(kKeyA, kDown, 600), Act(kKeyA, kUp, 0)}},
      {"print screen gets an extra press",
       true,
       {{kPrintScreen, KeyPhase::kRelease, 1000}},
       {Act(kPrintScreen, kDown, 1000), Act(kPrintScreen, kUp, 0)}},
      {"print screen with fixed delays",
       false,
       {{kPrintScreen, KeyPhase::kPress, 1000}, {kPrintScreen, KeyPhase::kRelease, 1100}},
       {Act(kPrintScreen, kDown, 50), Act(kPrintScreen, kDown, 50), Act(kPrintScreen, kDown, 50),
        Act(kPrintScreen, kUp, 0)}},
      {"a super press seen twice is one press",
       true,
       {{kLeftSuper, KeyPhase::kPress, 1000},
        {kLeftSuper, KeyPhase::kPress, 1100},
        {kLeftSuper, KeyPhase::kRelease, 1200}},
       {Act(kLeftSuper, kDown, 200), Act(kLeftSuper, kUp, 0)}},
      {"held key: the desktop's repeated releases and presses are one press and one release",
       true,
       {{kKeyA, KeyPhase::kPress, 1000},
        {kKeyA, KeyPhase::kRepeat, 1500},
        {kKeyA, KeyPhase::kPress, 1501},
        {kKeyA, KeyPhase::kPress, 1530},
        {kKeyA, KeyPhase::kRepeat, 1560},
        {kKeyA, KeyPhase::kRelease, 2000},
        {kKeyA, KeyPhase::kRelease, 2001}},
       {Act(kKeyA, kDown, 1000), Act(kKeyA, kUp, 0)}},
      {"two keys held across each other",
       true,
       {{kKeyA, KeyPhase::kPress, 1000},
        {kLeftSuper, KeyPhase::kPress, 1100},
        {kKeyA, KeyPhase::kPress, 1150},
        {kKeyA, KeyPhase::kRelease, 1200},
        {kLeftSuper, KeyPhase::kPress, 1250},
        {kLeftSuper, KeyPhase::kRelease, 1300}},
       {Act(kKeyA, kDown, 100), Act(kLeftSuper, kDown, 100), Act(kKeyA, kUp, 100),
        Act(kLeftSuper, kUp, 0)}},
      {"a release of a key pressed before recording is not recorded",
       true,
       {{kKeyA, KeyPhase::kRelease, 1000}, {kKeyA, KeyPhase::kPress, 1100}},
       {Act(kKeyA, kDown, 0)}},
      {"recorded delays are shown as the keyboard keeps them",
       true,
       {{kKeyA, KeyPhase::kPress, 1000},
        {kKeyA, KeyPhase::kRelease, 1076},
        {kKeyA, KeyPhase::kPress, 1710},
        {kKeyA, KeyPhase::kRelease, 60000}},
       {Act(kKeyA, kDown, 70), Act(kKeyA, kUp, 630), Act(kKeyA, kDown, 40950), Act(kKeyA, kUp, 0)}},
      {"unknown and media keys are not recorded",
       true,
       {{kNoKey, KeyPhase::kPress, 1000}, {MediaKeyList()[0].key_code, KeyPhase::kPress, 1010}},
       {}},
  };
  for (const RecordCase& c : cases) {
    MacroPageState page;
    page.Load({Named(u"a", 1)});
    page.Select(0);
    page.SetRecordDelay(c.record_delay);
    // Recording starts at time 0 and must be accepted in every case.
    ASSERT_TRUE(page.StartRecording(0));
    for (const auto& [code, phase, time] : c.events)
      page.RecordKeyEvent(code, phase, time);
    EXPECT_EQ(page.Rows(), c.rows) << c.name;
  }
}

TEST(MacroPageRecordTest, VerdictsAndInsertionAfterTheSelectedRow) {
  MacroPageState page;
  page.Load({Named(u"a", 1)});
  page.Select(0);
  EXPECT_EQ(page.RecordKeyEvent(kKeyA, KeyPhase::kPress, 5), RecordVerdict::kPass)
      << "nothing happens while not recording";
  page.InsertRows({Act(0x30, MacroAction::kPress, 300), Act(0x30, MacroAction::kRelease, 0)});
  page.SelectRow(0);
  page.SetRecordDelay(true);
  // Recording starts at 100 with row 0 selected, so new rows go in after row 0.
  page.StartRecording(100);
  // The press at 120 sets row 0's delay to 20 (120 - 100), and the new row takes row 0's old 300.
  EXPECT_EQ(page.RecordKeyEvent(kKeyA, KeyPhase::kPress, 120), RecordVerdict::kRecorded);
  // A repeat of the held key is swallowed: no row is added and the event is not passed on.
  EXPECT_EQ(page.RecordKeyEvent(kKeyA, KeyPhase::kRepeat, 130), RecordVerdict::kSwallow);
  // An unknown key is passed on without being recorded.
  EXPECT_EQ(page.RecordKeyEvent(kNoKey, KeyPhase::kPress, 140), RecordVerdict::kPass);
  // The predecessor waits for the new event; the new row takes over its wait.
  EXPECT_EQ(page.Rows(), (std::vector<MacroAction>{Act(0x30, MacroAction::kPress, 20),
                                                   Act(kKeyA, MacroAction::kPress, 300),
                                                   Act(0x30, MacroAction::kRelease, 0)}));
  // The selection moves to the inserted row, so the next event goes in after it.
  EXPECT_EQ(page.SelectedRow(), 1u);
}

TEST(MacroPageRecordTest, RowLimitDropsEvents) {
  MacroPageState page;
  page.Load({Named(u"a", 1)});
  page.Select(0);
  // The table already holds kMaxMacroActions rows.
  page.InsertRows(std::vector<MacroAction>(kMaxMacroActions, Act(kKeyA, MacroAction::kPress, 0)));
  page.StartRecording(0);
  // The event is still reported as recorded, but no row is added past the limit.
  EXPECT_EQ(page.RecordKeyEvent(kKeyA, KeyPhase::kPress, 10), RecordVerdict::kRecorded);
  EXPECT_EQ(page.Rows().size(), kMaxMacroActions);
}

// ---- Typing text ----

TEST(MacroPageTypeTextTest, PressesAndReleasesOnAUsLayout) {
  constexpr uint16_t kDown = MacroAction::kPress;
  constexpr uint16_t kUp = MacroAction::kRelease;
  constexpr KeyCode kShift = 0x2A;
  // Each character becomes a press and a release with the given delay; the uppercase A and the !
  // are each wrapped in a press and release of kShift.
  TypedText typed = TypeTextActions(u"a A!", 20);
  EXPECT_TRUE(typed.untypeable.empty());
  EXPECT_EQ(typed.actions, (std::vector<MacroAction>{
                               Act(kKeyA, kDown, 20), Act(kKeyA, kUp, 20), Act(0x39, kDown, 20),
                               Act(0x39, kUp, 20), Act(kShift, kDown, 20), Act(kKeyA, kDown, 20),
                               Act(kKeyA, kUp, 20), Act(kShift, kUp, 20), Act(kShift, kDown, 20),
                               Act(0x02, kDown, 20), Act(0x02, kUp, 20), Act(kShift, kUp, 20)}));
  // Every listed key has a name of its own in the key table.
  for (char16_t c : std::u16string_view(u"`~1!2@0)-_=+qQpP[{]}\\|;:'\"zZ,<.>/? "))
    for (const MacroAction& action : TypeTextActions(std::u16string(1, c), 0).actions)
      EXPECT_NE(KeyCodeToListIndex(action.key), kNoListIndex) << static_cast<int>(c);

  // The é and the tab cannot be typed on this layout. When any character cannot be typed, no
  // actions are returned. untypeable lists each such character once, in order of first appearance,
  // so é appears only once.
  typed = TypeTextActions(u"a\u00e9b\u00e9\t", 10);
  EXPECT_TRUE(typed.actions.empty());
  EXPECT_EQ(typed.untypeable, u"\u00e9\t");
  // A delay above the limit is held at 40000.
  EXPECT_EQ(TypeTextActions(u"a", 99999).actions[0].delay_ms, 40000u);
}

// ---- The meter ----

TEST(MacroPageMeterTest, UsesTheEncodedSize) {
  Macro macro = Named(u"abc", 1);
  std::vector<MacroAction> actions(100, Act(kKeyA, MacroAction::kPress, 10));
  macro.SetActions(actions);
  const MacroList macros = {macro};
  // The encoded sizes of the same list with and without names are the reference values for the
  // meter.
  const size_t with_names = EncodeMacroArea(macros, true)->size();
  const size_t without_names = EncodeMacroArea(macros, false)->size();

  // With room for everything, the meter counts the size with names.
  MacroMeter meter = MeasureMacros(macros, 4096);
  EXPECT_EQ(meter.used_bytes, with_names);
  EXPECT_TRUE(meter.fits);
  EXPECT_FALSE(meter.names_dropped);

  // When only the nameless size fits, the meter reports that size and that names were dropped.
  meter = MeasureMacros(macros, without_names);
  EXPECT_EQ(meter.used_bytes, without_names);
  EXPECT_TRUE(meter.fits);
  EXPECT_TRUE(meter.names_dropped);

  // One byte less fits neither way, and count still reports the one macro.
  meter = MeasureMacros(macros, without_names - 1);
  EXPECT_FALSE(meter.fits);
  EXPECT_EQ(meter.count, 1u);
}

TEST(MacroPageMeterTest, PercentOfTheCapacity) {
  struct Case {
    size_t used;
    size_t capacity;
    std::optional<int> percent;
  };
  // The percent is rounded up: 1 of 4096 gives 1, 4095 gives 100 and 4097 gives 101, while 2048
  // gives exactly 50. A zero capacity gives no percent, and a huge ratio is held at 1000.
  const Case cases[] = {
      {0, 4096, 0},
      {1, 4096, 1},
      {2048, 4096, 50},
      {4095, 4096, 100},
      {4096, 4096, 100},
      {4097, 4096, 101},
      {100, 0, std::nullopt},
      // Never past 1000 %, whatever the sizes.
      {size_t{1} << 40, 1, 1000},
  };
  for (const Case& c : cases) {
    MacroMeter meter;
    meter.used_bytes = c.used;
    meter.capacity = c.capacity;
    EXPECT_EQ(MeterPercent(meter), c.percent) << c.used << " of " << c.capacity;
  }
}

}  // namespace
}  // namespace kelvoran::model
