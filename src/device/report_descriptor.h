// SPDX-License-Identifier: GPL-3.0-or-later
// Our own HID report-descriptor parser: the top-level collections, the length
// of each kind of report and the button and value capabilities of every data
// field, enough to match an interface and to decode its input reports.
//
// The parser accepts only what it can bound: a descriptor longer than a
// kernel would hand out, collections or push/pop nested too deep, long items,
// reports longer than kMaxReportBytes or a size times count that overflows are
// rejected with a DescriptorError. It never reads past the given bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace kelvoran::device {

// Linux hands out at most 4096 descriptor bytes; so do we.
inline constexpr size_t kMaxDescriptorBytes = 4096;
// Longest report of any kind, report ID byte included.
inline constexpr size_t kMaxReportBytes = 4096;
inline constexpr size_t kMaxCollectionDepth = 16;
inline constexpr size_t kMaxPushDepth = 8;
// Bound the work and memory a hostile descriptor can ask for: capabilities of
// all kinds, and the input slots that decoding keeps (the usages a button
// capability can report at once plus one per value usage).
inline constexpr size_t kMaxCapabilities = 1024;
inline constexpr size_t kMaxInputSlots = 65536;

enum class DescriptorError {
  kNone,
  kEmpty,              // no bytes, or no top-level collection
  kTooLong,            // more than kMaxDescriptorBytes
  kTruncated,          // an item's data runs past the end
  kLongItem,           // long items are not supported
  kReservedItem,       // item type 3 or an unknown main item
  kCollectionTooDeep,  // more than kMaxCollectionDepth open collections
  kUnbalancedCollection,
  kPushTooDeep,  // more than kMaxPushDepth pushes
  kPopWithoutPush,
  kBadReportId,     // 0 or above 255
  kMixedReportIds,  // some fields numbered, others not
  kBadReportSize,   // report size above 256 bits, or count above 65535
  kReportTooLong,   // a report over kMaxReportBytes
  kBadUsagePage,    // a usage page above 0xFFFF
  kBadUsageRange,   // minimum above maximum, or the two on different pages
  kTooManyCapabilities,
};

std::string_view DescriptorErrorText(DescriptorError error);

enum class ReportKind : uint8_t { kInput, kOutput, kFeature };

struct CollectionUsage {
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  bool operator==(const CollectionUsage&) const = default;
};

// Field placement shared by both kinds of capability. `bit_position` counts
// from the first bit of the report as read, the report ID byte included when
// the device numbers its reports.
struct FieldPlacement {
  uint8_t report_id = 0;
  uint32_t bit_position = 0;
  uint16_t bit_size = 0;
  uint16_t report_count = 0;
  // Wider than the fields: a 32-bit field may declare 0..0xFFFFFFFF.
  int64_t logical_min = 0;
  int64_t logical_max = 0;
};

// Usages that report on/off states: the one-bit fields of a variable item, or
// the selector fields of an array item. A single usage is a range of one.
struct ButtonCaps {
  FieldPlacement field;
  uint16_t usage_page = 0;
  uint16_t usage_min = 0;
  uint16_t usage_max = 0;
  bool is_range = false;
  bool is_array = false;
  // Array only: the selector value logical_min + array_first_index selects
  // usage_min (several usage ranges can share one array field).
  uint32_t array_first_index = 0;
};

// Multi-bit variable fields; usage_min + i is carried by field i. A single
// usage repeated over several fields keeps usage_min == usage_max.
struct ValueCaps {
  FieldPlacement field;
  uint16_t usage_page = 0;
  uint16_t usage_min = 0;
  uint16_t usage_max = 0;
  bool is_range = false;
  int64_t physical_min = 0;  // equal to the logical bounds when none is declared
  int64_t physical_max = 0;
};

// How many usages of `caps` can be active in one report.
size_t ButtonCapacity(const ButtonCaps& caps);
// How many usages `caps` carries (one value each).
size_t ValueUsageCount(const ValueCaps& caps);

struct ReportCaps {
  // Longest report of this kind in bytes, report ID byte included when the
  // device numbers its reports; 0 when the device has none of this kind.
  size_t report_length = 0;
  std::vector<ButtonCaps> buttons;
  std::vector<ValueCaps> values;
};

// One top-level collection of a node and the report IDs its data items use
// (any kind, ascending, each once; empty when reports are not numbered). On
// Linux one hidraw node is one USB interface, which may hold several
// top-level collections: input is routed to them by report ID.
struct TopLevelCollection {
  CollectionUsage usage;
  std::vector<uint8_t> report_ids;

  bool HasReportId(uint8_t id) const;
  bool operator==(const TopLevelCollection&) const = default;
};

struct ReportDescriptor {
  // The first top-level collection.
  CollectionUsage top_level;
  // Every top-level collection, in descriptor order; an interface is found
  // by any of them.
  std::vector<CollectionUsage> top_level_collections;
  std::vector<TopLevelCollection> collections;  // the same, with report IDs
  bool uses_report_ids = false;
  ReportCaps input;
  ReportCaps output;
  ReportCaps feature;

  const ReportCaps& Caps(ReportKind kind) const;
};

struct DescriptorParse {
  std::optional<ReportDescriptor> descriptor;  // set exactly when error == kNone
  DescriptorError error = DescriptorError::kNone;
  size_t error_offset = 0;  // byte offset of the offending item
};

DescriptorParse ParseReportDescriptor(std::span<const uint8_t> bytes);

// The first top-level collection with `usage`, or null.
const TopLevelCollection* FindCollection(const ReportDescriptor& descriptor, CollectionUsage usage);

}  // namespace kelvoran::device
