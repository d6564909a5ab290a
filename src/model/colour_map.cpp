// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/colour_map.h"

namespace kelvoran::model {

// Valid means a profile in 0..kProfileCount-1 and a key number of at most kMaxKeyNumber (169), so
// the key's three bytes at 3 * key_number end at byte 509 at the latest, inside the 512-byte set.
bool IsValidColourKey(int profile, size_t key_number) {
  return profile >= 0 && profile < kProfileCount && key_number <= kMaxKeyNumber;
}

// Both this and StoreKeyColour check the range first; this returns an all-zero Rgb rather than
// reading outside sets_.
Rgb ColourMap::KeyColour(int profile, size_t key_number) const {
  if (!IsValidColourKey(profile, key_number))
    return Rgb{};
  const auto& set = sets_[profile];
  // Bytes run red, green, blue from 3 * key_number: key 10, for example, reads bytes 30, 31 and
  // 32.
  return Rgb{set[3 * key_number], set[3 * key_number + 1], set[3 * key_number + 2]};
}

bool ColourMap::StoreKeyColour(int profile, size_t key_number, Rgb colour) {
  if (!IsValidColourKey(profile, key_number))
    return false;
  auto& set = sets_[profile];
  set[3 * key_number] = colour.red;
  set[3 * key_number + 1] = colour.green;
  set[3 * key_number + 2] = colour.blue;
  return true;
}

std::span<const uint8_t, kColourSetSize> ColourMap::Set(int profile) const {
  // Set has no failure result, so an out-of-range profile falls back to set 0 instead of indexing
  // past sets_.
  return sets_[profile >= 0 && profile < kProfileCount ? profile : 0];
}

BaseFlags RecomputeBaseFlags(const ColourMap& map, Rgb base_colour) {
  BaseFlags flags{};
  const auto& buttons = PaintableButtons();
  for (int profile = 0; profile < kProfileCount; ++profile) {
    for (size_t i = 0; i < buttons.size(); ++i) {
      // Flags follow PaintableButtons() index order, so flags[profile][i] always describes
      // buttons[i]; every profile is compared with the same base colour.
      flags[profile][i] = map.KeyColour(profile, buttons[i].key_number) == base_colour;
    }
  }
  return flags;
}

std::vector<ButtonColour> ButtonColours(const ColourMap& map, int profile) {
  std::vector<ButtonColour> colours;
  for (const KeyButton& button : PaintableButtons()) {
    colours.push_back(
        {button.button_id, button.key_number, map.KeyColour(profile, button.key_number)});
  }
  return colours;
}

std::vector<ButtonColour> RecolourBaseKeys(ColourMap& map, const BaseFlags& flags, int profile,
                                           Rgb new_base) {
  std::vector<ButtonColour> recoloured;
  // An out-of-range profile stores nothing and returns an empty list, so the caller paints and
  // sends nothing.
  if (profile < 0 || profile >= kProfileCount)
    return recoloured;
  const auto& buttons = PaintableButtons();
  for (size_t i = 0; i < buttons.size(); ++i) {
    // Only base-flagged buttons change; a button the user painted by hand keeps its colour.
    if (!flags[profile][i])
      continue;
    map.StoreKeyColour(profile, buttons[i].key_number, new_base);
    recoloured.push_back({buttons[i].button_id, buttons[i].key_number, new_base});
  }
  return recoloured;
}

}  // namespace kelvoran::model
