// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

// U+FFFD, given for every decoding error.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `pos`, advancing it; malformed input yields U+FFFD
// and consumes one byte so decoding always makes progress.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  // Reads each byte as unsigned, so the tests against 0x80 and higher work.
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  // Callers make sure pos < s.size().
  unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  size_t extra = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // The lead byte sets how many continuation bytes follow and the lowest code point that length
  // may carry. The minimum rejects overlong forms. Continuation bytes and 0xF8..0xFF as lead bytes
  // give one replacement each.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
    min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
    min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
    min = 0x10000;
  } else {
    ++pos;
    return kReplacement;
  }
  // pos + extra is the index of the last byte. A sequence cut off at the end of the text costs
  // only its lead byte.
  if (pos + extra >= s.size()) {
    ++pos;
    return kReplacement;
  }
  for (size_t i = 1; i <= extra; ++i) {
    // On a bad continuation byte only the lead is consumed, so the next byte is decoded on its
    // own.
    if ((byte(pos + i) & 0xC0) != 0x80) {
      ++pos;
      return kReplacement;
    }
    cp = (cp << 6) | (byte(pos + i) & 0x3F);
  }
  // The whole sequence is consumed before the range test. The overlong C0 80, a value above
  // 0x10FFFF, or a surrogate such as ED A0 80 gives one U+FFFD for all its bytes.
  pos += extra + 1;
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return kReplacement;
  return cp;
}

// Expects cp <= 0x10FFFF. For example, 0x20AC gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

constexpr std::string_view kHexDigits = "0123456789abcdef";

// Writes four characters, for example 0xC3 gives "\xc3".
void AppendEscapedByte(std::string& out, unsigned char byte) {
  out += "\\x";
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

}  // namespace

// C0 controls, DEL and the C1 controls.
bool IsControlCharacter(char32_t cp) {
  return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
}

// Code units are tested without pairing surrogates. Every control lies below 0xD800, so a
// surrogate never matches.
bool HoldsControlCharacter(std::u16string_view utf16) {
  for (char16_t unit : utf16) {
    if (IsControlCharacter(unit))
      return true;
  }
  return false;
}

std::string EscapeControlCharacters(std::string_view utf8, bool keep_newlines) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    const size_t start = pos;
    const char32_t cp = DecodeUtf8(utf8, pos);
    const std::string_view bytes = utf8.substr(start, pos - start);
    // Only the bytes tell a real encoded U+FFFD apart from a decoding error. Each bad byte becomes
    // "\xNN": C0 80 gives "\xc0\x80".
    if (cp == kReplacement && bytes != "\xEF\xBF\xBD") {
      for (char byte : bytes)
        AppendEscapedByte(out, static_cast<unsigned char>(byte));
    } else if (IsControlCharacter(cp) && !(keep_newlines && cp == '\n')) {
      out += "\\u00";
      out += kHexDigits[cp >> 4];
      out += kHexDigits[cp & 0xF];
    } else {
      out += bytes;
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  // A UTF-16 text never has more units than its UTF-8 form has bytes.
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t cp = DecodeUtf8(utf8, pos);
    // Splits into a surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving D83D then DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size());
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t unit = utf16[i];
    // Only a high surrogate followed by a low one is joined into one code point. A lone surrogate
    // of either kind becomes U+FFFD.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      char32_t low = utf16[++i];
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::string Utf16LeBytesToUtf8(std::span<const uint8_t> bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  // Each pair of bytes is read low byte first. An odd last byte is dropped, and empty input gives
  // "".
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
  }
  return Utf16ToUtf8(units);
}

// The output has two bytes per unit, low byte first, with no byte-order mark.
std::string Utf8ToUtf16LeBytes(std::string_view utf8) {
  std::u16string units = Utf8ToUtf16(utf8);
  std::string bytes;
  bytes.reserve(units.size() * 2);
  for (char16_t unit : units) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

size_t CodePointCount(std::string_view utf8) {
  size_t count = 0;
  size_t pos = 0;
  // Each malformed byte, or each rejected whole sequence, counts as one code point, as DecodeUtf8
  // consumes it.
  while (pos < utf8.size()) {
    DecodeUtf8(utf8, pos);
    ++count;
  }
  return count;
}

std::string TruncateCodePoints(std::string_view utf8, size_t count) {
  size_t pos = 0;
  // The text is cut only between code points. A count past the end gives the whole text, and a
  // count of 0 gives "".
  for (size_t n = 0; n < count && pos < utf8.size(); ++n)
    DecodeUtf8(utf8, pos);
  return std::string(utf8.substr(0, pos));
}

}  // namespace kelvoran::text
