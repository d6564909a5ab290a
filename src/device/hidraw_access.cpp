// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hidraw_access.h"

#include <algorithm>

#include "device/hidraw_backend.h"
#include "device/keyboard_ids.h"

namespace kelvoran::device {
namespace {

constexpr uint16_t kGenericDesktopPage = 0x01;
constexpr uint16_t kKeyboardUsage = 0x06;
constexpr uint16_t kKeypadUsage = 0x07;
constexpr uint16_t kKeyCodesPage = 0x07;

// Both page and usage must match; a keypad counts the same as a keyboard.
bool IsKeyboardCollection(const CollectionUsage& collection) {
  return collection.usage_page == kGenericDesktopPage &&
         (collection.usage == kKeyboardUsage || collection.usage == kKeypadUsage);
}

// An interface may hold several top-level collections; one keyboard
// collection, or key codes reported anywhere, is enough to refuse it.
bool CarriesKeys(const ReportDescriptor& descriptor) {
  // Every top-level collection is checked, not only descriptor.top_level, so a keyboard collection
  // that is not the first still refuses the interface.
  const auto& collections = descriptor.top_level_collections;
  if (std::any_of(collections.begin(), collections.end(), IsKeyboardCollection)) {
    return true;
  }
  const auto& buttons = descriptor.input.buttons;
  const auto& values = descriptor.input.values;
  // Input button or value caps on the key code page refuse the interface even when no collection
  // declares a keyboard.
  return std::any_of(buttons.begin(), buttons.end(),
                     [](const ButtonCaps& caps) { return caps.usage_page == kKeyCodesPage; }) ||
         std::any_of(values.begin(), values.end(),
                     [](const ValueCaps& caps) { return caps.usage_page == kKeyCodesPage; });
}

}  // namespace

std::string_view HidrawAccessText(HidrawAccess access) {
  switch (access) {
    case HidrawAccess::kAllowed:
      return "allowed";
    case HidrawAccess::kOtherDevice:
      return "not the keyboard";
    case HidrawAccess::kUnreadable:
      return "sysfs entry unreadable";
    case HidrawAccess::kBadDescriptor:
      return "report descriptor does not parse";
    case HidrawAccess::kOtherInterface:
      return "not a configuration interface";
    case HidrawAccess::kCarriesKeys:
      return "carries keystrokes";
  }
  // Reached only for a value outside the listed enumerators.
  return "unknown";
}

HidrawAccess DecideFromDescriptor(const ReportDescriptor& descriptor) {
  // Keys are checked first, so an interface whose top level is vendor or consumer but which also
  // carries key codes is still kCarriesKeys.
  if (CarriesKeys(descriptor)) {
    return HidrawAccess::kCarriesKeys;
  }
  const CollectionUsage& top = descriptor.top_level;
  // Only the first top-level collection decides allowance, and both its page and its usage must
  // match one of the two pairs.
  const bool vendor = top == CollectionUsage{kVendorUsagePage, kVendorUsage};
  const bool consumer = top == CollectionUsage{kConsumerUsagePage, kConsumerUsage};
  return vendor || consumer ? HidrawAccess::kAllowed : HidrawAccess::kOtherInterface;
}

// Checks run from cheapest to dearest: IDs from uevent, then the descriptor bytes, then the parse.
// A node with another device's IDs is refused without its descriptor ever being read.
HidrawAccess DecideHidrawAccess(const std::filesystem::path& node_dir) {
  const std::optional<HidrawIds> ids = ReadHidrawIds(node_dir);
  if (!ids) {
    return HidrawAccess::kUnreadable;
  }
  if (ids->vendor_id != kKeyboardVendorId || ids->product_id != kKeyboardProductId) {
    return HidrawAccess::kOtherDevice;
  }
  const std::optional<std::vector<uint8_t>> bytes = ReadHidrawDescriptor(node_dir);
  if (!bytes) {
    return HidrawAccess::kUnreadable;
  }
  const DescriptorParse parse = ParseReportDescriptor(*bytes);
  if (!parse.descriptor) {
    return HidrawAccess::kBadDescriptor;
  }
  return DecideFromDescriptor(*parse.descriptor);
}

}  // namespace kelvoran::device
