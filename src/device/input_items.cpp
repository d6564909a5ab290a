// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/input_items.h"

#include <algorithm>
#include <map>
#include <optional>

namespace kelvoran::device {
namespace {

// Caps the field width so that a field, even one starting at bit 7 of a byte, fits in the 40 bits
// gathered below and its value fits in the uint32_t result.
constexpr uint32_t kMaxDecodedBits = 32;

// Fields are packed little-endian, least significant bit first.
std::optional<uint32_t> ExtractField(std::span<const uint8_t> report, uint64_t bit_position,
                                     uint32_t bit_size) {
  // A zero-width or too wide field, or one ending past the last byte, gives nullopt; the end is
  // computed in 64 bits so a large bit_position cannot wrap.
  if (bit_size == 0 || bit_size > kMaxDecodedBits ||
      bit_position + bit_size > uint64_t{report.size()} * 8) {
    return std::nullopt;
  }
  // Example: bit_position 10 and bit_size 4 read only byte 1, shift it right by 2 and keep 4 bits
  // (mask 0xF).
  const size_t first_byte = static_cast<size_t>(bit_position / 8);
  const size_t last_byte = static_cast<size_t>((bit_position + bit_size - 1) / 8);
  uint64_t gathered = 0;
  for (size_t i = first_byte; i <= last_byte; ++i) {
    gathered |= uint64_t{report[i]} << (8 * (i - first_byte));
  }
  gathered >>= bit_position % 8;
  const uint64_t mask = (uint64_t{1} << bit_size) - 1;
  return static_cast<uint32_t>(gathered & mask);
}

// The top bit of a bit_size-wide field is its sign: for 4 bits the sign is 8, so raw 0xF gives
// (0xF ^ 8) - 8 = -1 and raw 7 gives 15 - 8 = 7.
int64_t SignExtend(uint32_t raw, uint32_t bit_size) {
  if (bit_size == 0 || bit_size >= 64) {
    return raw;
  }
  const uint64_t sign = uint64_t{1} << (bit_size - 1);
  const uint64_t value = raw;
  return static_cast<int64_t>((value ^ sign) - sign);
}

// The field's number as the descriptor means it: signed when the logical
// minimum is negative.
int64_t FieldNumber(uint32_t raw, const FieldPlacement& field) {
  return field.logical_min < 0 ? SignExtend(raw, field.bit_size) : int64_t{raw};
}

// Maps the logical range linearly onto the physical one with truncating integer division: for
// logical 0..255, physical 0..100 and raw 128, the result is 128 * 100 / 255 = 50. An empty or
// inverted logical range, a value outside it, or an overflowing product gives nullopt.
std::optional<int64_t> Scale(uint32_t raw, const ValueCaps& caps) {
  const FieldPlacement& field = caps.field;
  const int64_t value = FieldNumber(raw, field);
  if (field.logical_max <= field.logical_min || value < field.logical_min ||
      value > field.logical_max) {
    return std::nullopt;
  }
  int64_t product = 0;
  if (__builtin_mul_overflow(value - field.logical_min, caps.physical_max - caps.physical_min,
                             &product)) {
    return std::nullopt;
  }
  return caps.physical_min + product / (field.logical_max - field.logical_min);
}

// A variable capability has one field per usage, and every nonzero field adds its usage. Fields
// past the usage range all map to usage_max, and the first field beyond the report ends the scan,
// keeping what was added.
void AppendVariableUsages(std::span<const uint8_t> report, const ButtonCaps& caps,
                          std::vector<uint16_t>& usages) {
  const FieldPlacement& field = caps.field;
  const size_t range = static_cast<size_t>(caps.usage_max - caps.usage_min);
  for (size_t i = 0; i < field.report_count; ++i) {
    const auto bit =
        ExtractField(report, field.bit_position + uint64_t{i} * field.bit_size, field.bit_size);
    if (!bit) {
      return;
    }
    if (*bit != 0) {
      usages.push_back(static_cast<uint16_t>(caps.usage_min + std::min(i, range)));
    }
  }
}

// Each field of an array capability holds the number of a selected usage. Example: logical_min 1,
// array_first_index 0, usage_min 0xE0 and selector 3 give index 2 and usage 0xE2.
void AppendArrayUsages(std::span<const uint8_t> report, const ButtonCaps& caps,
                       std::vector<uint16_t>& usages) {
  const FieldPlacement& field = caps.field;
  const int64_t range = int64_t{caps.usage_max} - caps.usage_min + 1;
  for (size_t i = 0; i < field.report_count; ++i) {
    const auto raw =
        ExtractField(report, field.bit_position + uint64_t{i} * field.bit_size, field.bit_size);
    if (!raw) {
      return;
    }
    const int64_t selector = FieldNumber(*raw, field);
    if (selector < field.logical_min || selector > field.logical_max) {
      continue;  // no usage selected in this field
    }
    const int64_t index = selector - field.logical_min - caps.array_first_index;
    if (index < 0 || index >= range) {
      continue;  // selects a usage of another capability of this field
    }
    const auto usage = static_cast<uint16_t>(caps.usage_min + index);
    // Usage 0 is left out, so it never mixes with the 0 that ends an item's list.
    if (usage != 0) {
      usages.push_back(usage);
    }
  }
}

// Every usage of `page` active in the report, in capability order.
std::vector<uint16_t> ActiveUsages(const ReportDescriptor& descriptor,
                                   std::span<const uint8_t> report, uint8_t report_id,
                                   uint16_t page) {
  // Collects from every button capability of the page in this report, so FillButtonItem still has
  // to keep only those within its own item's range.
  std::vector<uint16_t> usages;
  for (const ButtonCaps& caps : descriptor.input.buttons) {
    if (caps.field.report_id != report_id || caps.usage_page != page) {
      continue;
    }
    if (caps.is_array) {
      AppendArrayUsages(report, caps, usages);
    } else {
      AppendVariableUsages(report, caps, usages);
    }
  }
  return usages;
}

void FillButtonItem(const std::vector<uint16_t>& active, InputDataItem& item) {
  // Zeroing first leaves a 0 in every unfilled slot, which ends the list. Once the slots are full,
  // further usages are dropped, and the item counts as found even when none is active.
  std::fill(item.active_usages.begin(), item.active_usages.end(), uint16_t{0});
  size_t next = 0;
  for (uint16_t usage : active) {
    if (next == item.active_usages.size()) {
      break;
    }
    if (usage >= item.usage_min && usage <= item.usage_max) {
      item.active_usages[next++] = usage;
    }
  }
  item.found = true;
}

// field_index picks this item's field among the capability's fields. A field beyond the report
// returns false and leaves the item unfound. Otherwise raw_value is stored even when scaling
// fails, and scaled_value is then 0.
bool FillValueItem(std::span<const uint8_t> report, const ValueCaps& caps, InputDataItem& item) {
  const FieldPlacement& field = caps.field;
  const auto raw = ExtractField(
      report, field.bit_position + uint64_t{item.field_index} * field.bit_size, field.bit_size);
  if (!raw) {
    return false;
  }
  item.raw_value = *raw;
  const auto scaled = Scale(*raw, caps);
  item.scaled_valid = scaled.has_value();
  item.scaled_value = scaled.value_or(0);
  item.found = true;
  return true;
}

}  // namespace

// Button items come first, one per capability, then value items, one per usage. caps_index and
// field_index let DecodeInputItems find each item's capability and field again.
std::vector<InputDataItem> BuildInputDataItems(const ReportDescriptor& descriptor) {
  std::vector<InputDataItem> items;
  const auto& buttons = descriptor.input.buttons;
  for (size_t i = 0; i < buttons.size(); ++i) {
    InputDataItem item;
    item.kind = InputDataItem::Kind::kButton;
    item.report_id = buttons[i].field.report_id;
    item.usage_page = buttons[i].usage_page;
    item.usage_min = buttons[i].usage_min;
    item.usage_max = buttons[i].usage_max;
    item.active_usages.assign(ButtonCapacity(buttons[i]), 0);
    item.caps_index = i;
    items.push_back(std::move(item));
  }
  const auto& values = descriptor.input.values;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t count = ValueUsageCount(values[i]);
    for (size_t u = 0; u < count; ++u) {
      InputDataItem item;
      item.kind = InputDataItem::Kind::kValue;
      item.report_id = values[i].field.report_id;
      item.usage_page = values[i].usage_page;
      item.usage_min = static_cast<uint16_t>(values[i].usage_min + u);
      item.usage_max = item.usage_min;
      item.caps_index = i;
      item.field_index = u;
      items.push_back(std::move(item));
    }
  }
  return items;
}

size_t DecodeInputItems(const ReportDescriptor& descriptor, std::span<const uint8_t> report,
                        std::vector<InputDataItem>& items) {
  for (InputDataItem& item : items) {
    item.found = false;
  }
  if (report.empty()) {
    return 0;
  }
  // Without report IDs, decoding uses ID 0, so only items whose report_id is 0 match.
  const uint8_t report_id = descriptor.uses_report_ids ? report[0] : 0;
  // Items of one usage page share the page's list of active usages.
  std::map<uint16_t, std::vector<uint16_t>> active_by_page;
  size_t found = 0;
  for (InputDataItem& item : items) {
    if (item.report_id != report_id) {
      continue;
    }
    if (item.kind == InputDataItem::Kind::kButton) {
      // Skips items whose index lies outside this descriptor's capability list instead of indexing
      // past it.
      if (item.caps_index >= descriptor.input.buttons.size()) {
        continue;
      }
      // A page's active usages are worked out once per report, at its first button item, and
      // reused for the page's other items.
      auto [page, inserted] = active_by_page.try_emplace(item.usage_page);
      if (inserted) {
        page->second = ActiveUsages(descriptor, report, report_id, item.usage_page);
      }
      FillButtonItem(page->second, item);
    } else {
      if (item.caps_index >= descriptor.input.values.size()) {
        continue;
      }
      if (!FillValueItem(report, descriptor.input.values[item.caps_index], item)) {
        // A value field beyond the report stops the whole pass: later items stay unfound and
        // uncounted, while items already filled keep their flag and their count.
        break;
      }
    }
    ++found;
  }
  return found;
}

}  // namespace kelvoran::device
