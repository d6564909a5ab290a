// SPDX-License-Identifier: GPL-3.0-or-later
#include "lighting/wave_planes.h"

namespace kelvoran::lighting {
namespace {

// A right shift moves bit r to bit r - 1, one row up; a bit in row 0 drops out.
uint8_t Up(uint8_t bits) {
  return static_cast<uint8_t>(bits >> 1);
}
// A left shift moves bit r to bit r + 1, one row down; the cast back to uint8_t drops bit 7.
uint8_t Down(uint8_t bits) {
  return static_cast<uint8_t>(bits << 1);
}

}  // namespace

void WaveGroup::Seed(int column, int row) {
  // Only columns 0..kLastWaveColumn and rows 0..7, the bits a byte holds, can be seeded; column 23
  // is never set here.
  if (column < 0 || column > kLastWaveColumn || row < 0 || row > 7)
    return;
  const auto bit = static_cast<uint8_t>(1u << row);
  for (Plane* plane : {&up_left, &up_right, &down_left, &down_right})
    (*plane)[static_cast<size_t>(column)] |= bit;
}

void WaveGroup::Spread() {
  // Left-moving planes walk the columns upwards so a bit moves one column per
  // pass; the right-moving ones walk downwards for the same reason.
  up_left[0] = Up(up_left[0]);
  down_left[0] = Down(down_left[0]);
  // Column c's unshifted byte is ORed into c - 1, which was already shifted, so a bit copies one
  // column left in the same row and moves up or down in its own column.
  for (size_t c = 1; c <= kLastWaveColumn; ++c) {
    up_left[c - 1] |= up_left[c];
    up_left[c] = Up(up_left[c]);
    down_left[c - 1] |= down_left[c];
    down_left[c] = Down(down_left[c]);
  }
  up_right[kLastWaveColumn] = Up(up_right[kLastWaveColumn]);
  down_right[kLastWaveColumn] = Down(down_right[kLastWaveColumn]);
  for (size_t c = kLastWaveColumn; c-- > 0;) {
    up_right[c + 1] |= up_right[c];
    up_right[c] = Up(up_right[c]);
    down_right[c + 1] |= down_right[c];
    down_right[c] = Down(down_right[c]);
  }
}

void WaveGroup::MoveVertically() {
  for (size_t c = 0; c <= kLastWaveColumn; ++c) {
    up_left[c] = Up(up_left[c]);
    up_right[c] = Up(up_right[c]);
    down_left[c] = Down(down_left[c]);
    down_right[c] = Down(down_right[c]);
  }
}

// Column 23 is accepted and read even though Seed and Spread never write it; anything outside
// 0..23 reads as 0.
uint8_t WaveGroup::ColumnBits(int column) const {
  if (column < 0 || column >= kPlaneColumns)
    return 0;
  const auto c = static_cast<size_t>(column);
  return static_cast<uint8_t>(up_left[c] | up_right[c] | down_left[c] | down_right[c]);
}

}  // namespace kelvoran::lighting
