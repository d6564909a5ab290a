// SPDX-License-Identifier: GPL-3.0-or-later
// Conversions between the UTF-8 the program works in and the UTF-16 that
// profile files, macro names and some INI files carry.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kelvoran::text {

// Invalid sequences become U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Little-endian UTF-16 bytes (no BOM) to UTF-8; an odd trailing byte is ignored.
std::string Utf16LeBytesToUtf8(std::span<const uint8_t> bytes);
// UTF-8 to little-endian UTF-16 bytes (no BOM).
std::string Utf8ToUtf16LeBytes(std::string_view utf8);

// Control characters: C0 (U+0000..U+001F), DEL and C1 (U+0080..U+009F).
bool IsControlCharacter(char32_t cp);
bool HoldsControlCharacter(std::u16string_view utf16);

// `utf8` safe to show on a terminal: each control character written as
// \u001b (the way JSON writes it), each byte that is not UTF-8 as \xff, the
// rest as it is. With `keep_newlines`, '\n' stays a line break.
std::string EscapeControlCharacters(std::string_view utf8, bool keep_newlines = false);

// Number of code points, and the first `count` code points of a UTF-8 text.
size_t CodePointCount(std::string_view utf8);
std::string TruncateCodePoints(std::string_view utf8, size_t count);

}  // namespace kelvoran::text
