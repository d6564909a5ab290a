// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/keyboard_search.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>

#include "device/keyboard_ids.h"

namespace kelvoran::device {
namespace {

// The top-level collection usage that marks the wanted interface, and the mode to open it in.
struct Target {
  uint16_t usage_page;
  uint16_t usage;
  HidOpenRequest request;
};

Target TargetOf(KeyboardInterface which) {
  switch (which) {
    case KeyboardInterface::kVendor:
      return Target{
          kVendorUsagePage, kVendorUsage,
          HidOpenRequest{.read = true, .write = true, .overlapped = true, .exclusive = false}};
    case KeyboardInterface::kConsumer:
      return Target{
          kConsumerUsagePage, kConsumerUsage,
          HidOpenRequest{.read = true, .write = false, .overlapped = true, .exclusive = false}};
  }
  return Target{};
}

char Lower(char c) {
  // The cast to unsigned char keeps tolower defined for chars whose high bit is set.
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Returns the offset of the first match; an empty needle matches at 0.
std::optional<size_t> FindIgnoringCase(std::string_view text, std::string_view needle) {
  auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                           [](char a, char b) { return Lower(a) == Lower(b); });
  if (found == text.end()) {
    return std::nullopt;
  }
  return static_cast<size_t>(found - text.begin());
}

std::optional<unsigned> HexDigit(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<unsigned>(c - '0');
  }
  const char lower = Lower(c);
  if (lower >= 'a' && lower <= 'f') {
    return static_cast<unsigned>(lower - 'a' + 10);
  }
  return std::nullopt;
}

// The value of the hex digits after the first `tag`; only the low 16 bits
// count, so any number of digits is read without overflow.
uint16_t TagValue(std::string_view path, std::string_view tag) {
  std::optional<size_t> at = FindIgnoringCase(path, tag);
  if (!at) {
    return 0;
  }
  uint16_t value = 0;
  // Each digit shifts the value left by 4 and the cast keeps only the low 16 bits, so "vid_1320F"
  // still reads as 0x320F. The first character that is not a hex digit ends the number.
  for (size_t i = *at + tag.size(); i < path.size(); ++i) {
    std::optional<unsigned> digit = HexDigit(path[i]);
    if (!digit) {
      break;
    }
    value = static_cast<uint16_t>((value << 4) | *digit);
  }
  return value;
}

// Uses the IDs the opened interface reports, not the listing's, together with its collections.
bool IsWanted(const HidDevice& device, const Target& target) {
  const HidAttributes attributes = device.Attributes();
  return attributes.vendor_id == kKeyboardVendorId && attributes.product_id == kKeyboardProductId &&
         device.FindCollection(CollectionUsage{target.usage_page, target.usage}).has_value();
}

}  // namespace

bool IsKeyboardPath(std::string_view path) {
  return TagValue(path, "vid_") == kKeyboardVendorId &&
         TagValue(path, "pid_") == kKeyboardProductId;
}

bool IsKeyboardCandidate(const HidInterfaceEntry& entry) {
  return IsKeyboardPath(entry.path) ||
         (entry.vendor_id == kKeyboardVendorId && entry.product_id == kKeyboardProductId);
}

SearchResult SearchKeyboardInterface(HidDevice& device, KeyboardInterface which) {
  if (!device.EnumerateHidInterfaces()) {
    return SearchResult::kEnumerationFailed;
  }
  const Target target = TargetOf(which);
  SearchResult result = SearchResult::kNotFound;
  while (std::optional<HidInterfaceEntry> entry = device.NextEntry()) {
    // An interface that fails to open is skipped, and the search goes on with the next entry.
    if (!IsKeyboardCandidate(*entry) || !device.OpenHidInterface(entry->path, target.request)) {
      continue;
    }
    if (IsWanted(device, target)) {
      result = SearchResult::kFound;
      // Breaking here leaves the matching interface open, because only interfaces that did not
      // match are closed below.
      break;
    }
    device.CloseHidInterface();
  }
  // The list is freed whether or not an interface was found, and only after the loop has ended.
  device.FreePathList();
  return result;
}

}  // namespace kelvoran::device
