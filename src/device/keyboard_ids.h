// SPDX-License-Identifier: GPL-3.0-or-later
// How the supported keyboard and its two useful interfaces are recognised.
#pragma once

#include <cstdint>

namespace kelvoran::device {

inline constexpr uint16_t kKeyboardVendorId = 0x320F;
inline constexpr uint16_t kKeyboardProductId = 0x5000;

// Top-level collection of the interface that carries the command reports.
inline constexpr uint16_t kVendorUsagePage = 0xFF1C;
inline constexpr uint16_t kVendorUsage = 0x92;
// Top-level collection of the interface that carries the notifications.
inline constexpr uint16_t kConsumerUsagePage = 0x000C;
inline constexpr uint16_t kConsumerUsage = 0x0001;

}  // namespace kelvoran::device
