// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_legends.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace kelvoran::model {
namespace {

// Linux input key codes: KEY_GRAVE, KEY_1..KEY_EQUAL, KEY_Q..KEY_RIGHTBRACE,
// KEY_A..KEY_APOSTROPHE, KEY_BACKSLASH, KEY_Z..KEY_SLASH, KEY_102ND, KEY_RO.
constexpr std::array<uint16_t, 49> kLayoutPositions = {
    41, 2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 16, 17, 18, 19,
    20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38,
    39, 40, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 86, 89};

// One row of the US table: a Linux input key code and the unshifted and shifted symbols the
// default caps print at that position.
struct UsSymbols {
  uint16_t linux_key_code;
  std::string_view base;
  std::string_view shifted;
};

// What the default picture's caps have always said.
constexpr std::array<UsSymbols, kLayoutPositions.size()> kUsSymbols = {{
    {41, "`", "~"},  {2, "1", "!"},   {3, "2", "@"},   {4, "3", "#"},   {5, "4", "$"},
    {6, "5", "%"},   {7, "6", "^"},   {8, "7", "&"},   {9, "8", "*"},   {10, "9", "("},
    {11, "0", ")"},  {12, "-", "_"},  {13, "=", "+"},  {16, "q", "Q"},  {17, "w", "W"},
    {18, "e", "E"},  {19, "r", "R"},  {20, "t", "T"},  {21, "y", "Y"},  {22, "u", "U"},
    {23, "i", "I"},  {24, "o", "O"},  {25, "p", "P"},  {26, "[", "{"},  {27, "]", "}"},
    {30, "a", "A"},  {31, "s", "S"},  {32, "d", "D"},  {33, "f", "F"},  {34, "g", "G"},
    {35, "h", "H"},  {36, "j", "J"},  {37, "k", "K"},  {38, "l", "L"},  {39, ";", ":"},
    {40, "'", "\""}, {43, "\\", "|"}, {44, "z", "Z"},  {45, "x", "X"},  {46, "c", "C"},
    {47, "v", "V"},  {48, "b", "B"},  {49, "n", "N"},  {50, "m", "M"},  {51, ",", "<"},
    {52, ".", ">"},  {53, "/", "?"},  {86, "\\", "|"}, {89, "\\", "_"},
}};

// Serves as the LayoutSymbols that UsEnglish passes to FromLayout, and as the fallback there. It
// is a linear search of kUsSymbols that gives nothing for codes the table does not list.
std::optional<PositionSymbols> UsSymbolsAt(uint16_t linux_key_code) {
  for (const UsSymbols& us : kUsSymbols) {
    if (us.linux_key_code == linux_key_code) {
      // Only a single ASCII a..z base counts as a letter and gets its shifted form as capital. So
      // 16 gives {"q", "Q", "Q"}, while 39 gives {";", ":", ""} with no capital.
      const bool letter = us.base.size() == 1 && us.base[0] >= 'a' && us.base[0] <= 'z';
      return PositionSymbols{std::string(us.base), std::string(us.shifted),
                             letter ? std::string(us.shifted) : std::string()};
    }
  }
  return std::nullopt;
}

// A letter key shows its capital alone, as caps do; a key whose shifted
// symbol is something else (the French é/2) shows both.
bool IsLetterKey(const PositionSymbols& symbols) {
  // Example: US q has capital "Q" and shifted "Q", so it is a letter. The French é/2 key has
  // capital "É" but shifted "2", so it is not.
  return !symbols.capital.empty() &&
         (symbols.shifted.empty() || symbols.shifted == symbols.capital);
}

std::optional<KeyLegend> LegendOf(const PositionSymbols& symbols) {
  if (IsLetterKey(symbols)) {
    return KeyLegend{symbols.capital, {}};
  }
  // Nothing printable on either level. FromLayout then falls back to the US entry for this
  // position.
  if (symbols.base.empty() && symbols.shifted.empty()) {
    return std::nullopt;
  }
  // With one level empty, or both levels equal, the key gets a single legend from whichever level
  // is non-empty.
  if (symbols.base.empty() || symbols.shifted.empty() || symbols.base == symbols.shifted) {
    return KeyLegend{symbols.base.empty() ? symbols.shifted : symbols.base, {}};
  }
  // Two legends, shifted above and base below. For example, ";" with ":" gives top ":" and bottom
  // ";".
  return KeyLegend{symbols.shifted, symbols.base};
}

bool IsDigit(std::string_view s) {
  return s.size() == 1 && s[0] >= '0' && s[0] <= '9';
}

// A number key is called by its digit on either level, as the French row
// with its symbols below is.
std::string NameOf(const PositionSymbols& symbols) {
  if (IsLetterKey(symbols)) {
    return symbols.capital;
  }
  // Examples: US "1"/"!" is named "1" by its base. French "&"/"1" has a non-digit base and a digit
  // when shifted, so it is named "1" by the shifted level. ";"/":" has no digit, so it is named by
  // its base ";".
  if (IsDigit(symbols.base) || !IsDigit(symbols.shifted)) {
    return symbols.base.empty() ? symbols.shifted : symbols.base;
  }
  return symbols.shifted;
}

}  // namespace

std::span<const uint16_t> LayoutKeyPositions() {
  return kLayoutPositions;
}

// Clearing the names makes NameOf give nothing, so KeyDisplayName uses the language file's name
// for every key.
KeyLegends KeyLegends::UsEnglish() {
  KeyLegends legends = FromLayout(UsSymbolsAt);
  for (Entry& entry : legends.entries_) {
    entry.name.clear();
  }
  return legends;
}

KeyLegends KeyLegends::FromLayout(const LayoutSymbols& symbols) {
  KeyLegends legends;
  // Positions that KeyCodeFromEvent does not map to a key code are left out, so Find gives nothing
  // for them.
  for (uint16_t position : kLayoutPositions) {
    const KeyCode code = KeyCodeFromEvent(position);
    if (code == kNoKey) {
      continue;
    }
    // An empty function counts as a layout that gives nothing anywhere, so every position takes
    // the US fallback.
    std::optional<PositionSymbols> given = symbols ? symbols(position) : std::nullopt;
    std::optional<KeyLegend> legend = given ? model::LegendOf(*given) : std::nullopt;
    if (!legend) {
      // Nothing printable here: the US cap and the language file's name.
      legends.entries_.push_back({code, *model::LegendOf(*UsSymbolsAt(position)), {}});
      continue;
    }
    legends.entries_.push_back({code, *legend, model::NameOf(*given)});
  }
  return legends;
}

// Linear search in which the first entry with the code wins.
const KeyLegends::Entry* KeyLegends::Find(KeyCode code) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(),
                                  [code](const Entry& entry) { return entry.code == code; });
  return found == entries_.end() ? nullptr : &*found;
}

std::optional<KeyLegend> KeyLegends::LegendOf(KeyCode code) const {
  const Entry* entry = Find(code);
  return entry ? std::optional<KeyLegend>(entry->legend) : std::nullopt;
}

std::optional<std::string> KeyLegends::NameOf(KeyCode code) const {
  const Entry* entry = Find(code);
  // An empty name means the language file names the key, so nothing is returned.
  return entry && !entry->name.empty() ? std::optional<std::string>(entry->name) : std::nullopt;
}

std::string KeyDisplayName(KeyCode code, const TextLookup& text, const KeyLegends& legends) {
  if (IsGKey(code)) {
    // G keys are numbered from 1: kKeyFirstGKey gives "G1", and the next code gives "G2".
    return GKeyName(code - kKeyFirstGKey + 1);
  }
  if (std::optional<std::string> name = legends.NameOf(code)) {
    return *std::move(name);
  }
  return KeyName(code, text);
}

}  // namespace kelvoran::model
