// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_legends.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <string>

#include "model/key_buttons.h"
#include "model/keyboard_operations.h"

namespace kelvoran::model {
namespace {

// A layout stand-in: the symbols it gives by Linux key code, nothing elsewhere.
LayoutSymbols FakeLayout(std::map<uint16_t, PositionSymbols> symbols) {
  // The lambda owns the moved map, so the returned lookup stays valid after FakeLayout returns; a
  // code that is not in the map gives nullopt, which is how a position with no layout symbols
  // looks.
  return [symbols = std::move(symbols)](uint16_t code) -> std::optional<PositionSymbols> {
    const auto found = symbols.find(code);
    return found == symbols.end() ? std::nullopt : std::optional<PositionSymbols>(found->second);
  };
}

// Only four name keys have a text, and any other key reads as "#Error", so a result equal to one
// of these texts shows that the name came from this lookup rather than from the layout.
TextLookup Names() {
  return [](std::string_view key) -> std::string {
    if (key == "IDS_KEYBOARD_Q")
      return "Q";
    if (key == "IDS_KEYBOARD_1")
      return "1";
    if (key == "IDS_KEYBOARD_ESC")
      return "Esc";
    if (key == "IDS_KEYBOARD_K45")
      return "ISO \\";
    return "#Error";
  };
}

// Fields: a description for SCOPED_TRACE, the three symbol levels the layout gives, the expected
// legend (shifted cap first), and the expected layout name, where "" means no name.
struct LegendCase {
  const char* what;
  PositionSymbols symbols;
  KeyLegend legend;
  std::string name;
};

// The rules, one position each (KEY_1 stands for any position).
TEST(KeyLegends, FromSymbols) {
  const LegendCase cases[] = {
      {"a letter shows its capital alone", {"y", "Y", "Y"}, {"Y", ""}, "Y"},
      {"a Cyrillic letter too", {"\u0439", "\u0419", "\u0419"}, {"\u0419", ""}, "\u0419"},
      {"a letter without a shifted level", {"q", "", "Q"}, {"Q", ""}, "Q"},
      {"a letter shifted to something else shows both",
       {"\u00e9", "2", "\u00c9"},
       {"2", "\u00e9"},
       "2"},
      {"a French number key is called by its digit", {"&", "1", ""}, {"1", "&"}, "1"},
      {"a German number key", {"1", "!", ""}, {"!", "1"}, "1"},
      {"a dead key's accent", {"\u00b4", "`", ""}, {"`", "\u00b4"}, "\u00b4"},
      {"one level only", {"<", "", ""}, {"<", ""}, "<"},
      {"only the shifted level", {"", ">", ""}, {">", ""}, ">"},
      {"both levels alike", {"#", "#", ""}, {"#", ""}, "#"},
      {"nothing printable: the US cap and name", {"", "", ""}, {"!", "1"}, ""},
  };
  for (const LegendCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds a fresh legend set from a one-entry layout, so only KEY_1's position is
    // affected. KeyCodeFromEvent turns the Linux code into the model's key code before the
    // lookups.
    const KeyLegends legends = KeyLegends::FromLayout(FakeLayout({{KEY_1, c.symbols}}));
    EXPECT_EQ(legends.LegendOf(KeyCodeFromEvent(KEY_1)), c.legend);
    // NameOf returns an optional, and value_or("") folds "no name" into the empty string, so the
    // last case, which expects no name, compares equal.
    EXPECT_EQ(legends.NameOf(KeyCodeFromEvent(KEY_1)).value_or(""), c.name);
  }
}

TEST(KeyLegends, UsEnglishIsTheOldPicture) {
  const KeyLegends us = KeyLegends::UsEnglish();
  // The shifted symbol comes first, so the grave key shows "~" over "`", while a letter shows only
  // its capital with an empty second field.
  EXPECT_EQ(us.LegendOf(KeyCodeFromEvent(KEY_GRAVE)), (KeyLegend{"~", "`"}));
  EXPECT_EQ(us.LegendOf(KeyCodeFromEvent(KEY_Q)), (KeyLegend{"Q", ""}));
  EXPECT_EQ(us.LegendOf(KeyCodeFromEvent(KEY_102ND)), (KeyLegend{"|", "\\"}));
  EXPECT_EQ(us.LegendOf(KeyCodeFromEvent(KEY_RO)), (KeyLegend{"_", "\\"}));
  // Names stay the language file's, translated or not.
  for (uint16_t position : LayoutKeyPositions()) {
    // UsEnglish gives legends but no layout names, so NameOf is empty for every listed position
    // and display names come from the language lookup.
    EXPECT_FALSE(us.NameOf(KeyCodeFromEvent(position))) << position;
  }
}

// Every position of the list is a key button of the picture, and only
// those get legends: Esc, the keypad and the G keys keep what the skin shows.
TEST(KeyLegends, PositionsAreKeyButtons) {
  const KeyLegends us = KeyLegends::UsEnglish();
  for (uint16_t position : LayoutKeyPositions()) {
    const KeyCode code = KeyCodeFromEvent(position);
    // A listed position must be a key button of the picture and must have a legend; the streamed
    // Linux code identifies any failing position.
    EXPECT_TRUE(FindKeyButtonOfKey(code)) << position;
    EXPECT_TRUE(us.LegendOf(code)) << position;
  }
  // Esc (key code 1), keypad Enter (0x11C) and the first G key are outside the position list, so
  // none of these codes may get a legend.
  for (KeyCode other : {KeyCode{1}, KeyCode{0x37}, KeyCode{0x11C}, kKeyFirstGKey}) {
    EXPECT_FALSE(us.LegendOf(other)) << other;
  }
}

TEST(KeyLegends, DisplayNames) {
  const KeyLegends german = KeyLegends::FromLayout(FakeLayout(
      {{KEY_Q, {"q", "Q", "Q"}}, {KEY_Y, {"z", "Z", "Z"}}, {KEY_102ND, {"<", ">", ""}}}));
  const TextLookup names = Names();
  // With a layout present, the display name comes from the layout: KEY_Y shows "Z", and KEY_102ND
  // shows "<" rather than the language text.
  EXPECT_EQ(KeyDisplayName(KeyCodeFromEvent(KEY_Y), names, german), "Z");
  EXPECT_EQ(KeyDisplayName(KeyCodeFromEvent(KEY_102ND), names, german), "<");
  // UsEnglish has no layout names, so the same key falls back to the lookup's text for
  // IDS_KEYBOARD_K45.
  EXPECT_EQ(KeyDisplayName(KeyCodeFromEvent(KEY_102ND), names, KeyLegends::UsEnglish()), "ISO \\");
  // Esc has no entry in this layout, so its name comes from the lookup. G keys are named "G" plus
  // their one-based number, so kKeyFirstGKey + 2 is "G3".
  EXPECT_EQ(KeyDisplayName(KeyCodeFromEvent(KEY_ESC), names, german), "Esc");
  EXPECT_EQ(KeyDisplayName(kKeyFirstGKey + 2, names, german), "G3");

  KeyAssignment sends;
  sends.type = AssignmentType::kKey;
  sends.value = KeyCodeFromEvent(KEY_Y);
  // A kKey assignment is named through the same path as a key, so it shows the layout's "Z".
  EXPECT_EQ(AssignmentTargetName(sends, {}, names, german), "Z");
  sends.value = 0x10000 + KeyCodeFromEvent(KEY_Y);  // beyond a key code: never a layout name
  EXPECT_NE(AssignmentTargetName(sends, {}, names, german), "Z");
}

}  // namespace
}  // namespace kelvoran::model
