// SPDX-License-Identifier: GPL-3.0-or-later
// What the simulated keyboard holds when it leaves the factory: its key matrix,
// its parameter blocks, its information block and its colour sets. The tables
// themselves live in factory_data.cpp and nowhere else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "device/keyboard_facts.h"

namespace kelvoran::sim {

inline constexpr uint16_t kVendorId = 0x320F;
inline constexpr uint16_t kProductId = 0x5000;
inline constexpr uint16_t kDeviceVersion = 0x0103;

// The information block's layout is the host's, read from the same place.
inline constexpr size_t kProfileCount = device::kProfileCount;
inline constexpr size_t kInfoSize = device::kDeviceInfoSize;
inline constexpr size_t kInfoActiveProfile = device::kInfoCurrentProfileByte;
inline constexpr size_t kInfoMacroCapacity = device::kInfoMacroCapacityByte;
inline constexpr size_t kInfoEffectSlots = device::kInfoEffectSlotsByte;
inline constexpr size_t kEffectSlotCount = device::kEffectSlotCount;

inline constexpr size_t kParamBlockSize = 42;
// One storage page. Reads of 56 bytes at any block start (the host reads
// that much at 0, 42 and 84) stay inside it.
inline constexpr size_t kParamAreaSize = 256;

inline constexpr size_t kMatrixSize = 512;
inline constexpr size_t kMatrixPositions = 144;
inline constexpr size_t kColourSetSize = 512;

// Macro capacity in units of 128 bytes, as byte 11 of the information block
// carries it. 32 units = 4096 bytes, one flash sector of the kind these
// controllers erase at a time. It holds 100 short macros without names, and a
// dozen long recorded ones with names.
inline constexpr uint8_t kDefaultMacroCapacityUnits = 32;
inline constexpr size_t kMacroCapacityUnit = device::kMacroCapacityUnit;

// Effects the keyboard offers, in the order its information block lists them.
inline constexpr std::array<uint8_t, 19> kOfferedEffects = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10,
                                                            11, 12, 13, 14, 15, 16, 17, 18, 20};

// One key position of the factory matrix: its three-byte key code and the
// printed name of the key (empty for positions that name no key).
struct MatrixEntry {
  uint8_t position;
  uint8_t kind;
  uint8_t byte1;
  uint8_t byte2;
  std::string_view name;
};

// Every occupied position of the factory matrix, in position order.
std::span<const MatrixEntry> FactoryMatrixEntries();

std::array<uint8_t, kMatrixSize> FactoryKeyMatrix();
std::array<uint8_t, kParamBlockSize> FactoryParamBlock(size_t profile);
std::array<uint8_t, kParamAreaSize> FactoryParamArea();
std::array<uint8_t, kInfoSize> FactoryDeviceInfo(uint8_t macro_capacity_units);
std::array<uint8_t, kColourSetSize * kProfileCount> FactoryColours();
// Erased flash: no macro-area magic, so the host finds no macros.
inline constexpr uint8_t kErasedMacroByte = 0xFF;

}  // namespace kelvoran::sim
