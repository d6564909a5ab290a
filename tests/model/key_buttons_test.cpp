// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_buttons.h"

#include <gtest/gtest.h>

#include <set>

#include "model/key_table.h"

namespace kelvoran::model {
namespace {

// Every ordinary button is collected into three sets, so a repeated id, key code or key number
// shows up as a set smaller than kOrdinaryKeyButtonCount. Each button's key code must also map to
// a named key-table row, and its key number must stay at or below 124.
TEST(KeyButtonsTest, OrdinaryButtonsAreDistinctNamedKeys) {
  std::set<uint16_t> ids;
  std::set<KeyCode> codes;
  std::set<uint8_t> key_numbers;
  for (const KeyButton& button : OrdinaryKeyButtons()) {
    SCOPED_TRACE(button.button_id);
    ids.insert(button.button_id);
    codes.insert(button.key_code);
    key_numbers.insert(button.key_number);
    std::optional<uint16_t> row = KeyCodeToRow(button.key_code);
    // These are ASSERTs, so a code with no row, or a row past the table, ends the test before
    // KeyTable() is indexed with it.
    ASSERT_TRUE(row.has_value());
    ASSERT_LT(*row, kKeyTableRows);
    EXPECT_FALSE(KeyTable()[*row].name_key.empty());
    EXPECT_LE(button.key_number, 124);
  }
  // Each of the three sizes equals the count only when no two buttons share that field.
  EXPECT_EQ(ids.size(), kOrdinaryKeyButtonCount);
  EXPECT_EQ(codes.size(), kOrdinaryKeyButtonCount);
  EXPECT_EQ(key_numbers.size(), kOrdinaryKeyButtonCount);
  // The control id ranges of the main window's key buttons.
  for (uint16_t id = 1010; id <= 1015; ++id)
    EXPECT_TRUE(ids.contains(id)) << id;
  // Ids between these ranges, such as 1016 to 1021 and 1057, are not required; 1016 is checked
  // below as unknown.
  for (uint16_t id = 1022; id <= 1056; ++id)
    EXPECT_TRUE(ids.contains(id)) << id;
  for (uint16_t id = 1058; id <= 1120; ++id)
    EXPECT_TRUE(ids.contains(id)) << id;
  EXPECT_TRUE(ids.contains(1199));
  EXPECT_TRUE(ids.contains(1200));
}

// The paintable list is the ordinary buttons, then the G keys in order, then Fn as the last entry.
// G key g has code kKeyFirstGKey + g, and every G key shares kGKeyNumber.
TEST(KeyButtonsTest, PaintableButtonsEndWithGKeysAndFn) {
  const auto& buttons = PaintableButtons();
  for (size_t g = 0; g < kGKeyCount; ++g) {
    const KeyButton& button = buttons[kOrdinaryKeyButtonCount + g];
    EXPECT_EQ(button.button_id, kGKeyButtonIds[g]);
    EXPECT_EQ(button.key_code, kKeyFirstGKey + g);
    EXPECT_EQ(button.key_number, kGKeyNumber);
  }
  // Fn ends the list with kNoKey as its code, so it can be painted but maps to no key.
  EXPECT_EQ(buttons.back().button_id, kFnButtonId);
  EXPECT_EQ(buttons.back().key_number, kFnKeyNumber);
  EXPECT_EQ(buttons.back().key_code, kNoKey);
}

// One expected row: a button id, its key code and key number, and what LayoutCode gives for that
// code.
struct ButtonCase {
  uint16_t button_id;
  KeyCode key_code;
  uint8_t key_number;
  uint16_t layout_code;
};

class KeyButtonTest : public testing::TestWithParam<ButtonCase> {};

// The lookup is checked both ways: from the button id to its key, and from the key code back to
// the same button id.
TEST_P(KeyButtonTest, ButtonKeyNumberAndLayoutCode) {
  const ButtonCase& c = GetParam();
  std::optional<KeyButton> button = FindKeyButton(c.button_id);
  ASSERT_TRUE(button.has_value());
  EXPECT_EQ(button->key_code, c.key_code);
  EXPECT_EQ(button->key_number, c.key_number);
  EXPECT_EQ(LayoutCode(c.key_code), c.layout_code);
  const std::optional<KeyButton> of_key = FindKeyButtonOfKey(c.key_code);
  ASSERT_TRUE(of_key.has_value());
  EXPECT_EQ(of_key->button_id, c.button_id);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, KeyButtonTest, testing::Values(
    ButtonCase{1022, 0x001, 0, 0x001},    // Esc
    ButtonCase{1058, 0x01E, 64, 0x01E},   // A
    ButtonCase{1091, 0x137, 14, 0x0B7},   // Print Screen
    ButtonCase{1093, 0x045, 16, 0x045},   // Pause
    ButtonCase{1104, 0x145, 38, 0x0C5},   // Num Lock
    ButtonCase{1118, 0x11C, 104, 0x09C},  // Num Enter
    ButtonCase{1199, 0x056, 85, 0x056},   // K45
    ButtonCase{1200, 0x073, 96, 0x073},   // K56
    ButtonCase{1087, 0x15C, 112, 0x0DC},  // Right Win
    ButtonCase{1000, 512, 125, 0x100},    // G1
    ButtonCase{1143, 520, 125, 0x108}));  // G9
// clang-format on

TEST(KeyButtonsTest, UnknownButtonsAreNotFound) {
  // 1016 lies in the gap between the first two id ranges checked above.
  EXPECT_FALSE(FindKeyButton(1016).has_value());  // D1
  EXPECT_FALSE(FindKeyButton(0).has_value());
  // Fn lights up but stands for no key.
  EXPECT_FALSE(FindKeyButtonOfKey(kNoKey).has_value());
  EXPECT_FALSE(FindKeyButtonOfKey(0x0FFF).has_value());
}

}  // namespace
}  // namespace kelvoran::model
