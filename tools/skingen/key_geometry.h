// SPDX-License-Identifier: GPL-3.0-or-later
// Where every key of the default skin's keyboard picture sits. One row per
// button: its layout key, its legends and its rectangle in key units (1 u is
// one ordinary key), measured from the top-left of the function-key row.
// The G-key row sits above it at negative y.
#pragma once

#include <array>
#include <charconv>
#include <string_view>

namespace kelvoran::skingen {

struct KeyCap {
  const char* key;     // layout key in section "BUTTONINFO"
  const char* top;     // upper legend, or the only one
  const char* bottom;  // lower legend; empty for a single legend
  double x;
  double y;
  double w;
  double h;
};

// clang-format off
inline constexpr std::array<KeyCap, 116> kKeyCaps = {{
    // G keys
    {"FUNC_G1", "G1", "", 0, -1.1, 1, 0.8},
    {"FUNC_G2", "G2", "", 1, -1.1, 1, 0.8},
    {"FUNC_G3", "G3", "", 2, -1.1, 1, 0.8},
    {"FUNC_G4", "G4", "", 3, -1.1, 1, 0.8},
    {"FUNC_G5", "G5", "", 4, -1.1, 1, 0.8},
    {"FUNC_G6", "G6", "", 5, -1.1, 1, 0.8},
    {"FUNC_G7", "G7", "", 6, -1.1, 1, 0.8},
    {"FUNC_G8", "G8", "", 7, -1.1, 1, 0.8},
    {"FUNC_G9", "G9", "", 8, -1.1, 1, 0.8},
    // Function row
    {"KEY_001", "Esc", "", 0, 0, 1, 1},
    {"KEY_03B", "F1", "", 2, 0, 1, 1},
    {"KEY_03C", "F2", "", 3, 0, 1, 1},
    {"KEY_03D", "F3", "", 4, 0, 1, 1},
    {"KEY_03E", "F4", "", 5, 0, 1, 1},
    {"KEY_03F", "F5", "", 6.5, 0, 1, 1},
    {"KEY_040", "F6", "", 7.5, 0, 1, 1},
    {"KEY_041", "F7", "", 8.5, 0, 1, 1},
    {"KEY_042", "F8", "", 9.5, 0, 1, 1},
    {"KEY_043", "F9", "", 11, 0, 1, 1},
    {"KEY_044", "F10", "", 12, 0, 1, 1},
    {"KEY_057", "F11", "", 13, 0, 1, 1},
    {"KEY_058", "F12", "", 14, 0, 1, 1},
    {"KEY_0B7", "PrtSc", "", 15.5, 0, 1, 1},
    {"KEY_046", "ScrLk", "", 16.5, 0, 1, 1},
    {"KEY_045", "Pause", "", 17.5, 0, 1, 1},
    // Number row
    {"KEY_029", "~", "`", 0, 1.5, 1, 1},
    {"KEY_002", "!", "1", 1, 1.5, 1, 1},
    {"KEY_003", "@", "2", 2, 1.5, 1, 1},
    {"KEY_004", "#", "3", 3, 1.5, 1, 1},
    {"KEY_005", "$", "4", 4, 1.5, 1, 1},
    {"KEY_006", "%", "5", 5, 1.5, 1, 1},
    {"KEY_007", "^", "6", 6, 1.5, 1, 1},
    {"KEY_008", "&", "7", 7, 1.5, 1, 1},
    {"KEY_009", "*", "8", 8, 1.5, 1, 1},
    {"KEY_00A", "(", "9", 9, 1.5, 1, 1},
    {"KEY_00B", ")", "0", 10, 1.5, 1, 1},
    {"KEY_00C", "_", "-", 11, 1.5, 1, 1},
    {"KEY_00D", "+", "=", 12, 1.5, 1, 1},
    {"KEY_00E", "Backspace", "", 13, 1.5, 2, 1},
    {"KEY_0D2", "Ins", "", 15.5, 1.5, 1, 1},
    {"KEY_0C7", "Home", "", 16.5, 1.5, 1, 1},
    {"KEY_0C9", "PgUp", "", 17.5, 1.5, 1, 1},
    {"KEY_0C5", "Num", "", 19, 1.5, 1, 1},
    {"KEY_0B5", "/", "", 20, 1.5, 1, 1},
    {"KEY_037", "*", "", 21, 1.5, 1, 1},
    {"KEY_04A", "\u2212", "", 22, 1.5, 1, 1},
    // Tab row
    {"KEY_00F", "Tab", "", 0, 2.5, 1.5, 1},
    {"KEY_010", "Q", "", 1.5, 2.5, 1, 1},
    {"KEY_011", "W", "", 2.5, 2.5, 1, 1},
    {"KEY_012", "E", "", 3.5, 2.5, 1, 1},
    {"KEY_013", "R", "", 4.5, 2.5, 1, 1},
    {"KEY_014", "T", "", 5.5, 2.5, 1, 1},
    {"KEY_015", "Y", "", 6.5, 2.5, 1, 1},
    {"KEY_016", "U", "", 7.5, 2.5, 1, 1},
    {"KEY_017", "I", "", 8.5, 2.5, 1, 1},
    {"KEY_018", "O", "", 9.5, 2.5, 1, 1},
    {"KEY_019", "P", "", 10.5, 2.5, 1, 1},
    {"KEY_01A", "{", "[", 11.5, 2.5, 1, 1},
    {"KEY_01B", "}", "]", 12.5, 2.5, 1, 1},
    {"KEY_02B", "|", "\\", 13.5, 2.5, 1.5, 1},
    {"KEY_0D3", "Del", "", 15.5, 2.5, 1, 1},
    {"KEY_0CF", "End", "", 16.5, 2.5, 1, 1},
    {"KEY_0D1", "PgDn", "", 17.5, 2.5, 1, 1},
    {"KEY_047", "7", "Home", 19, 2.5, 1, 1},
    {"KEY_048", "8", "\u2191", 20, 2.5, 1, 1},
    {"KEY_049", "9", "PgUp", 21, 2.5, 1, 1},
    {"KEY_04E", "+", "", 22, 2.5, 1, 2},
    // Caps row
    {"KEY_03A", "Caps Lock", "", 0, 3.5, 1.75, 1},
    {"KEY_01E", "A", "", 1.75, 3.5, 1, 1},
    {"KEY_01F", "S", "", 2.75, 3.5, 1, 1},
    {"KEY_020", "D", "", 3.75, 3.5, 1, 1},
    {"KEY_021", "F", "", 4.75, 3.5, 1, 1},
    {"KEY_022", "G", "", 5.75, 3.5, 1, 1},
    {"KEY_023", "H", "", 6.75, 3.5, 1, 1},
    {"KEY_024", "J", "", 7.75, 3.5, 1, 1},
    {"KEY_025", "K", "", 8.75, 3.5, 1, 1},
    {"KEY_026", "L", "", 9.75, 3.5, 1, 1},
    {"KEY_027", ":", ";", 10.75, 3.5, 1, 1},
    {"KEY_028", "\"", "'", 11.75, 3.5, 1, 1},
    {"KEY_01C", "Enter", "", 12.75, 3.5, 2.25, 1},
    {"KEY_04B", "4", "\u2190", 19, 3.5, 1, 1},
    {"KEY_04C", "5", "", 20, 3.5, 1, 1},
    {"KEY_04D", "6", "\u2192", 21, 3.5, 1, 1},
    // Shift row
    {"KEY_02A", "Shift", "", 0, 4.5, 1.25, 1},
    {"KEY_056", "|", "\\", 1.25, 4.5, 1, 1},
    {"KEY_02C", "Z", "", 2.25, 4.5, 1, 1},
    {"KEY_02D", "X", "", 3.25, 4.5, 1, 1},
    {"KEY_02E", "C", "", 4.25, 4.5, 1, 1},
    {"KEY_02F", "V", "", 5.25, 4.5, 1, 1},
    {"KEY_030", "B", "", 6.25, 4.5, 1, 1},
    {"KEY_031", "N", "", 7.25, 4.5, 1, 1},
    {"KEY_032", "M", "", 8.25, 4.5, 1, 1},
    {"KEY_033", "<", ",", 9.25, 4.5, 1, 1},
    {"KEY_034", ">", ".", 10.25, 4.5, 1, 1},
    {"KEY_035", "?", "/", 11.25, 4.5, 1, 1},
    {"KEY_073", "_", "\\", 12.25, 4.5, 1, 1},
    {"KEY_036", "Shift", "", 13.25, 4.5, 1.75, 1},
    {"KEY_0C8", "\u2191", "", 16.5, 4.5, 1, 1},
    {"KEY_04F", "1", "End", 19, 4.5, 1, 1},
    {"KEY_050", "2", "\u2193", 20, 4.5, 1, 1},
    {"KEY_051", "3", "PgDn", 21, 4.5, 1, 1},
    {"KEY_09C", "Enter", "", 22, 4.5, 1, 2},
    // Bottom row
    {"KEY_01D", "Ctrl", "", 0, 5.5, 1.25, 1},
    {"KEY_0DB", "Win", "", 1.25, 5.5, 1.25, 1},
    {"KEY_038", "Alt", "", 2.5, 5.5, 1.25, 1},
    {"KEY_039", "", "", 3.75, 5.5, 6.25, 1},
    {"KEY_0B8", "Alt", "", 10, 5.5, 1, 1},
    {"KEY_FN", "Fn", "", 11, 5.5, 1, 1},
    {"KEY_0DD", "Menu", "", 12, 5.5, 1, 1},
    {"KEY_0DC", "Win", "", 13, 5.5, 1, 1},
    {"KEY_09D", "Ctrl", "", 14, 5.5, 1, 1},
    {"KEY_0CB", "\u2190", "", 15.5, 5.5, 1, 1},
    {"KEY_0D0", "\u2193", "", 16.5, 5.5, 1, 1},
    {"KEY_0CD", "\u2192", "", 17.5, 5.5, 1, 1},
    {"KEY_052", "0", "Ins", 19, 5.5, 2, 1},
    {"KEY_053", ".", "Del", 21, 5.5, 1, 1},
}};
// clang-format on

// Caps whose legends the program draws from the desktop's keyboard layout
// (the positions of model/key_legends.cpp): the picture leaves them blank.
// Layout codes: the number row, the letter rows with their punctuation, the
// key beside the left Shift and the Japanese Ro key.
inline bool FollowsLayout(std::string_view key) {
  if (!key.starts_with("KEY_") || key.size() != 7)
    return false;
  unsigned code = 0;
  const auto [end, error] = std::from_chars(key.data() + 4, key.data() + 7, code, 16);
  if (error != std::errc() || end != key.data() + 7)
    return false;
  return (code >= 0x02 && code <= 0x0D) || (code >= 0x10 && code <= 0x1B) ||
         (code >= 0x1E && code <= 0x29) || (code >= 0x2B && code <= 0x35) || code == 0x56 ||
         code == 0x73;
}

}  // namespace kelvoran::skingen
