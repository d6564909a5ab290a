// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's own three-byte key code, as key matrices and macro actions
// carry it, and its conversions to and from key codes.
#pragma once

#include <cstdint>
#include <optional>

#include "model/key_table.h"

namespace kelvoran::model {

// kind 0 nothing; 1 mouse (1, 1|2|4 buttons; 5, 1|0xFF wheel); 2 keyboard
// (1, modifier bits; 2, usage); 3 consumer usage (low, high); 4 system
// control usage (low, high); 5 keyboard-side function (1 play macro at
// position, 2 stop macro, 5 function number, 0 factory function); 6 G key
// (0xA2, n).
struct DeviceKeyCode {
  uint8_t kind = 0;
  uint8_t byte1 = 0;
  uint8_t byte2 = 0;
  bool operator==(const DeviceKeyCode&) const = default;
};

inline constexpr uint8_t kGKeyMarker = 0xA2;

// The key a device code stands for; kNoKey for codes that name no key
// (nothing, macro and function codes, keyboard usages the key table does not
// have, anything unknown).
KeyCode DeviceCodeToKeyCode(DeviceKeyCode code);

// The key of the lowest set modifier bit (bit 0 left Ctrl .. bit 7 right
// Windows); kNoKey for no bit.
KeyCode ModifierBitsToKeyCode(uint8_t bits);
// The modifier bit of one of the eight modifier keys.
std::optional<uint8_t> ModifierBitOf(KeyCode code);

// The device code a key is played as in a macro action: modifiers as bits,
// media keys as their consumer usage, mouse buttons and wheel steps, system
// controls, every other key by its keyboard usage. Keys with no usage of their
// own give (0, 0, 0).
DeviceKeyCode KeyCodeToDeviceCode(KeyCode code);

}  // namespace kelvoran::model
