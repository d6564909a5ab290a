// SPDX-License-Identifier: GPL-3.0-or-later
// Everything the simulated keyboard keeps across power cycles, and its state
// file: a small versioned binary image of that memory.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "sim/factory_data.h"

namespace kelvoran::sim {

struct KeyboardMemory {
  std::array<uint8_t, kInfoSize> info{};
  std::array<uint8_t, kParamAreaSize> params{};
  std::array<uint8_t, kMatrixSize * kProfileCount> matrices{};
  std::array<uint8_t, kMatrixSize> default_matrix{};
  std::vector<uint8_t> macros;  // byte 11 of `info` × 128 bytes
  std::array<uint8_t, kColourSetSize * kProfileCount> colours{};

  // The keyboard as it ships, with the given macro capacity.
  static KeyboardMemory Factory(uint8_t macro_capacity_units);

  bool operator==(const KeyboardMemory&) const = default;
};

// State file layout, little-endian:
//   0  8  magic "KVSIMKBD"
//   8  2  format version (1)
//  10  2  parameter area size
//  12  2  macro capacity in units of 128 bytes (equals info byte 11)
//  14  2  reserved, 0
//  16     info, parameter area, three key matrices, default matrix, colour
//         area, macro area, each at its full size
//  end 4  CRC-32 of every byte before it
inline constexpr std::array<uint8_t, 8> kStateMagic = {'K', 'V', 'S', 'I', 'M', 'K', 'B', 'D'};
inline constexpr uint16_t kStateVersion = 1;
inline constexpr size_t kStateHeaderSize = 16;

std::vector<uint8_t> EncodeState(const KeyboardMemory& memory);
// Fills `memory` only when the whole image is valid; otherwise says why.
bool DecodeState(std::span<const uint8_t> image, KeyboardMemory& memory, std::string& error);

// Largest state file there can be (full macro capacity).
size_t MaxStateFileSize();

uint32_t Crc32(std::span<const uint8_t> bytes);

}  // namespace kelvoran::sim
