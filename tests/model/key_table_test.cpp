// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_table.h"

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "model/key_buttons.h"
#include "text/language.h"

namespace kelvoran::model {
namespace {

// A language file stand-in: missing keys read as "#Error", like the real one.
TextLookup FakeLanguage(std::map<std::string, std::string, std::less<>> texts) {
  // The map uses std::less<>, so find accepts the string_view without building a std::string.
  // Absent keys give "#Error".
  return [texts = std::move(texts)](std::string_view key) -> std::string {
    auto it = texts.find(key);
    return it == texts.end() ? "#Error" : it->second;
  };
}

// One example: a key code and its record row, or nullopt when the code has no row.
struct RowCase {
  KeyCode code;
  std::optional<uint16_t> row;
};

class KeyCodeToRowTest : public testing::TestWithParam<RowCase> {};

// When a row exists, the mapping is checked both ways. Codes below 0x100 keep their number, 0x11D
// (285) is row 285 - 128 = 157, and G key 512 is row 512 - 256 = 256. Codes such as 384 and 511
// fall between these ranges and have no row.
TEST_P(KeyCodeToRowTest, MapsCodeToRecordAndBack) {
  const RowCase& c = GetParam();
  EXPECT_EQ(KeyCodeToRow(c.code), c.row);
  if (c.row) {
    EXPECT_EQ(RowToKeyCode(*c.row), c.code);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, KeyCodeToRowTest, testing::Values(
    RowCase{30, 30},          // A
    RowCase{0x45, 69},        // Pause
    RowCase{0x11D, 157},      // Right Ctrl
    RowCase{0x145, 197},      // Num Lock
    RowCase{369, 241},        // left button
    RowCase{353, 225},        // wheel up
    RowCase{512, 256},        // G key 1
    RowCase{520, 264},        // G key 9
    RowCase{529, 273},        // last key of the unused second G-key set
    RowCase{384, std::nullopt},
    RowCase{511, std::nullopt},
    RowCase{768, std::nullopt},  // record 512 would leave the profile
    RowCase{0xFFFF, std::nullopt}));
// clang-format on

TEST(KeyTableTest, RowAndCodeAreInversesForEveryRecord) {
  // Every one of the 512 rows has a code that maps back to it, so the two functions are exact
  // inverses over the rows.
  for (uint16_t row = 0; row < 512; ++row) {
    EXPECT_EQ(KeyCodeToRow(RowToKeyCode(row)), row) << row;
  }
}

// Indexes 0 to 105 occur once each, except 103, which two Right Shift rows share. 106 is a gap,
// and 107 to 111 occur once each. The total of 112 + 45 means the unlisted range up to 0x802D
// holds 45 indexes.
TEST(KeyTableTest, NamedRowsAndListIndexesAreComplete) {
  const auto& table = KeyTable();
  size_t named = 0;
  std::multiset<uint16_t> list_indexes;
  for (const KeyRow& row : table) {
    if (row.IsEmpty())
      continue;
    ++named;
    list_indexes.insert(row.list_index);
  }
  EXPECT_EQ(named, 157u);
  for (uint16_t i = 0; i <= 105; ++i) {
    EXPECT_EQ(list_indexes.count(i), i == 103 ? 2u : 1u) << "list index " << i;
  }
  EXPECT_EQ(list_indexes.count(106), 0u);
  for (uint16_t i = 107; i <= 111; ++i)
    EXPECT_EQ(list_indexes.count(i), 1u) << i;
  for (uint16_t i = kFirstUnlistedIndex; i <= 0x802D; ++i) {
    EXPECT_EQ(list_indexes.count(i), 1u) << i;
  }
  EXPECT_EQ(list_indexes.size(), 112u + 45u);
}

// The table is indexed by row, so table[71] is the row of key code 71.
TEST(KeyTableTest, VirtualKeyColumns) {
  const auto& table = KeyTable();
  // Keypad: digit code, and the navigation code with Num Lock off.
  EXPECT_EQ(table[71].virtual_key, 0x67);
  EXPECT_EQ(table[71].alt_virtual_key, 0x24);  // Home
  EXPECT_EQ(table[76].alt_virtual_key, 0x0C);  // Clear
  EXPECT_EQ(table[83].virtual_key, 0x6E);
  EXPECT_EQ(table[83].alt_virtual_key, 0x2E);  // Delete
  // Mouse buttons.
  EXPECT_EQ(table[241].virtual_key, 1);
  EXPECT_EQ(table[242].virtual_key, 2);
  EXPECT_EQ(table[243].virtual_key, 4);
  // Rows without a second mode repeat their code.
  EXPECT_EQ(table[30].virtual_key, 'A');
  EXPECT_EQ(table[30].alt_virtual_key, 'A');
}

TEST(KeyTableTest, ListIndexConversions) {
  // 103 is shared, so ListIndexToKeyCode picks the unprefixed row (54), while the prefixed 0x136
  // row still reports 103. The gap and kNoListIndex both give kNoKey.
  EXPECT_EQ(ListIndexToKeyCode(0), 30);        // A
  EXPECT_EQ(ListIndexToKeyCode(103), 54);      // Right Shift, the unprefixed row
  EXPECT_EQ(ListIndexToKeyCode(106), kNoKey);  // a gap in the list
  EXPECT_EQ(ListIndexToKeyCode(107), kKeyMouseLeft);
  EXPECT_EQ(ListIndexToKeyCode(kNoListIndex), kNoKey);
  EXPECT_EQ(KeyCodeToListIndex(0x136), 103);  // the prefixed Right Shift row
  EXPECT_EQ(KeyCodeToListIndex(kKeyWheelDown), 111);
  // G keys have no list index. Mute has one at or above kFirstUnlistedIndex, meaning it is named
  // but not offered in the list.
  EXPECT_EQ(KeyCodeToListIndex(kKeyFirstGKey), kNoListIndex);
  EXPECT_GE(KeyCodeToListIndex(0x120), kFirstUnlistedIndex);  // Mute: named, not offered
}

// One lookup: a usage page and usage, and the key code whose row is expected to carry them.
struct UsageCase {
  UsagePage page;
  uint16_t usage;
  KeyCode expected;
};

class UsageToKeyCodeTest : public testing::TestWithParam<UsageCase> {};

// When two rows carry the same usage, the first row wins: 0xE5 gives 54, not the prefixed Right
// Shift. Usage zero, usages no row carries, and unknown pages give kNoKey.
TEST_P(UsageToKeyCodeTest, FindsFirstMatchingRow) {
  EXPECT_EQ(UsageToKeyCode(GetParam().page, GetParam().usage), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, UsageToKeyCodeTest, testing::Values(
    UsageCase{UsagePage::kKeyboard, 0x04, 30},         // A
    UsageCase{UsagePage::kKeyboard, 0x48, 69},         // Pause, not Break
    UsageCase{UsagePage::kKeyboard, 0xE5, 54},         // Right Shift, first row
    UsageCase{UsagePage::kKeyboard, 0x00, kNoKey},
    UsageCase{UsagePage::kKeyboard, 0x32, kNoKey},     // no row carries it
    UsageCase{UsagePage::kConsumer, 0xE2, 0x120},      // Mute
    UsageCase{UsagePage::kConsumer, 0x183, 0x16D},     // media player
    UsageCase{UsagePage::kConsumer, 0x1234, kNoKey},
    UsageCase{UsagePage::kConsumer, 0x0000, kNoKey},   // the unset list entries
    UsageCase{UsagePage::kSystemControl, 0x82, 0x15F},  // Sleep
    UsageCase{UsagePage::kSystemControl, 0x84, kNoKey},
    UsageCase{static_cast<UsagePage>(9), 0x04, kNoKey}));
// clang-format on

struct ClassCase {
  // One example: a key code and the class and usage byte expected for it.
  KeyCode code;
  ClassifiedUsage expected;
};

class ClassifyUsageTest : public testing::TestWithParam<ClassCase> {};

// Keyboard keys give their usage. Consumer keys are classed as keyboard with a byte of their own
// (Mute 205), system control keys keep their usage (Power 129), and mouse keys get bytes such as
// 241. Keys without a usage give kNone with 0.
TEST_P(ClassifyUsageTest, ClassFollowsUsageByte) {
  EXPECT_EQ(ClassifyUsage(GetParam().code), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, ClassifyUsageTest, testing::Values(
    ClassCase{30, {UsageClass::kKeyboard, 0x04}},
    ClassCase{kKeyLeftCtrl, {UsageClass::kKeyboard, 0xE0}},
    ClassCase{0x120, {UsageClass::kKeyboard, 205}},       // Mute: consumer entry 13
    ClassCase{0x15E, {UsageClass::kSystemControl, 129}},  // Power
    ClassCase{kKeyMouseLeft, {UsageClass::kMouse, 241}},
    ClassCase{kKeyWheelDown, {UsageClass::kMouse, 245}},
    ClassCase{kKeySysReq, {UsageClass::kNone, 0}},
    ClassCase{100, {UsageClass::kNone, 0}},               // F13
    ClassCase{kKeyFirstGKey, {UsageClass::kNone, 0}},
    ClassCase{kNoKey, {UsageClass::kNone, 0}}));
// clang-format on

TEST(KeyTableTest, MediaKeysAgreeWithTheTable) {
  // For each media key, every lookup must agree: usage to key code, the row's name key, the index
  // by usage and by key code, and the consumer usage recovered from the byte ClassifyUsage gives.
  for (size_t i = 0; i < kMediaKeyCount; ++i) {
    const MediaKey& media = MediaKeyList()[i];
    SCOPED_TRACE(media.name_key);
    EXPECT_EQ(UsageToKeyCode(UsagePage::kConsumer, media.usage), media.key_code);
    EXPECT_EQ(KeyTable()[*KeyCodeToRow(media.key_code)].name_key, media.name_key);
    EXPECT_EQ(MediaIndexOfUsage(media.usage), i);
    EXPECT_EQ(MediaIndexOfKeyCode(media.key_code), i);
    std::optional<uint16_t> consumer = ConsumerUsageOfByte(ClassifyUsage(media.key_code).usage);
    EXPECT_EQ(consumer, media.usage);
  }
  EXPECT_FALSE(ConsumerUsageOfByte(210).has_value());  // zoom: an entry without usage
  // 0x04 is A's keyboard usage byte, so it has no consumer usage.
  EXPECT_FALSE(ConsumerUsageOfByte(0x04).has_value());
}

// Only these four codes are record prefix keys among the tested ones; 0, A (30), 0x37 and 0x154
// are not.
TEST(KeyTableTest, RecordPrefixKeys) {
  for (KeyCode code : {KeyCode{84}, KeyCode{113}, KeyCode{114}, KeyCode{311}}) {
    EXPECT_TRUE(IsRecordPrefixKey(code)) << code;
  }
  for (KeyCode code : {KeyCode{0}, KeyCode{30}, KeyCode{0x37}, KeyCode{0x154}}) {
    EXPECT_FALSE(IsRecordPrefixKey(code)) << code;
  }
}

// KeyName uses the row's text. When the row has no name key or its text is empty, it fills the
// UNKNOWN_KEY format with the code. A missing text arrives as "#Error" and is passed through
// unchanged.
TEST(KeyNameTest, UsesTheRowTextOrTheUnknownFormat) {
  TextLookup texts = FakeLanguage({{"IDS_KEYBOARD_A", "A"},
                                   {"IDS_KEYBOARD_ESC", ""},
                                   {"MEDIA_MUTE_8", "Mute"},
                                   {"UNKNOWN_KEY", "Key 0x%04X"}});
  EXPECT_EQ(KeyName(30, texts), "A");
  EXPECT_EQ(KeyName(0x120, texts), "Mute");
  EXPECT_EQ(KeyName(100, texts), "Key 0x0064");  // F13 has no name key
  EXPECT_EQ(KeyName(1, texts), "Key 0x0001");    // empty text
  EXPECT_EQ(KeyName(2, texts), "#Error");        // a missing text is shown as such
  EXPECT_EQ(KeyName(kKeyFirstGKey, texts), "Key 0x0200");
  // List indexes go through the list, so the gap at 106 gives an empty string rather than the
  // unknown format.
  EXPECT_EQ(ListIndexName(0, texts), "A");
  EXPECT_EQ(ListIndexName(106, texts), "");
}

struct FormatCase {
  const char* format;
  uint32_t value;
  std::string expected;
};

class FormatNumberTextTest : public testing::TestWithParam<FormatCase> {};

// Flags, width and precision apply to the first integer conversion. "%%" becomes "%", while %s,
// %n, %p and later conversions stay literal text, as does a conversion whose width cannot be used.
TEST_P(FormatNumberTextTest, FillsOnlyTheFirstIntegerConversion) {
  EXPECT_EQ(text::FormatNumber(GetParam().format, GetParam().value), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Formats, FormatNumberTextTest, testing::Values(
    FormatCase{"Unknown key %d", 100, "Unknown key 100"},
    FormatCase{"%u", 65535, "65535"},
    FormatCase{"%04X", 0x11D, "011D"},
    FormatCase{"%#x", 255, "0xff"},
    FormatCase{"%o", 8, "10"},
    FormatCase{"[%5d]", 42, "[   42]"},
    FormatCase{"[%-5d]", 42, "[42   ]"},
    FormatCase{"[%+d]", 42, "[+42]"},
    FormatCase{"[%.3d]", 7, "[007]"},
    FormatCase{"%hu/%ld", 3, "3/%ld"},     // only the first conversion is filled
    FormatCase{"100%% of %d", 5, "100% of 5"},
    FormatCase{"%s and %d", 5, "%s and 5"},  // strings are never read
    FormatCase{"%n%p%d", 5, "%n%p5"},
    FormatCase{"trailing %", 5, "trailing %"},
    FormatCase{"no number", 5, "no number"},
    FormatCase{"", 5, ""},
    FormatCase{"%999999999999d", 1, "%999999999999d"}));  // absurd widths are left as text
// clang-format on

struct LinuxCase {
  // One Linux key code and the model key code expected for it.
  uint16_t linux_code;
  KeyCode expected;
};

class KeyCodeFromEventTest : public testing::TestWithParam<LinuxCase> {};

// Many Linux codes keep their number, while extended keys get codes based at 0x100, such as
// KEY_RIGHTCTRL to 0x11D. Num Lock and Pause trade places, and keys with no row, such as KEY_F24,
// give kNoKey.
TEST_P(KeyCodeFromEventTest, MapsLinuxKeyCodes) {
  EXPECT_EQ(KeyCodeFromEvent(GetParam().linux_code), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, KeyCodeFromEventTest, testing::Values(
    LinuxCase{KEY_ESC, 1},
    LinuxCase{KEY_A, 30},
    LinuxCase{KEY_KPDOT, 83},
    LinuxCase{KEY_102ND, 86},
    LinuxCase{KEY_F12, 88},
    LinuxCase{KEY_NUMLOCK, 0x145},    // 0x45 is Pause in the key table
    LinuxCase{KEY_PAUSE, 0x45},
    LinuxCase{KEY_KPENTER, 0x11C},
    LinuxCase{KEY_RIGHTCTRL, 0x11D},
    LinuxCase{KEY_SYSRQ, 0x137},      // Print Screen
    LinuxCase{KEY_LEFTMETA, 0x15B},
    LinuxCase{KEY_COMPOSE, 0x15D},
    LinuxCase{KEY_RO, 0x73},
    LinuxCase{KEY_HANJA, 113},
    LinuxCase{KEY_HANGEUL, 114},
    LinuxCase{KEY_MUTE, 0x120},
    LinuxCase{KEY_F13, 100},
    LinuxCase{KEY_RESERVED, kNoKey},
    LinuxCase{KEY_ZENKAKUHANKAKU, kNoKey},
    LinuxCase{KEY_F24, kNoKey},
    LinuxCase{0xFFFF, kNoKey}));
// clang-format on

TEST(KeyCodeFromEventTest, EveryKnownEventIsANamedKeyAndEveryButtonIsReachable) {
  std::set<KeyCode> reachable;
  // The counter is 32-bit so the loop can pass 0xFFFF and end; a uint16_t counter would wrap to 0
  // and never stop.
  for (uint32_t linux_code = 0; linux_code <= 0xFFFF; ++linux_code) {
    KeyCode code = KeyCodeFromEvent(static_cast<uint16_t>(linux_code));
    if (code == kNoKey)
      continue;
    // ASSERT stops here, because the next line would dereference an empty optional.
    ASSERT_TRUE(KeyCodeToRow(code).has_value()) << linux_code;
    EXPECT_FALSE(KeyTable()[*KeyCodeToRow(code)].IsEmpty()) << linux_code;
    reachable.insert(code);
  }
  // Reachability proves each button and media key can be produced from some Linux event.
  for (const KeyButton& button : OrdinaryKeyButtons()) {
    EXPECT_TRUE(reachable.contains(button.key_code)) << "button " << button.button_id;
  }
  for (const MediaKey& media : MediaKeyList()) {
    EXPECT_TRUE(reachable.contains(media.key_code)) << media.name_key;
  }
}

TEST(KeyCodeFromEventTest, X11KeycodesAreEightAbove) {
  // X11 keycodes are Linux codes plus 8, so anything below 8 or far out of range gives kNoKey.
  EXPECT_EQ(KeyCodeFromX11Keycode(KEY_A + 8), 30);
  EXPECT_EQ(KeyCodeFromX11Keycode(7), kNoKey);
  EXPECT_EQ(KeyCodeFromX11Keycode(0xFFFFFFFF), kNoKey);
}

struct NameCase {
  const char* name;
  std::optional<KeyCode> expected;
};

class FindKeyByNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FindKeyByNameTest, AcceptsNameKeysShortNamesAndDisplayNames) {
  // Name keys and the short part after "IDS_KEYBOARD_" are matched without regard to case, and
  // display texts come from the lookup. "G10", an empty name and "#Error" never match.
  TextLookup texts = FakeLanguage({{"IDS_KEYBOARD_LCTRL", "Left Ctrl"}, {"MEDIA_MUTE_8", "Mute"}});
  EXPECT_EQ(FindKeyByName(GetParam().name, texts), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, FindKeyByNameTest, testing::Values(
    NameCase{"IDS_KEYBOARD_ESC", 1},
    NameCase{"ids_keyboard_esc", 1},
    NameCase{"Esc", 1},
    NameCase{"rshift", 54},            // the first of the two Right Shift rows
    NameCase{"MEDIA_MUTE_8", 0x120},
    NameCase{"mute", 0x120},           // display name
    NameCase{"LEFT CTRL", 29},
    NameCase{"g3", 514},
    NameCase{"G10", std::nullopt},
    NameCase{"IDS_KEYBOARD_", std::nullopt},
    NameCase{"", std::nullopt},
    NameCase{"#Error", std::nullopt},  // what a missing text reads as
    NameCase{"no such key", std::nullopt}));
// clang-format on

TEST(FindKeyByNameTest, WithoutLookupOnlyNameKeysCount) {
  // With an empty TextLookup, only name keys and their short forms resolve; display texts such as
  // "Left Ctrl" cannot be found.
  EXPECT_EQ(FindKeyByName("LCTRL", TextLookup()), 29);
  EXPECT_EQ(FindKeyByName("Left Ctrl", TextLookup()), std::nullopt);
}

}  // namespace
}  // namespace kelvoran::model
