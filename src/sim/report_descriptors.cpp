// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/report_descriptors.h"

#include <algorithm>
#include <array>

namespace kelvoran::sim {
namespace {

// clang-format off
constexpr uint8_t kVendorDescriptor[] = {
    0x06, 0x1C, 0xFF,  // Usage Page (vendor 0xFF1C)
    0x09, 0x92,        // Usage (0x92)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x04,        //   Report ID (4)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x75, 0x08,        //   Report Size (8)
    0x95, 0x3F,        //   Report Count (63)
    0x09, 0x01,        //   Usage (0x01)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x09, 0x02,        //   Usage (0x02)
    0x95, 0x3F,        //   Report Count (63)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0xC0,              // End Collection
};

// Notification values are not all assigned consumer usages, so the array
// spans a wide range rather than a list of named controls.
constexpr uint8_t kConsumerDescriptor[] = {
    0x05, 0x0C,        // Usage Page (Consumer)
    0x09, 0x01,        // Usage (Consumer Control)
    0xA1, 0x01,        // Collection (Application)
    0x85, 0x03,        //   Report ID (3)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x3F,  //   Logical Maximum (0x3FFF)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x3F,  //   Usage Maximum (0x3FFF)
    0x75, 0x10,        //   Report Size (16)
    0x95, 0x01,        //   Report Count (1)
    0x81, 0x00,        //   Input (Data, Array, Absolute)
    0xC0,              // End Collection
};

// The standard boot keyboard: modifiers, a reserved byte, six key slots, LEDs.
constexpr uint8_t kBootKeyboardDescriptor[] = {
    0x05, 0x01,        // Usage Page (Generic Desktop)
    0x09, 0x06,        // Usage (Keyboard)
    0xA1, 0x01,        // Collection (Application)
    0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
    0x19, 0xE0,        //   Usage Minimum (Left Control)
    0x29, 0xE7,        //   Usage Maximum (Right GUI)
    0x15, 0x00,        //   Logical Minimum (0)
    0x25, 0x01,        //   Logical Maximum (1)
    0x75, 0x01,        //   Report Size (1)
    0x95, 0x08,        //   Report Count (8)
    0x81, 0x02,        //   Input (Data, Variable, Absolute)
    0x95, 0x01,        //   Report Count (1)
    0x75, 0x08,        //   Report Size (8)
    0x81, 0x01,        //   Input (Constant)
    0x95, 0x05,        //   Report Count (5)
    0x75, 0x01,        //   Report Size (1)
    0x05, 0x08,        //   Usage Page (LEDs)
    0x19, 0x01,        //   Usage Minimum (Num Lock)
    0x29, 0x05,        //   Usage Maximum (Kana)
    0x91, 0x02,        //   Output (Data, Variable, Absolute)
    0x95, 0x01,        //   Report Count (1)
    0x75, 0x03,        //   Report Size (3)
    0x91, 0x01,        //   Output (Constant)
    0x95, 0x06,        //   Report Count (6)
    0x75, 0x08,        //   Report Size (8)
    0x15, 0x00,        //   Logical Minimum (0)
    0x26, 0xFF, 0x00,  //   Logical Maximum (255)
    0x05, 0x07,        //   Usage Page (Keyboard/Keypad)
    0x19, 0x00,        //   Usage Minimum (0)
    0x2A, 0xFF, 0x00,  //   Usage Maximum (255)
    0x81, 0x00,        //   Input (Data, Array, Absolute)
    0xC0,              // End Collection
};
// clang-format on

constexpr auto kCombinedDescriptor = [] {
  std::array<uint8_t, sizeof kConsumerDescriptor + sizeof kVendorDescriptor> bytes{};
  std::copy(std::begin(kConsumerDescriptor), std::end(kConsumerDescriptor), bytes.begin());
  std::copy(std::begin(kVendorDescriptor), std::end(kVendorDescriptor),
            bytes.begin() + sizeof kConsumerDescriptor);
  return bytes;
}();

}  // namespace

std::span<const uint8_t> VendorReportDescriptor() {
  return kVendorDescriptor;
}
std::span<const uint8_t> ConsumerReportDescriptor() {
  return kConsumerDescriptor;
}
std::span<const uint8_t> BootKeyboardReportDescriptor() {
  return kBootKeyboardDescriptor;
}

}  // namespace kelvoran::sim

namespace kelvoran::sim {

std::span<const uint8_t> CombinedReportDescriptor() {
  return kCombinedDescriptor;
}

}  // namespace kelvoran::sim
