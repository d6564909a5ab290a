// SPDX-License-Identifier: GPL-3.0-or-later
// Per-key colours for the user-defined lighting effect: one 512-byte colour
// set per profile, three bytes (red, green, blue) per key number, the same
// layout as the keyboard's colour area. Also the per-button base flags and
// the data the windows need to show a set. The pure parts live in
// colour_map.cpp, the sends in colour_map_device.cpp. Window thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/command_protocol.h"
#include "model/key_buttons.h"
#include "model/profile_params.h"
#include "model/rgb.h"

namespace kelvoran::model {

inline constexpr size_t kColourSetSize = 512;
// The highest key number whose three bytes fit a set.
inline constexpr uint8_t kMaxKeyNumber = kColourSetSize / 3 - 1;
// A set goes out in chunks of 18 keys (54 bytes); the keyboard has 144 keys,
// so 144 / 18 + 1 = 9 chunks cover key numbers 0..161.
inline constexpr size_t kColourChunkKeys = 18;
inline constexpr size_t kColourChunkBytes = 3 * kColourChunkKeys;
inline constexpr size_t kColourKeyCount = 144;
inline constexpr size_t kColourChunkCount = kColourKeyCount / kColourChunkKeys + 1;

// Offset of key `key_number` of profile `profile` in the keyboard's colour area.
constexpr uint16_t ColourAreaOffset(int profile, size_t key_number) {
  return static_cast<uint16_t>(profile * static_cast<int>(kColourSetSize) +
                               3 * static_cast<int>(key_number));
}

class ColourMap {
 public:
  // The three colour bytes of a key; 0 for a profile or key number out of range.
  Rgb KeyColour(int profile, size_t key_number) const;
  // Stores a key's colour in memory only. False (nothing stored) when out of
  // range.
  bool StoreKeyColour(int profile, size_t key_number, Rgb colour);
  // One profile's whole set; a profile outside 0..2 is taken as 0.
  std::span<const uint8_t, kColourSetSize> Set(int profile) const;

  bool operator==(const ColourMap&) const = default;

 private:
  std::array<std::array<uint8_t, kColourSetSize>, kProfileCount> sets_{};
};

bool IsValidColourKey(int profile, size_t key_number);

// Per profile, per button of PaintableButtons() (same order): the button
// shows the set's base colour and follows it when that colour changes.
using BaseFlags = std::array<std::array<bool, kPaintableButtonCount>, kProfileCount>;

// Flag := the colour of the button's key number equals `base_colour`, for all
// three profiles and every paintable button.
BaseFlags RecomputeBaseFlags(const ColourMap& map, Rgb base_colour);

struct ButtonColour {
  uint16_t button_id;
  uint8_t key_number;
  Rgb colour{};
};

// What showing a set paints: every paintable button with its key's colour in
// `profile`'s set, in PaintableButtons() order. Clearing the colours touches
// the same buttons (PaintableButtons()).
std::vector<ButtonColour> ButtonColours(const ColourMap& map, int profile);

// After a base-colour change: stores `new_base` for every base-flagged button
// of `profile` and returns those buttons in order, so the caller can paint
// them, save their entries and then send the set. G-key buttons share one key
// number, so any flagged G key recolours all nine.
std::vector<ButtonColour> RecolourBaseKeys(ColourMap& map, const BaseFlags& flags, int profile,
                                           Rgb new_base);

// ---- Device side (colour_map_device.cpp) ----

// Sends one key's colour (begin, three bytes with command 17, end), then
// stores it. Sends nothing and returns kBadProfile when out of range;
// otherwise the first failing command's result (the colour is stored anyway).
device::CommandResult SetKeyColour(device::CommandProtocol& protocol, ColourMap& map, int profile,
                                   size_t key_number, Rgb colour);

// Sends `profile`'s set in kColourChunkCount chunks of 54 bytes between one
// begin and end; the last bytes of a set (486..511) are never sent.
device::CommandResult SendColourMap(device::CommandProtocol& protocol, const ColourMap& map,
                                    int profile);

}  // namespace kelvoran::model
