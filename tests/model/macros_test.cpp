// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/macros.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/byte_order.h"
#include "model/key_buttons.h"

namespace kelvoran::model {
namespace {

using Bytes = std::vector<uint8_t>;

// The prefix handed to DecodeMacroArea to name macros that have no name in the area.
constexpr std::string_view kPrefix = "Macro ";

// The name the decoder should give the macro at a zero-based position; position 2 gives "Macro 3".
std::u16string DefaultName(size_t position) {
  std::string digits = std::to_string(position + 1);
  return u"Macro " + std::u16string(digits.begin(), digits.end());
}

// Builds a macro for encoding; SetActions must accept every list given here.
Macro MakeMacro(std::u16string_view name, std::vector<MacroAction> actions, uint8_t cycles = 1,
                uint16_t id = 1) {
  Macro macro;
  macro.SetName(name);
  macro.SetCycleCount(cycles);
  macro.SetId(id);
  EXPECT_TRUE(macro.SetActions(actions));
  return macro;
}

// The field order of MacroAction here is delay, key, state.
MacroAction Press(KeyCode key, uint32_t delay_ms = 0) {
  return {delay_ms, key, MacroAction::kPress};
}
MacroAction Release(KeyCode key, uint32_t delay_ms = 0) {
  return {delay_ms, key, MacroAction::kRelease};
}

// The four bytes of the only action of a one-macro area without names.
Bytes ActionWord(const MacroAction& action) {
  std::optional<MacroArea> area = EncodeMacroArea({MakeMacro(u"m", {action})}, false);
  EXPECT_TRUE(area.has_value());
  // Skips the header, the one two-byte offset in the table and the four-byte entry head to reach
  // the first action.
  constexpr size_t kFirstAction = kMacroAreaHeaderSize + 2 + 4;
  return Bytes(area->begin() + kFirstAction, area->begin() + kFirstAction + 4);
}

TEST(MacroRecordTest, FieldsLieAtTheirFileOffsets) {
  Macro macro = MakeMacro(u"Ab", {Press(kKeyLeftCtrl, 100)}, 3, 7);
  macro.SetPlayMode(2);
  // Bytes exposes the whole fixed-size record.
  std::span<const uint8_t> bytes = macro.Bytes();
  ASSERT_EQ(bytes.size(), kMacroSize);
  // The name lies at offset 0 as little-endian 16-bit units and ends with a zero unit.
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 6), (Bytes{'A', 0, 'b', 0, 0, 0}));
  // The cycle count 3 is a single byte at 500, and 501 reads 0.
  EXPECT_EQ(bytes[500], 3);
  EXPECT_EQ(bytes[501], 0);
  // The word at 502 stays 0, play mode 2 sits at 504, id 7 at 506 and the action count 1 at 508.
  EXPECT_EQ(LoadLe16(bytes, 502), 0);
  EXPECT_EQ(LoadLe16(bytes, 504), 2);
  EXPECT_EQ(LoadLe16(bytes, 506), 7);
  EXPECT_EQ(LoadLe16(bytes, 508), 1);
  // Actions start at 512. The first one keeps its 100 ms delay as four little-endian bytes,
  // followed by four bytes for key and state.
  EXPECT_EQ(Bytes(bytes.begin() + 512, bytes.begin() + 520), (Bytes{100, 0, 0, 0, 29, 0, 0, 0}));
  EXPECT_EQ(Macro().CycleCount(), 1);  // a new macro plays once
}

TEST(MacroRecordTest, BytesFromAFileAreKeptExactly) {
  Bytes file(kMacroSize);
  // A fixed seed makes the random record the same on every run.
  std::mt19937 random(7);
  for (uint8_t& b : file)
    b = static_cast<uint8_t>(random());
  std::optional<Macro> macro = Macro::FromBytes(file);
  ASSERT_TRUE(macro.has_value());
  // FromBytes must keep every byte as read.
  EXPECT_TRUE(std::equal(file.begin(), file.end(), macro->Bytes().begin()));
  // Counts read from such bytes are bounded before use.
  EXPECT_LE(macro->ActionCount(), kMaxMacroActions);
  EXPECT_LE(macro->Name().size(), kMaxMacroNameUnits);

  // Only a buffer of exactly kMacroSize bytes is accepted; one byte short or one byte long gives
  // no macro.
  EXPECT_FALSE(Macro::FromBytes(Bytes(kMacroSize - 1)).has_value());
  EXPECT_FALSE(Macro::FromBytes(Bytes(kMacroSize + 1)).has_value());
}

TEST(MacroRecordTest, ActionCountAndNameAreBounded) {
  Bytes file(kMacroSize, 0);
  // Writes an action count of 5000, and then 250 name units with no terminator.
  StoreLe16(file, 508, 5000);
  for (size_t i = 0; i < 250; ++i)
    StoreLe16(file, 2 * i, u'x');  // no terminator
  Macro macro = *Macro::FromBytes(file);
  // Both the count and the action list read back as kMaxMacroActions, and the name is cut to the
  // name limit.
  EXPECT_EQ(macro.ActionCount(), kMaxMacroActions);
  EXPECT_EQ(macro.Actions().size(), kMaxMacroActions);
  EXPECT_EQ(macro.Name(), std::u16string(kMaxMacroNameUnits, u'x'));
  // Asking for the action at index kMaxMacroActions gives a default action.
  EXPECT_EQ(macro.Action(kMaxMacroActions), MacroAction{});

  // A list one longer than the limit is refused with false.
  EXPECT_FALSE(macro.SetActions(std::vector<MacroAction>(kMaxMacroActions + 1)));
  EXPECT_EQ(macro.ActionCount(), kMaxMacroActions);  // unchanged
}

// Copies share their bytes until one changes: every setter on one copy
// leaves the other, and a macro moved from, as it was.
TEST(MacroRecordTest, ChangingACopyLeavesTheOriginal) {
  struct Case {
    const char* name;
    std::function<void(Macro&)> change;
  };
  const std::vector<Case> cases = {
      {"name", [](Macro& m) { m.SetName(u"other"); }},
      {"cycle count", [](Macro& m) { m.SetCycleCount(7); }},
      {"new flag", [](Macro& m) { m.SetNewFlag(1); }},
      {"play mode", [](Macro& m) { m.SetPlayMode(2); }},
      {"id", [](Macro& m) { m.SetId(42); }},
      {"actions",
       [](Macro& m) {
         m.SetActions(std::vector<MacroAction>{{30, 0x05, 1}});
       }},
  };
  Macro original;
  original.SetName(u"first");
  original.SetId(3);
  original.SetActions(std::vector<MacroAction>{{10, 0x04, 0}, {20, 0x04, 1}});
  const Bytes bytes(original.Bytes().begin(), original.Bytes().end());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the same original.
    Macro copy = original;
    EXPECT_EQ(copy, original);
    c.change(copy);
    EXPECT_NE(copy, original);
    // The original's bytes must still match the snapshot taken before any change.
    EXPECT_EQ(Bytes(original.Bytes().begin(), original.Bytes().end()), bytes);
    // Moving the changed copy keeps its difference from the original.
    Macro moved = std::move(copy);
    EXPECT_NE(moved, original);
    // A moved-from macro still has its bytes.
    EXPECT_EQ(copy, moved);  // NOLINT(bugprone-use-after-move)
  }
}

TEST(MacroRecordTest, LongNamesAreCutWithoutSplittingASurrogatePair) {
  Macro macro;
  // 300 units are cut to the name limit.
  macro.SetName(std::u16string(300, u'a'));
  EXPECT_EQ(macro.Name().size(), kMaxMacroNameUnits);
  std::u16string name(kMaxMacroNameUnits - 1, u'a');
  name += u"\U0001F600";  // a pair at units 248 and 249
  macro.SetName(name);
  // Cutting at the limit would keep only half of the pair, so the whole pair is dropped and only
  // the 'a's remain.
  EXPECT_EQ(macro.Name(), std::u16string(kMaxMacroNameUnits - 1, u'a'));
  macro.SetName(u"short");
  EXPECT_EQ(macro.Name(), u"short");  // the longer old name is gone
}

struct ActionCase {
  const char* name;
  MacroAction action;
  Bytes word;
};

class ActionWordTest : public testing::TestWithParam<ActionCase> {};

TEST_P(ActionWordTest, EncodesDelayKindStateAndCode) {
  // Each case encodes one action into a one-macro area without names and compares its four bytes.
  EXPECT_EQ(ActionWord(GetParam().action), GetParam().word);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Actions, ActionWordTest, testing::Values(
    ActionCase{"LeftCtrlPress", Press(kKeyLeftCtrl, 100), {0x0A, 0xA0, 0x01, 0x01}},
    ActionCase{"LeftCtrlRelease", Release(kKeyLeftCtrl, 0), {0x00, 0x20, 0x01, 0x01}},
    ActionCase{"RightWinRelease", Release(kKeyRightWin, 0), {0x00, 0x20, 0x01, 0x80}},
    ActionCase{"DelayRoundsDown", Press(30, 55), {0x05, 0xA0, 0x02, 0x04}},
    ActionCase{"LongestTypedDelay", Press(30, 40000), {0xA0, 0xAF, 0x02, 0x04}},
    ActionCase{"LongestDeviceDelay", Press(30, 40950), {0xFF, 0xAF, 0x02, 0x04}},
    ActionCase{"LongerDelaysClamp", Press(30, 50000), {0xFF, 0xAF, 0x02, 0x04}},
    ActionCase{"HugeDelayClamps", Press(30, 0xFFFFFFFF), {0xFF, 0xAF, 0x02, 0x04}},
    ActionCase{"MouseLeft", Press(kKeyMouseLeft), {0x00, 0x90, 0x01, 0x01}},
    ActionCase{"MouseMiddle", Release(kKeyMouseMiddle), {0x00, 0x10, 0x01, 0x04}},
    ActionCase{"WheelDown", Press(kKeyWheelDown), {0x00, 0x90, 0x05, 0xFF}},
    ActionCase{"Mute", Press(0x120), {0x00, 0xB0, 0xE2, 0x00}},
    ActionCase{"MediaPlayer", Press(0x16D), {0x00, 0xB0, 0x83, 0x01}},
    ActionCase{"Power", Press(0x15E), {0x00, 0xC0, 0x81, 0x00}},
    ActionCase{"SysReqHasNoUsage", Press(kKeySysReq), {0x00, 0x80, 0x00, 0x00}},
    ActionCase{"ZoomHasNoUsage", Press(372), {0x00, 0x80, 0x00, 0x00}},
    ActionCase{"OddStateIsAPress", MacroAction{0, 30, 7}, {0x00, 0xA0, 0x02, 0x04}}),
    [](const testing::TestParamInfo<ActionCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(MacroAreaTest, EmptyListIsTheHeaderAlone) {
  // An empty list encodes as the 16-byte header alone, here with names requested.
  std::optional<MacroArea> area = EncodeMacroArea({}, true);
  ASSERT_TRUE(area.has_value());
  // The magic bytes 0xAA 0x55, the total size 16 at offset 2, the count 0 at 4 and the names flag
  // 1 at 6, then zeros.
  EXPECT_EQ(*area, (Bytes{0xAA, 0x55, 16, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A capacity of exactly 16 fits the header; 15 does not.
  EXPECT_EQ(PlanMacroArea({}, 16), MacroAreaPlan::kWithNames);
  EXPECT_EQ(PlanMacroArea({}, 15), MacroAreaPlan::kTooLong);
  EXPECT_EQ(PlanMacroArea({}, 0), MacroAreaPlan::kTooLong);  // capacity not read yet
}

TEST(MacroAreaTest, OneCharacterNameTakesSixBytesWithNamesAndFourWithout) {
  // One macro named "X", with no actions and a cycle count of 2.
  MacroList list = {MakeMacro(u"X", {}, 2)};
  MacroAreaSizeChoice sizes = MacroAreaSizes(list);
  // The header is 16 bytes, the table has one two-byte offset, then comes a four-byte entry head.
  // Only when names are kept does the one 16-bit name unit add 2 bytes, giving 24 against 22.
  EXPECT_EQ(sizes.with_names, 16u + 2 + 6);
  EXPECT_EQ(sizes.without_names, 16u + 2 + 4);

  MacroArea with = *EncodeMacroArea(list, true);
  // Offset 18 points just past the table. The entry head is action count 0, cycle count 2 and name
  // length 1, followed by the 'X'.
  EXPECT_EQ(Bytes(with.begin() + 16, with.end()), (Bytes{18, 0, 0, 0, 2, 1, 'X', 0}));
  EXPECT_EQ(LoadLe16(with, 2), 24);
  EXPECT_EQ(LoadLe16(with, 6), 1);

  MacroArea without = *EncodeMacroArea(list, false);
  // Without names, the name length is written as 0 and the name is left out.
  EXPECT_EQ(Bytes(without.begin() + 16, without.end()), (Bytes{18, 0, 0, 0, 2, 0}));
  EXPECT_EQ(LoadLe16(without, 2), 22);
  EXPECT_EQ(LoadLe16(without, 6), 0);
}

TEST(MacroAreaTest, EntriesFollowTheOffsetTableWithoutGaps) {
  // Three macros: two actions with a two-unit name, one action with a one-unit name, and one with
  // nothing at all.
  MacroList list = {MakeMacro(u"ab", {Press(30), Release(30)}), MakeMacro(u"c", {Press(48)}),
                    MakeMacro(u"", {})};
  MacroArea area = *EncodeMacroArea(list, true);
  EXPECT_EQ(LoadLe16(area, 4), 3);
  // Entries start after the header and a table of three 16-bit offsets: 16 + 6 = 22.
  const size_t first = 16 + 2 * 3;
  EXPECT_EQ(LoadLe16(area, 16), first);
  // Entry 0 takes 4 for its head, 8 for two actions and 4 for "ab", so entry 1 starts at 38.
  EXPECT_EQ(LoadLe16(area, 18), first + 4 + 8 + 4);
  // Entry 1 takes 4 + 4 + 2 = 10, so entry 2 starts at 48; it is a 4-byte head alone, which gives
  // 52 in all.
  EXPECT_EQ(LoadLe16(area, 20), first + 4 + 8 + 4 + 4 + 4 + 2);
  EXPECT_EQ(area.size(), first + 16 + 10 + 4);
  EXPECT_EQ(area.size(), MacroAreaSizes(list).with_names);
}

struct PlanCase {
  const char* name;
  int capacity_delta;
  bool relative_to_names;
  MacroAreaPlan expected;
};

class PlanMacroAreaTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanMacroAreaTest, CapacityBoundaries) {
  MacroList list = {MakeMacro(u"Hello", {Press(30), Release(30)}), MakeMacro(u"W", {})};
  MacroAreaSizeChoice sizes = MacroAreaSizes(list);
  // The capacity is set relative to one of the two sizes, so each case hits a boundary exactly.
  size_t base = GetParam().relative_to_names ? sizes.with_names : sizes.without_names;
  size_t capacity = base + GetParam().capacity_delta;
  // The plan takes names when the named size fits, falls back to no names when only the nameless
  // size fits, and reports kTooLong otherwise.
  EXPECT_EQ(PlanMacroArea(list, capacity), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Boundaries, PlanMacroAreaTest, testing::Values(
    PlanCase{"NamesFitExactly", 0, true, MacroAreaPlan::kWithNames},
    PlanCase{"NamesOneByteTooLong", -1, true, MacroAreaPlan::kWithoutNames},
    PlanCase{"WithoutNamesFitsExactly", 0, false, MacroAreaPlan::kWithoutNames},
    PlanCase{"WithoutNamesOneByteTooLong", -1, false, MacroAreaPlan::kTooLong}),
    [](const testing::TestParamInfo<PlanCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(MacroAreaTest, ListsBeyondTheLimitsAreRefused) {
  MacroList too_many(kMaxMacros + 1);
  // One macro too many is refused whatever the capacity.
  EXPECT_EQ(PlanMacroArea(too_many, 1 << 20), MacroAreaPlan::kTooLong);
  EXPECT_FALSE(EncodeMacroArea(too_many, false).has_value());

  // Sizes and offsets are 16-bit: 17 full macros do not fit.
  MacroList huge(17, MakeMacro(u"big", std::vector<MacroAction>(kMaxMacroActions, Press(30))));
  EXPECT_GT(MacroAreaSizes(huge).without_names, kMaxMacroAreaSize);
  EXPECT_FALSE(EncodeMacroArea(huge, false).has_value());
}

TEST(MacroAreaTest, DecodeRenumbersIdsAndNamesUnnamedMacros) {
  // Ids 42 and 9 and names are given, but the area is encoded without names.
  MacroList list = {MakeMacro(u"first", {Press(30, 55), Release(30, 40950)}, 5, 42),
                    MakeMacro(u"second", {Press(kKeyWheelUp)}, 255, 9)};
  MacroArea area = *EncodeMacroArea(list, false);
  // Decoding assigns ids by position starting at 1 and default names built from the prefix.
  DecodedMacroArea decoded = DecodeMacroArea(area, kPrefix);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded.macros.size(), 2u);
  EXPECT_EQ(decoded.macros[0].Name(), u"Macro 1");
  EXPECT_EQ(decoded.macros[1].Name(), u"Macro 2");
  EXPECT_EQ(decoded.macros[0].Id(), 1);
  EXPECT_EQ(decoded.macros[1].Id(), 2);
  EXPECT_EQ(decoded.macros[0].CycleCount(), 5);
  EXPECT_EQ(decoded.macros[1].CycleCount(), 255);
  // The 55 ms delay comes back as 50 because the area keeps delays in tens of milliseconds, while
  // 40950 is kept as is.
  EXPECT_EQ(decoded.macros[0].Actions(),
            (std::vector<MacroAction>{Press(30, 50), Release(30, 40950)}));
  // The new flag and play mode are not carried in the area, so both come back as 0.
  EXPECT_EQ(decoded.macros[0].NewFlag(), 0);
  EXPECT_EQ(decoded.macros[0].PlayMode(), 0);
}

TEST(MacroAreaTest, DecodeReadsNamesAndIgnoresBytesBeyondTheTotalSize) {
  // A name with non-ASCII characters, kept as 16-bit units in the area.
  MacroArea area = *EncodeMacroArea({MakeMacro(u"Grüße", {Press(0x120)})}, true);
  area.resize(area.size() + 40, 0xCC);  // a read of whole 56-byte pieces
  // Decoding stops at the total size from the header, so the 40 padding bytes have no effect.
  DecodedMacroArea decoded = DecodeMacroArea(area, kPrefix);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.macros[0].Name(), u"Grüße");
  EXPECT_EQ(decoded.macros[0].Actions(), (std::vector<MacroAction>{Press(0x120)}));
}

TEST(MacroAreaTest, NamesAreCutToTheRecordAndEndAtANul) {
  // One macro, no actions, a 255-unit name.
  Bytes area = {0xAA, 0x55, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0, 1, 255};
  // Appends 255 units of 'n' to match the name length byte at offset 21.
  for (int i = 0; i < 255; ++i) {
    area.push_back('n');
    area.push_back(0);
  }
  // The total size is set to the real length, so the only thing out of bounds is the name's length
  // against the record.
  StoreLe16(area, 2, static_cast<uint16_t>(area.size()));
  DecodedMacroArea decoded = DecodeMacroArea(area, kPrefix);
  ASSERT_TRUE(decoded.ok());
  // The name is read up to the record's limit and the rest is dropped.
  EXPECT_EQ(decoded.macros[0].Name(), std::u16string(kMaxMacroNameUnits, u'n'));

  area[22] = 0;  // the name now starts with a NUL
  area[23] = 0;
  decoded = DecodeMacroArea(area, kPrefix);
  ASSERT_TRUE(decoded.ok());
  // An empty name gets the default name, as an unnamed area would.
  EXPECT_EQ(decoded.macros[0].Name(), u"Macro 1");
}

TEST(MacroAreaTest, ActionCodesOutsideTheActionKindsReadAsNoKey) {
  // One macro, one action: a press of G key 1, (6, 0xA2, 1), after 20 ms.
  Bytes area = {0xAA, 0x55, 26, 0,  1, 0, 0, 0, 0, 0, 0,    0,    0,
                0,    0,    0,  18, 0, 1, 0, 1, 0, 2, 0xE0, 0xA2, 1};
  DecodedMacroArea decoded = DecodeMacroArea(area, kPrefix);
  ASSERT_TRUE(decoded.ok());
  // The delay and the press state come through, but the action's code lies outside the kinds the
  // decoder maps, so the key reads as kNoKey.
  EXPECT_EQ(decoded.macros[0].Actions(), (std::vector<MacroAction>{Press(kNoKey, 20)}));
}

// A valid area of two macros, changed per case.
//   header 0..15, table 16..19, entry 0 at 20 (2 actions, name "ab"),
//   entry 1 at 36 (1 action, name "c"), total 46.
Bytes SaneArea() {
  MacroList list = {MakeMacro(u"ab", {Press(30), Release(30)}), MakeMacro(u"c", {Press(48)})};
  return *EncodeMacroArea(list, true);
}

struct MalformedCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  MacroAreaError error;
  size_t entry;
};

class MalformedMacroAreaTest : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedMacroAreaTest, IsRejectedAsAWhole) {
  Bytes area = SaneArea();
  // The layout described above must hold before any damage is done.
  ASSERT_EQ(area.size(), 46u);
  // In this area, entry 1's action count is at 36 and its name length at 39. A count of 3 there
  // ends the actions at 36 + 4 + 12 = 52, past 46. A total of 40 leaves its single action, which
  // ends at 44, outside. A name length of 2 needs 48 bytes. A count of 101 is over the macro
  // limit, while 100 passes but needs a 216-byte table.
  GetParam().damage(area);
  DecodedMacroArea decoded = DecodeMacroArea(area, kPrefix);
  // Any error leaves the result with no macros, and entry names the macro where an entry error was
  // found.
  EXPECT_EQ(decoded.error, GetParam().error) << DescribeMacroAreaError(decoded.error);
  EXPECT_EQ(decoded.entry, GetParam().entry);
  EXPECT_FALSE(decoded.ok());
  EXPECT_TRUE(decoded.macros.empty());
}

void Set16(Bytes& area, size_t offset, uint16_t value) {
  StoreLe16(area, offset, value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Damage, MalformedMacroAreaTest, testing::Values(
    MalformedCase{"Empty", [](Bytes& a) { a.clear(); }, MacroAreaError::kTruncated, 0},
    MalformedCase{"NoMagic", [](Bytes& a) { a[0] = 0xFF; a[1] = 0xFF; },
                  MacroAreaError::kNoMagic, 0},
    MalformedCase{"HeaderCut", [](Bytes& a) { a.resize(10); }, MacroAreaError::kTruncated, 0},
    MalformedCase{"TotalBelowHeader", [](Bytes& a) { Set16(a, 2, 15); },
                  MacroAreaError::kBadTotalSize, 0},
    MalformedCase{"TotalBeyondData", [](Bytes& a) { Set16(a, 2, 47); },
                  MacroAreaError::kTruncated, 0},
    MalformedCase{"DataCut", [](Bytes& a) { a.resize(45); }, MacroAreaError::kTruncated, 0},
    MalformedCase{"TooManyMacros", [](Bytes& a) { Set16(a, 4, 101); },
                  MacroAreaError::kTooManyMacros, 0},
    MalformedCase{"TableBeyondTotal", [](Bytes& a) { Set16(a, 4, 100); },
                  MacroAreaError::kBadOffset, 0},
    MalformedCase{"OffsetBeyondTotal", [](Bytes& a) { Set16(a, 18, 0xFFFF); },
                  MacroAreaError::kBadOffset, 1},
    MalformedCase{"OffsetIntoHeader", [](Bytes& a) { Set16(a, 16, 4); },
                  MacroAreaError::kBadOffset, 0},
    MalformedCase{"EntryHeaderCut", [](Bytes& a) { Set16(a, 18, 44); },
                  MacroAreaError::kBadOffset, 1},
    MalformedCase{"TooManyActions", [](Bytes& a) { Set16(a, 36, 4001); },
                  MacroAreaError::kTooManyActions, 1},
    MalformedCase{"ActionsPastTotal", [](Bytes& a) { Set16(a, 36, 3); },
                  MacroAreaError::kActionsOutside, 1},
    MalformedCase{"ActionsPastShrunkTotal", [](Bytes& a) { Set16(a, 2, 40); },
                  MacroAreaError::kActionsOutside, 1},
    MalformedCase{"NamePastTotal", [](Bytes& a) { a[39] = 2; },
                  MacroAreaError::kNameOutside, 1}),
    [](const testing::TestParamInfo<MalformedCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(MacroAreaTest, HeaderParsing) {
  Bytes area = SaneArea();
  // The header read from the sane area holds total 46, two macros and names flag 1.
  std::optional<MacroAreaHeader> header = ParseMacroAreaHeader(area);
  ASSERT_TRUE(header.has_value());
  EXPECT_EQ(header->total_size, 46);
  EXPECT_EQ(header->count, 2);
  EXPECT_EQ(header->names_flag, 1);
  // 15 bytes are shorter than the header, and a broken magic byte is refused too.
  EXPECT_FALSE(ParseMacroAreaHeader(std::span(area).first(15)).has_value());
  area[1] = 0;
  EXPECT_FALSE(ParseMacroAreaHeader(area).has_value());
}

Bytes ReadDataFile(const std::string& name) {
  // Files come from the test data directory set at build time; a missing file fails the check and
  // yields empty bytes.
  std::ifstream file(std::string(KELVORAN_TEST_DATA_DIR) + "/fuzz/macro_area/" + name,
                     std::ios::binary);
  EXPECT_TRUE(file.good()) << name;
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Areas written by an independent script: decoding and re-encoding must give
// back the same bytes.
TEST(MacroAreaGoldenTest, CapturedAreasDecodeAndReencodeExactly) {
  Bytes named = ReadDataFile("named.bin");
  DecodedMacroArea decoded = DecodeMacroArea(named, kPrefix);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded.macros.size(), 2u);
  EXPECT_EQ(decoded.macros[0].Name(), u"Copy");
  EXPECT_EQ(decoded.macros[1].Name(), u"Grüße");
  EXPECT_EQ(decoded.macros[1].CycleCount(), 255);
  EXPECT_EQ(decoded.macros[1].Actions(),
            (std::vector<MacroAction>{Press(30, 50), Release(30, 50), Press(kKeyWheelDown),
                                      Press(0x120, 10), Release(0x120, 10), Press(0x15E, 40950)}));
  // Re-encoding with names must give back the file byte for byte.
  EXPECT_EQ(EncodeMacroArea(decoded.macros, true), named);

  Bytes unnamed = ReadDataFile("unnamed.bin");
  decoded = DecodeMacroArea(unnamed, kPrefix);
  ASSERT_TRUE(decoded.ok());
  ASSERT_EQ(decoded.macros.size(), 3u);
  EXPECT_EQ(decoded.macros[2].Name(), u"Macro 3");
  // The unnamed file's third macro got the default "Macro 3", and re-encoding without names must
  // match the file.
  EXPECT_EQ(EncodeMacroArea(decoded.macros, false), unnamed);

  // A cut file is reported as truncated.
  EXPECT_EQ(DecodeMacroArea(ReadDataFile("truncated.bin"), kPrefix).error,
            MacroAreaError::kTruncated);
}

// Keys an action can hold that come back as themselves.
std::vector<KeyCode> RecordableKeys() {
  // Mouse buttons, the wheel and a few listed codes, followed by every ordinary key button and
  // every media key.
  std::vector<KeyCode> keys = {kKeyMouseLeft, kKeyMouseRight, kKeyMouseMiddle, kKeyWheelUp,
                               kKeyWheelDown, 0x15E,          0x15F,           0x163};
  for (const KeyButton& button : OrdinaryKeyButtons())
    keys.push_back(button.key_code);
  for (const MediaKey& media : MediaKeyList())
    keys.push_back(media.key_code);
  return keys;
}

MacroList RandomList(std::mt19937& random, const std::vector<KeyCode>& keys) {
  // Up to 11 macros, possibly none.
  MacroList list(random() % 12);
  for (Macro& macro : list) {
    // Names are 1 to 40 units long, each unit from 1 to 0xD7FF, so no unit is zero or part of a
    // surrogate pair and names survive the round trip unchanged.
    std::u16string name(1 + random() % 40, u'?');
    for (char16_t& unit : name)
      unit = static_cast<char16_t>(1 + random() % 0xD7FF);
    macro.SetName(name);
    // Cycle counts from 1 to 255.
    macro.SetCycleCount(static_cast<uint8_t>(1 + random() % 255));
    // At most 59 actions per macro.
    std::vector<MacroAction> actions(random() % 60);
    for (MacroAction& action : actions) {
      // Delays are multiples of 10 up to 40950, the steps the area keeps, and the state is 0 or 1.
      action = {static_cast<uint32_t>(10 * (random() % 4096)), keys[random() % keys.size()],
                static_cast<uint16_t>(random() % 2)};
    }
    macro.SetActions(actions);
  }
  return list;
}

TEST(MacroAreaRoundTripTest, RandomListsDecodeToWhatWasEncoded) {
  std::mt19937 random(31337);
  const std::vector<KeyCode> keys = RecordableKeys();
  for (int round = 0; round < 100; ++round) {
    MacroList list = RandomList(random, keys);
    for (bool with_names : {true, false}) {
      // Both encodings must succeed and match the sizes MacroAreaSizes predicts.
      std::optional<MacroArea> area = EncodeMacroArea(list, with_names);
      ASSERT_TRUE(area.has_value());
      MacroAreaSizeChoice sizes = MacroAreaSizes(list);
      EXPECT_EQ(area->size(), with_names ? sizes.with_names : sizes.without_names);
      DecodedMacroArea decoded = DecodeMacroArea(*area, kPrefix);
      ASSERT_TRUE(decoded.ok()) << DescribeMacroAreaError(decoded.error);
      ASSERT_EQ(decoded.macros.size(), list.size());
      for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "round " << round << " macro " << i);
        const Macro& got = decoded.macros[i];
        // Ids are renumbered by position from 1, whatever the list held.
        EXPECT_EQ(got.Id(), i + 1);
        EXPECT_EQ(got.CycleCount(), list[i].CycleCount());
        EXPECT_EQ(got.Actions(), list[i].Actions());
        if (with_names) {
          EXPECT_EQ(got.Name(), list[i].Name());
        } else {
          // Without names, each macro gets the default name for its position.
          EXPECT_EQ(got.Name(), DefaultName(i));
        }
      }
    }
  }
}

}  // namespace
}  // namespace kelvoran::model
