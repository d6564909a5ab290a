// SPDX-License-Identifier: GPL-3.0-or-later
// The input data items of an interface: what its input reports say, decoded
// by the report descriptor. One button item per input button capability and
// one value item per usage of each input value capability, in that order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/report_descriptor.h"

namespace kelvoran::device {

struct InputDataItem {
  enum class Kind : uint8_t { kButton, kValue };

  Kind kind = Kind::kButton;
  uint8_t report_id = 0;
  uint16_t usage_page = 0;
  // Button: the range its usages come from; value: both are its usage.
  uint16_t usage_min = 0;
  uint16_t usage_max = 0;
  // Button: the active usages within the range in report order, as many as
  // the capability can report at once; 0-terminated when fewer are active.
  std::vector<uint16_t> active_usages;
  // Value: the field's bits as sent, and the value scaled to its physical
  // range (valid only when `scaled_valid`).
  uint32_t raw_value = 0;
  int64_t scaled_value = 0;
  bool scaled_valid = false;
  // Set when the last decoded report carried this item.
  bool found = false;

  // Where the item comes from: its capability and, for a value, its field.
  size_t caps_index = 0;
  size_t field_index = 0;
};

std::vector<InputDataItem> BuildInputDataItems(const ReportDescriptor& descriptor);

// Updates `items` (built by BuildInputDataItems for the same descriptor) from
// one input report; its first byte is the report ID when the device numbers
// its reports. Every item's found flag is cleared first. Decoding stops at a
// value whose field lies beyond the report. Returns the number of items found.
size_t DecodeInputItems(const ReportDescriptor& descriptor, std::span<const uint8_t> report,
                        std::vector<InputDataItem>& items);

}  // namespace kelvoran::device
