// SPDX-License-Identifier: GPL-3.0-or-later
// Legends and names of the keys whose caps depend on the desktop's keyboard
// layout (the number row, the letter rows and their punctuation): what a
// German or French owner reads on the caps instead of the US symbols. Plain
// data built from the symbols a layout gives each key position; reading the
// layout itself is left to the front end.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/key_table.h"

namespace kelvoran::model {

// What a layout types at one key position, as UTF-8; empty where a level
// types nothing printable (a dead key gives its accent as a character).
struct PositionSymbols {
  std::string base;     // unshifted
  std::string shifted;  // with Shift
  std::string capital;  // the capital of `base` when it is a letter, else empty
};

// The layout's symbols at a Linux input key code; nothing where it has none.
using LayoutSymbols = std::function<std::optional<PositionSymbols>(uint16_t linux_key_code)>;

struct KeyLegend {
  std::string top;     // the only legend, or the shifted symbol above
  std::string bottom;  // the unshifted symbol below; empty for a single legend
  bool operator==(const KeyLegend&) const = default;
};

// Linux input key codes of the positions whose caps follow the layout.
std::span<const uint16_t> LayoutKeyPositions();

class KeyLegends {
 public:
  // No legends and no names of its own: every key keeps its table name.
  KeyLegends() = default;
  // The US legends the default picture has always shown; names stay the
  // language file's.
  static KeyLegends UsEnglish();
  // A layout's legends and names. A position the layout leaves empty keeps
  // its US legend and its language-file name.
  static KeyLegends FromLayout(const LayoutSymbols& symbols);

  // Nothing for keys whose cap does not follow the layout.
  std::optional<KeyLegend> LegendOf(KeyCode code) const;
  // The layout's name for a key: a letter's capital, the digit of a number
  // key, else its unshifted symbol. Nothing where the language file names it.
  std::optional<std::string> NameOf(KeyCode code) const;

 private:
  struct Entry {
    KeyCode code = kNoKey;
    KeyLegend legend;
    std::string name;  // empty: the language file's name
  };
  const Entry* Find(KeyCode code) const;

  std::vector<Entry> entries_;
};

// The one name shown for a key anywhere in the windows (tooltips, the key
// editor, accessible names): "G1".."G9" for the G keys, the layout's name
// where it has one, else the language text of KeyName.
std::string KeyDisplayName(KeyCode code, const TextLookup& text, const KeyLegends& legends);

}  // namespace kelvoran::model
