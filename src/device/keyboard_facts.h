// SPDX-License-Identifier: GPL-3.0-or-later
// Facts about the keyboard that every layer uses, each defined here once:
// its profiles and the bytes of its information block that this program
// reads. The command numbers are in command_protocol.h, the IDs and
// collections in keyboard_ids.h.
#pragma once

#include <cstddef>

namespace kelvoran::device {

// The keyboard's on-board profiles, 0..2.
inline constexpr int kProfileCount = 3;

// The information block (commands 3 and 4).
inline constexpr size_t kDeviceInfoSize = 44;
inline constexpr size_t kInfoCurrentProfileByte = 10;
// The macro area's size in units of kMacroCapacityUnit bytes.
inline constexpr size_t kInfoMacroCapacityByte = 11;
inline constexpr size_t kMacroCapacityUnit = 128;
// The effects the keyboard offers, in display order; 0 marks an empty slot.
inline constexpr size_t kInfoEffectSlotsByte = 12;
inline constexpr size_t kEffectSlotCount = 32;

}  // namespace kelvoran::device
