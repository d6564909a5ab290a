// SPDX-License-Identifier: GPL-3.0-or-later
// Expanding waves for the ripple, rain and show effects: four planes (moving
// up-left, up-right, down-left, down-right), one byte per grid column whose
// bit r stands for grid row r. Rows 6 and 7 lie below the picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvoran::lighting {

inline constexpr int kPlaneColumns = 24;
inline constexpr int kLastWaveColumn = 22;

struct WaveGroup {
  using Plane = std::array<uint8_t, kPlaneColumns>;
  Plane up_left{};
  Plane up_right{};
  Plane down_left{};
  Plane down_right{};

  // Bit `row` of `column` in all four planes; out-of-range cells are ignored.
  void Seed(int column, int row);
  // Every set bit spreads one cell further as a growing diamond.
  void Spread();
  // Every set bit moves one row: up in the up planes, down in the down ones.
  void MoveVertically();
  // The four planes' bytes of a column ORed together.
  uint8_t ColumnBits(int column) const;
  void Clear() { *this = WaveGroup{}; }
};

}  // namespace kelvoran::lighting
