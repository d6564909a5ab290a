// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/device_key_code.h"

#include <array>

namespace kelvoran::model {
namespace {

constexpr uint8_t kKindNone = 0;
constexpr uint8_t kKindMouse = 1;
constexpr uint8_t kKindKeyboard = 2;
constexpr uint8_t kKindConsumer = 3;
constexpr uint8_t kKindSystem = 4;
constexpr uint8_t kKindGKey = 6;

constexpr uint8_t kMouseButtons = 1;
constexpr uint8_t kMouseWheel = 5;
constexpr uint8_t kWheelUpStep = 1;
constexpr uint8_t kWheelDownStep = 0xFF;
constexpr uint8_t kKeyboardModifiers = 1;
constexpr uint8_t kKeyboardUsage = 2;
constexpr uint8_t kFirstModifierUsage = 0xE0;

// Bit i of a modifier byte.
constexpr std::array<KeyCode, 8> kModifierKeys = {
    kKeyLeftCtrl,  kKeyLeftShift,  kKeyLeftAlt,  kKeyLeftWin,
    kKeyRightCtrl, kKeyRightShift, kKeyRightAlt, kKeyRightWin,
};

// Both G-key sets: n = 1..18.
constexpr int kMaxGKeyNumber = 2 * kGKeyCount;

constexpr uint8_t LowByte(uint16_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}
constexpr uint8_t HighByte(uint16_t value) {
  return static_cast<uint8_t>(value >> 8);
}

KeyCode MouseCodeToKeyCode(uint8_t group, uint8_t detail) {
  if (group == kMouseButtons) {
    if (detail == 1)
      return kKeyMouseLeft;
    if (detail == 2)
      return kKeyMouseRight;
    if (detail == 4)
      return kKeyMouseMiddle;
  } else if (group == kMouseWheel) {
    if (detail == kWheelUpStep)
      return kKeyWheelUp;
    if (detail == kWheelDownStep)
      return kKeyWheelDown;
  }
  return kNoKey;
}

// The key table gives system controls, consumer keys and mouse functions
// stand-in usage bytes that are real (but different) keyboard usages. A
// keyboard-usage code carrying one of them is that keyboard usage on the
// device, a key the table does not have, so it maps to no key.
KeyCode KeyboardUsageToKeyCode(uint8_t usage) {
  KeyCode key = UsageToKeyCode(UsagePage::kKeyboard, usage);
  if (ClassifyUsage(key).usage_class != UsageClass::kKeyboard)
    return kNoKey;
  if (usage >= kFirstConsumerUsageByte && usage < kFirstModifierUsage)
    return kNoKey;
  return key;
}

}  // namespace

KeyCode DeviceCodeToKeyCode(DeviceKeyCode code) {
  uint16_t wide = static_cast<uint16_t>(code.byte1 | (code.byte2 << 8));
  switch (code.kind) {
    case kKindMouse:
      return MouseCodeToKeyCode(code.byte1, code.byte2);
    case kKindKeyboard:
      if (code.byte1 == kKeyboardModifiers)
        return ModifierBitsToKeyCode(code.byte2);
      if (code.byte1 == kKeyboardUsage)
        return KeyboardUsageToKeyCode(code.byte2);
      return kNoKey;
    case kKindConsumer:
      return UsageToKeyCode(UsagePage::kConsumer, wide);
    case kKindSystem:
      return UsageToKeyCode(UsagePage::kSystemControl, wide);
    case kKindGKey:
      if (code.byte1 == kGKeyMarker && code.byte2 >= 1 && code.byte2 <= kMaxGKeyNumber) {
        return static_cast<KeyCode>(kKeyFirstGKey + code.byte2 - 1);
      }
      return kNoKey;
    default:
      return kNoKey;
  }
}

KeyCode ModifierBitsToKeyCode(uint8_t bits) {
  for (size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
    if (bits & (1u << bit))
      return kModifierKeys[bit];
  }
  return kNoKey;
}

std::optional<uint8_t> ModifierBitOf(KeyCode code) {
  for (size_t bit = 0; bit < kModifierKeys.size(); ++bit) {
    if (kModifierKeys[bit] == code)
      return static_cast<uint8_t>(1u << bit);
  }
  return std::nullopt;
}

DeviceKeyCode KeyCodeToDeviceCode(KeyCode code) {
  ClassifiedUsage usage = ClassifyUsage(code);
  switch (usage.usage_class) {
    case UsageClass::kKeyboard: {
      if (std::optional<uint8_t> bit = ModifierBitOf(code)) {
        return {kKindKeyboard, kKeyboardModifiers, *bit};
      }
      if (std::optional<uint16_t> consumer = ConsumerUsageOfByte(usage.usage)) {
        return {kKindConsumer, LowByte(*consumer), HighByte(*consumer)};
      }
      // Usage bytes from 192 up that are neither consumer usages nor
      // modifiers stand for functions without any usage (zoom, office keys);
      // sending them as keyboard usages would press unrelated keypad keys.
      if (usage.usage >= kFirstConsumerUsageByte && usage.usage < 0xE0)
        return {};
      return {kKindKeyboard, kKeyboardUsage, usage.usage};
    }
    case UsageClass::kMouse:
      if (code == kKeyMouseLeft)
        return {kKindMouse, kMouseButtons, 1};
      if (code == kKeyMouseRight)
        return {kKindMouse, kMouseButtons, 2};
      if (code == kKeyMouseMiddle)
        return {kKindMouse, kMouseButtons, 4};
      if (code == kKeyWheelUp)
        return {kKindMouse, kMouseWheel, kWheelUpStep};
      if (code == kKeyWheelDown)
        return {kKindMouse, kMouseWheel, kWheelDownStep};
      return {};
    case UsageClass::kSystemControl:
      return {kKindSystem, usage.usage, 0};
    case UsageClass::kNone:
      return {kKindNone, 0, 0};
  }
  return {};
}

}  // namespace kelvoran::model
