// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/assignment_text.h"

#include <gtest/gtest.h>

#include <string>

#include "model/macro_editing.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using model::testing::EnglishText;

// English texts, so display names such as "Left Ctrl" and "mute" resolve.
const TextLookup kLookup = EnglishText;

// Key CAPS on this record parses to the default type, so this is that key's own record.
constexpr uint16_t kCapsRecord = 58;
// Results on this record keep 0x0302 as their parameter in the cases below, except macros, which
// put their cycles there.
constexpr uint16_t kG2Record = kFirstGKeyRecord + 1;

// ---- Key names ----

struct KeyNameCase {
  std::string name;
  // nullopt when no key matches.
  std::optional<KeyCode> expected;
};

class ResolveKeyNameTest : public ::testing::TestWithParam<KeyNameCase> {};

TEST_P(ResolveKeyNameTest, FindsTheKey) {
  EXPECT_EQ(ResolveKeyName(GetParam().name, kLookup), GetParam().expected) << GetParam().name;
}

// Matching ignores case and tries the token, the resource name, the display name and G-key names
// before numbers; decimal text that names no key counts as a code; "0x55" is an empty table row;
// trailing spaces are not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveKeyNameTest,
    ::testing::Values(KeyNameCase{"ESC", 1}, KeyNameCase{"esc", 1},
                      KeyNameCase{"IDS_KEYBOARD_LCTRL", kKeyLeftCtrl},
                      KeyNameCase{"Left Ctrl", kKeyLeftCtrl},  // display name
                      KeyNameCase{"g3", kKeyFirstGKey + 2}, KeyNameCase{"0x1D", kKeyLeftCtrl},
                      KeyNameCase{"30", 30},  // no key is called 30: code of A
                      KeyNameCase{"1", 2},    // the digit key wins over code 1
                      KeyNameCase{"0x02", 2}, KeyNameCase{"0x200", kKeyFirstGKey},
                      KeyNameCase{"0x55", std::nullopt},   // an empty table row
                      KeyNameCase{"0x180", std::nullopt},  // 384: no record at all
                      KeyNameCase{"0x10000", std::nullopt}, KeyNameCase{"", std::nullopt},
                      KeyNameCase{"Mute ", std::nullopt}, KeyNameCase{"nosuchkey", std::nullopt}));

TEST(KeyTokenTest, EveryKeyReadsBackFromItsToken) {
  // Row 0 and empty rows are skipped; each token must resolve with an empty lookup, so tokens need
  // no display texts.
  for (uint16_t row = 1; row < kKeyTableRows; ++row) {
    if (KeyTable()[row].IsEmpty())
      continue;
    const KeyCode code = RowToKeyCode(row);
    EXPECT_EQ(ResolveKeyName(KeyToken(code), {}), code) << KeyToken(code);
  }
  // G-key tokens run G1 up to G plus kGKeyCount, starting at kKeyFirstGKey.
  for (int n = 1; n <= kGKeyCount; ++n) {
    const KeyCode code = static_cast<KeyCode>(kKeyFirstGKey + n - 1);
    EXPECT_EQ(KeyToken(code), "G" + std::to_string(n));
  }
  EXPECT_EQ(KeyToken(kKeyLeftCtrl), "LCTRL");
}

// Only codes of keyboard keys and the first G-key set may be assigned.
TEST(AssignableKeyTest, KeyButtonsAndGKeysOnly) {
  EXPECT_TRUE(IsAssignableKey(30));                  // A
  EXPECT_TRUE(IsAssignableKey(kKeyFirstGKey + 8));   // G9
  EXPECT_FALSE(IsAssignableKey(kKeyFirstGKey + 9));  // second G-key set
  EXPECT_FALSE(IsAssignableKey(kKeyMouseLeft));      // not a key of the keyboard
  EXPECT_FALSE(IsAssignableKey(0x120));              // Mute
}

// ---- Actions ----

MacroList TwoMacros() {
  // Copy gets id 1 with 3 cycles and "a:b" id 2 with 1 cycle; the colon in the name tests how
  // macro actions are split.
  MacroList macros;
  EXPECT_EQ(AddMacro(macros, u"Copy", {}, 3).id, 1);
  EXPECT_EQ(AddMacro(macros, u"a:b", {}, 1).id, 2);
  return macros;
}

struct ActionCase {
  std::string name;
  std::string action;
  uint16_t record;
  AssignmentError error;
  // Defaults give the record expected when a case only names an error.
  AssignmentType type = AssignmentType::kDefault;
  uint32_t value = 0;
  uint16_t parameter = 0;
};

class ParseActionTest : public ::testing::TestWithParam<ActionCase> {};

TEST_P(ParseActionTest, BuildsTheRecord) {
  const ActionCase& c = GetParam();
  const AssignmentParse parsed = ParseAssignmentAction(c.action, c.record, TwoMacros(), kLookup);
  // The error is checked first, with the parser's detail on mismatch; record fields are compared
  // only on success, and both reserved fields must be 0.
  ASSERT_EQ(parsed.error, c.error) << c.action << ": " << parsed.detail;
  if (!parsed.ok())
    return;
  EXPECT_EQ(parsed.record.type, c.type);
  EXPECT_EQ(parsed.record.value, c.value);
  EXPECT_EQ(parsed.record.parameter, c.parameter);
  EXPECT_EQ(parsed.record.reserved0, 0u);
  EXPECT_EQ(parsed.record.reserved1, 0u);
}

using AE = AssignmentError;
using AT = AssignmentType;

// Action words ignore case; key:CAPS on its own record becomes the default; media takes 0 to 17 by
// index or name, function 0 to 10, macro cycles 1 to 255; in "a:b:255" the last part is read as
// cycles and the rest as the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseActionTest,
    ::testing::Values(
        ActionCase{"Default", "default", kCapsRecord, AE::kNone},
        ActionCase{"DefaultGKeyKeepsItsId", "DEFAULT", kG2Record, AE::kNone, AT::kDefault, 0,
                   0x0302},
        ActionCase{"Disabled", "disabled", kCapsRecord, AE::kNone, AT::kDisabled},
        ActionCase{"DisabledGKey", "disabled", kG2Record, AE::kNone, AT::kDisabled, 0, 0x0302},
        ActionCase{"Key", "key:LCTRL", kCapsRecord, AE::kNone, AT::kKey, kKeyLeftCtrl},
        ActionCase{"KeyByDisplayName", "Key:left ctrl", kCapsRecord, AE::kNone, AT::kKey,
                   kKeyLeftCtrl},
        ActionCase{"KeyOnGKey", "key:a", kG2Record, AE::kNone, AT::kKey, 30, 0x0302},
        ActionCase{"OwnKeyIsTheDefault", "key:CAPS", kCapsRecord, AE::kNone, AT::kDefault},
        ActionCase{"KeyMediaIsNotSendable", "key:MEDIA_MUTE_8", kCapsRecord, AE::kNotSendable},
        ActionCase{"KeyGKeyIsNotSendable", "key:G1", kCapsRecord, AE::kNotSendable},
        ActionCase{"KeyWithoutUsage", "key:SYSREQ", kCapsRecord, AE::kNotSendable},
        ActionCase{"KeyUnknown", "key:bogus", kCapsRecord, AE::kUnknownKey},
        ActionCase{"KeyEmpty", "key:", kCapsRecord, AE::kUnknownKey},
        ActionCase{"MouseLeft", "mouse:left", kCapsRecord, AE::kNone, AT::kKey, kKeyMouseLeft},
        ActionCase{"WheelDown", "mouse:Wheel-Down", kCapsRecord, AE::kNone, AT::kKey,
                   kKeyWheelDown},
        ActionCase{"MouseSide", "mouse:side", kCapsRecord, AE::kUnknownMouse},
        ActionCase{"MediaIndex", "media:7", kCapsRecord, AE::kNone, AT::kMedia, 7},
        ActionCase{"MediaDisplayName", "media:mute", kCapsRecord, AE::kNone, AT::kMedia, 7},
        ActionCase{"MediaNameKey", "media:MEDIA_CALC_17", kCapsRecord, AE::kNone, AT::kMedia, 16},
        ActionCase{"MediaIndexTooHigh", "media:18", kCapsRecord, AE::kUnknownMedia},
        ActionCase{"MediaNotMedia", "media:ESC", kCapsRecord, AE::kUnknownMedia},
        ActionCase{"Function", "function:10", kCapsRecord, AE::kNone, AT::kFunction, 10},
        ActionCase{"FunctionZero", "function:0", kG2Record, AE::kNone, AT::kFunction, 0, 0x0302},
        ActionCase{"FunctionTooHigh", "function:11", kCapsRecord, AE::kBadFunction},
        ActionCase{"FunctionNegative", "function:-1", kCapsRecord, AE::kBadFunction},
        ActionCase{"MacroByName", "macro:Copy", kCapsRecord, AE::kNone, AT::kPlayMacro, 1, 3},
        ActionCase{"MacroOnGKeyCarriesCycles", "macro:Copy", kG2Record, AE::kNone, AT::kPlayMacro,
                   1, 3},
        ActionCase{"MacroByIdWithCycles", "macro:2:5", kCapsRecord, AE::kNone, AT::kPlayMacro, 2,
                   5},
        ActionCase{"MacroNameWithColon", "macro:a:b", kCapsRecord, AE::kNone, AT::kPlayMacro, 2, 1},
        ActionCase{"MacroNameWithColonAndCycles", "macro:a:b:255", kCapsRecord, AE::kNone,
                   AT::kPlayMacro, 2, 255},
        ActionCase{"MacroCyclesZero", "macro:Copy:0", kCapsRecord, AE::kBadCycles},
        ActionCase{"MacroCyclesTooMany", "macro:Copy:256", kCapsRecord, AE::kBadCycles},
        ActionCase{"MacroUnknown", "macro:Paste", kCapsRecord, AE::kUnknownMacro},
        ActionCase{"MacroUnknownId", "macro:9", kCapsRecord, AE::kUnknownMacro},
        ActionCase{"NoColon", "key", kCapsRecord, AE::kUnknownAction},
        ActionCase{"UnknownWord", "launch:/bin/sh", kCapsRecord, AE::kUnknownAction},
        ActionCase{"DefaultWithValue", "default:1", kCapsRecord, AE::kUnknownAction}),
    [](const auto& row) { return row.param.name; });

TEST(FormatActionTest, ParsesBackToTheSameRecord) {
  const MacroList macros = TwoMacros();
  // Parsing then formatting returns the same text, so each of these is the canonical written form:
  // lower-case words, key tokens, a key code in hex, macros by id.
  for (const std::string action :
       {"default", "disabled", "key:LCTRL", "key:0x0136", "mouse:middle", "mouse:wheel-up",
        "media:0", "media:17", "function:4", "macro:2"}) {
    // Parsed on the G2 record, whose parameter is kept, yet the text comes back unchanged: the
    // written form does not carry the parameter.
    const AssignmentParse parsed = ParseAssignmentAction(action, kG2Record, macros, kLookup);
    ASSERT_TRUE(parsed.ok()) << action;
    EXPECT_EQ(FormatAssignmentAction(parsed.record), action);
  }
}

// Types the parser never makes still format: stop-macro by its word, an unknown type as type- and
// its number.
TEST(FormatActionTest, TypesTheToolCannotMakeStillHaveWords) {
  KeyAssignment record;
  record.type = AssignmentType::kStopMacro;
  EXPECT_EQ(FormatAssignmentAction(record), "stop-macro");
  record.type = static_cast<AssignmentType>(42);
  EXPECT_EQ(FormatAssignmentAction(record), "type-42");
}

TEST(StoreAssignmentTest, ReleasesTheKeysTextAndSetsTheMacrosCycles) {
  StoreData data = EmptyStore();
  data.macros = TwoMacros();
  // Caps Lock's record in profile 1, set up as a text block with the string "hello".
  const size_t global = GlobalRecordIndex(1, kCapsRecord);
  data.Record(global).type = AssignmentType::kTextBlock;
  data.strings[global] = u"hello";

  const AssignmentParse parsed =
      ParseAssignmentAction("macro:Copy:7", kCapsRecord, data.macros, kLookup);
  ASSERT_TRUE(parsed.ok());
  // Storing a macro over the text block drops the string, bringing the text total back to 0, and
  // writes the action's 7 cycles into macro Copy.
  StoreAssignment(data, 1, kCapsRecord, parsed);

  EXPECT_EQ(data.Record(global).type, AssignmentType::kPlayMacro);
  EXPECT_EQ(data.Record(global).parameter, 7);
  EXPECT_FALSE(data.strings[global].has_value());
  EXPECT_EQ(data.TextTotal(), 0u);
  // The keyboard plays the count stored with the macro.
  EXPECT_EQ(data.macros[0].CycleCount(), 7);
  EXPECT_EQ(data.macros[1].CycleCount(), 1);
  // Other profiles are untouched.
  EXPECT_EQ(data.profiles[0][kCapsRecord], KeyAssignment{});
}

TEST(StoreAssignmentTest, WithoutCyclesTheMacroKeepsItsCount) {
  // With no cycles in the text, the parameter takes Copy's stored count of 3, and the macro keeps
  // it.
  StoreData data = EmptyStore();
  data.macros = TwoMacros();
  StoreAssignment(data, 0, kG2Record,
                  ParseAssignmentAction("macro:Copy", kG2Record, data.macros, kLookup));
  EXPECT_EQ(data.macros[0].CycleCount(), 3);
  EXPECT_EQ(data.profiles[0][kG2Record].parameter, 3);
}

}  // namespace
}  // namespace kelvoran::model
