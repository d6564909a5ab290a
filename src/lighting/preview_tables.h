// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed data the lighting preview animates with: where the keys sit on
// the picture (grid, snake, rings), the colour wheel, the brightness curves
// and the glow decay. Key buttons are named by their key number (the colour
// slot of model/key_buttons.h), so the painter and the colour sets agree.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/rgb.h"

namespace kelvoran::lighting {

inline constexpr size_t kKeyNumberCount = 126;  // key numbers 0..125
inline constexpr int kGridRows = 6;
inline constexpr int kGridColumns = 23;
inline constexpr size_t kSnakeLength = 106;
inline constexpr size_t kRingCount = 12;
inline constexpr size_t kWheelSize = 192;
inline constexpr int kNoKeyHere = -1;

// The key number a key button lights; kNoKeyNumber for an unknown button.
inline constexpr uint8_t kNoKeyNumber = 0xFF;
uint8_t KeyNumberOfButton(uint16_t button_id);

// Key number of each grid cell, kNoKeyHere where no key sits. Wide keys fill
// two cells.
using KeyGrid = std::array<std::array<int, kGridColumns>, kGridRows>;
const KeyGrid& Grid();
// The painted keys in serpentine order (Fn included, Right Win and G keys not).
const std::array<uint8_t, kSnakeLength>& Snake();
// Key numbers of ring i around the O key.
std::span<const uint8_t> Ring(size_t ring);
// A fixed scattered visiting order of the snake positions 0..105.
const std::array<uint8_t, kSnakeLength>& TwinkleOrder();

// The grid cell a key sits in first (row-major); {-1, -1} when none.
struct GridCell {
  int row = -1;
  int column = -1;
};
GridCell CellOf(uint8_t key_number);

// Colour wheel entry `index mod 192`.
model::Rgb Wheel(int index);
// Curves of brightness 0..255.
uint8_t Breathing96(int index);   // index mod 96
uint8_t Breathing128(int index);  // index mod 128
uint8_t Pulse128(int index);      // index 0..128; 0 outside
// Each of red, green and blue scaled by brightness / 255.
model::Rgb Scaled(model::Rgb colour, uint8_t brightness);

// The four glow decay tables.
enum class DecayTable { kTwinkleAndRain, kRipple, kShow, kCornerRipple };
uint8_t Decayed(DecayTable table, uint8_t brightness);

// Effect 14's lighting script: the keys of each step of its first stage and
// the sixteen pairs of its second.
inline constexpr size_t kShowSteps = 20;
inline constexpr size_t kShowPairs = 16;
std::span<const uint8_t> ShowStep(size_t step);
std::span<const uint8_t, 2> ShowPair(size_t pair);

}  // namespace kelvoran::lighting
