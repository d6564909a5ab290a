// SPDX-License-Identifier: GPL-3.0-or-later
// Real layouts compiled from their names with the xkb data on the machine, so
// no X server's layout comes into it.
#include "xkb/layout_keymap.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace kelvoran::xkb {
namespace {

struct PositionCase {
  const char* layout;
  const char* variant;
  uint16_t linux_key_code;
  model::KeyLegend legend;
  std::string name;
};

// clang-format off
const PositionCase kCases[] = {
    // German: Z and Y swapped, umlauts, ß, dead accents shown as their accent.
    {"de", "", KEY_Y,          {"Z", ""},             "Z"},
    {"de", "", KEY_Z,          {"Y", ""},             "Y"},
    {"de", "", KEY_SEMICOLON,  {"\u00d6", ""},        "\u00d6"},
    {"de", "", KEY_APOSTROPHE, {"\u00c4", ""},        "\u00c4"},
    {"de", "", KEY_LEFTBRACE,  {"\u00dc", ""},        "\u00dc"},
    {"de", "", KEY_MINUS,      {"?", "\u00df"},       "\u00df"},
    {"de", "", KEY_EQUAL,      {"`", "\u00b4"},       "\u00b4"},
    {"de", "", KEY_GRAVE,      {"\u00b0", "^"},       "^"},
    {"de", "", KEY_3,          {"\u00a7", "3"},       "3"},
    {"de", "", KEY_102ND,      {">", "<"},            "<"},
    {"de", "", KEY_SLASH,      {"_", "-"},            "-"},
    // French: AZERTY, digits above the symbols of the number row.
    {"fr", "", KEY_Q,          {"A", ""},             "A"},
    {"fr", "", KEY_A,          {"Q", ""},             "Q"},
    {"fr", "", KEY_W,          {"Z", ""},             "Z"},
    {"fr", "", KEY_SEMICOLON,  {"M", ""},             "M"},
    {"fr", "", KEY_M,          {"?", ","},            ","},
    {"fr", "", KEY_1,          {"1", "&"},            "1"},
    {"fr", "", KEY_2,          {"2", "\u00e9"},       "2"},
    {"fr", "", KEY_LEFTBRACE,  {"\u00a8", "^"},       "^"},
    // Russian and British.
    {"ru", "", KEY_Q,          {"\u0419", ""},        "\u0419"},
    {"ru", "", KEY_GRAVE,      {"\u0401", ""},        "\u0401"},
    {"ru", "", KEY_SLASH,      {",", "."},            "."},
    {"gb", "", KEY_3,          {"\u00a3", "3"},       "3"},
    {"gb", "", KEY_BACKSLASH,  {"~", "#"},            "#"},
    {"gb", "", KEY_102ND,      {"|", "\\"},           "\\"},
    // A few more of the layouts owners use.
    {"es", "", KEY_SEMICOLON,  {"\u00d1", ""},        "\u00d1"},
    {"it", "", KEY_LEFTBRACE,  {"\u00e9", "\u00e8"},  "\u00e8"},
    {"se", "", KEY_LEFTBRACE,  {"\u00c5", ""},        "\u00c5"},
    {"no", "", KEY_SEMICOLON,  {"\u00d8", ""},        "\u00d8"},
    {"dk", "", KEY_SEMICOLON,  {"\u00c6", ""},        "\u00c6"},
    {"fi", "", KEY_APOSTROPHE, {"\u00c4", ""},        "\u00c4"},
    // A variant: Dvorak moves the letters, the keys keep their places.
    {"us", "dvorak", KEY_Q,    {"\"", "'"},           "'"},
    {"us", "dvorak", KEY_S,    {"O", ""},             "O"},
};
// clang-format on

TEST(LayoutKeymap, LegendsByPosition) {
  for (const PositionCase& c : kCases) {
    SCOPED_TRACE(std::string(c.layout) + "(" + c.variant + ") key " +
                 std::to_string(c.linux_key_code));
    const std::optional<LayoutKeymap> keymap = LayoutKeymap::FromNames(c.layout, c.variant);
    ASSERT_TRUE(keymap);
    const model::KeyLegends legends = keymap->Legends();
    const model::KeyCode code = model::KeyCodeFromEvent(c.linux_key_code);
    EXPECT_EQ(legends.LegendOf(code), c.legend);
    EXPECT_EQ(legends.NameOf(code).value_or(""), c.name);
  }
}

// The US layout gives the picture's old legends.
TEST(LayoutKeymap, UsLayoutMatchesTheBuiltInLegends) {
  const std::optional<LayoutKeymap> keymap = LayoutKeymap::FromNames("us", "");
  ASSERT_TRUE(keymap);
  const model::KeyLegends from_layout = keymap->Legends();
  const model::KeyLegends built_in = model::KeyLegends::UsEnglish();
  for (uint16_t position : model::LayoutKeyPositions()) {
    // The US layout puts < and > on the ISO key; the old picture said \ and |.
    if (position == KEY_102ND) {
      continue;
    }
    const model::KeyCode code = model::KeyCodeFromEvent(position);
    EXPECT_EQ(from_layout.LegendOf(code), built_in.LegendOf(code)) << position;
  }
}

TEST(LayoutKeymap, UnknownLayoutGivesNothing) {
  EXPECT_FALSE(LayoutKeymap::FromNames("no-such-layout", ""));
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
      old_ = old;
    }
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(LayoutKeymap, DesktopLayoutFromTheEnvironment) {
  const ScopedEnv layout("XKB_DEFAULT_LAYOUT", "de");
  const ScopedEnv variant("XKB_DEFAULT_VARIANT", "nodeadkeys");
  const ScopedEnv display("DISPLAY", ":4711");  // never asked: the variable wins
  const DesktopLegends read = ReadDesktopLegends();
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.legends.NameOf(model::KeyCodeFromEvent(KEY_Y)), "Z");
  EXPECT_EQ(read.legends.NameOf(model::KeyCodeFromEvent(KEY_EQUAL)), "\u00b4");
}

TEST(LayoutKeymap, NoLayoutDataFallsBackToUsLegends) {
  const ScopedEnv layout("XKB_DEFAULT_LAYOUT", "de");
  const ScopedEnv root("XKB_CONFIG_ROOT", "/nonexistent/xkb");
  const DesktopLegends read = ReadDesktopLegends();
  EXPECT_NE(read.problem, "");
  EXPECT_EQ(read.problem.find('\n'), std::string::npos);
  EXPECT_EQ(read.legends.LegendOf(model::KeyCodeFromEvent(KEY_Y)), (model::KeyLegend{"Y", ""}));
  EXPECT_FALSE(read.legends.NameOf(model::KeyCodeFromEvent(KEY_Y)));
}

}  // namespace
}  // namespace kelvoran::xkb
