// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/report_descriptor.h"

#include <algorithm>
#include <array>

namespace kelvoran::device {
namespace {

// Item types and tags of the short-item encoding.
enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2, kReserved = 3 };

// Main item tags, taken from the prefix's high nibble by ReadItem; HandleMain rejects any other
// main tag as reserved.
enum MainTag : uint8_t {
  kInputTag = 0x8,
  kOutputTag = 0x9,
  kCollectionTag = 0xA,
  kFeatureTag = 0xB,
  kEndCollectionTag = 0xC,
};

// Any global tag not listed here reaches HandleGlobal's default branch and is ignored.
enum GlobalTag : uint8_t {
  kUsagePageTag = 0x0,
  kLogicalMinTag = 0x1,
  kLogicalMaxTag = 0x2,
  kPhysicalMinTag = 0x3,
  kPhysicalMaxTag = 0x4,
  kReportSizeTag = 0x7,
  kReportIdTag = 0x8,
  kReportCountTag = 0x9,
  kPushTag = 0xA,
  kPopTag = 0xB,
};

// Any other local tag is ignored by HandleLocal and never reaches the usage lists.
enum LocalTag : uint8_t { kUsageTag = 0x0, kUsageMinTag = 0x1, kUsageMaxTag = 0x2 };

// A long item begins with this whole prefix byte; ReadItem rejects it before decoding size, type
// or tag.
constexpr uint8_t kLongItemPrefix = 0xFE;
// Main item data bits: a set constant bit makes the field padding; a clear variable bit makes it
// an array.
constexpr uint32_t kConstantFlag = 0x01;
constexpr uint32_t kVariableFlag = 0x02;
// With both limits, size times count is at most 256 * 65535 bits, so the product in HandleData
// cannot overflow its 64-bit type.
constexpr uint32_t kMaxReportSizeBits = 256;
constexpr uint32_t kMaxReportCount = 65535;
// Indexes report_bits_ by the numeric value of ReportKind (input 0, output 1, feature 2).
constexpr size_t kKinds = 3;
// Report IDs 1..255 plus slot 0, which holds the fields of unnumbered reports.
constexpr size_t kReportIds = 256;

struct Item {
  uint8_t type = 0;
  uint8_t tag = 0;
  uint8_t size = 0;  // data bytes: 0, 1, 2 or 4
  uint32_t data = 0;

  // Sign-extends by the data width, e.g. size 1 with data 0xFF gives -1 and size 2 with data
  // 0x00FF gives 255; an item with no data bytes gives 0.
  int64_t Signed() const {
    switch (size) {
      case 1:
        return static_cast<int8_t>(data);
      case 2:
        return static_cast<int16_t>(data);
      case 4:
        return static_cast<int32_t>(data);
      default:
        return 0;
    }
  }
};

// A value whose sign depends on another item: logical and physical maxima
// are unsigned unless the matching minimum is negative.
struct RawValue {
  Item item;
  // The maximum is kept raw because its minimum may be declared after it. For example, with
  // minimum 0, a one-byte maximum 0xFF becomes 255; with minimum -127 it becomes -1.
  int64_t Interpret(int64_t minimum) const {
    return minimum < 0 ? item.Signed() : static_cast<int64_t>(item.data);
  }
};

// The global state in force; Push copies the whole struct and Pop restores it, so every field
// saved here comes back together.
struct Globals {
  uint32_t usage_page = 0;
  int64_t logical_min = 0;
  RawValue logical_max;
  int64_t physical_min = 0;
  RawValue physical_max;
  uint32_t report_size = 0;
  uint32_t report_count = 0;
  uint32_t report_id = 0;
};

// A usage as written: short usages take the usage page in force when the
// main item is reached, four-byte ones carry their own.
struct LocalUsage {
  uint32_t data = 0;
  bool extended = false;

  // A four-byte usage holds its page in the high 16 bits, e.g. 0x00010030 gives page 1 and id
  // 0x30; a shorter one uses the page current when it is resolved.
  uint16_t Page(uint32_t current_page) const {
    return static_cast<uint16_t>(extended ? data >> 16 : current_page);
  }
  uint16_t Id() const { return static_cast<uint16_t>(data & 0xFFFF); }
};

// A single usage is stored as a range with min equal to max and is_range false.
struct DeclaredUsage {
  LocalUsage min;
  LocalUsage max;
  bool is_range = false;
};

// A Usage Minimum and Usage Maximum become one range once both have arrived, in either order; an
// unmatched one is dropped when the next main item clears the locals.
struct Locals {
  std::vector<DeclaredUsage> declared;
  std::optional<LocalUsage> pending_min;
  std::optional<LocalUsage> pending_max;
};

struct ResolvedUsage {
  uint16_t page = 0;
  uint16_t min = 0;
  uint16_t max = 0;
  bool is_range = false;
  // Ranges are checked min <= max by ResolveUsages, and a single usage gives 1; the full range
  // 0..0xFFFF gives 65536 without overflow.
  size_t Count() const { return static_cast<size_t>(max - min) + 1; }
};

// Walks the descriptor once, keeping the global, local and collection state between items; Run is
// meant to be called once per Parser.
class Parser {
 public:
  explicit Parser(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  DescriptorParse Run();

 private:
  DescriptorError ReadItem(Item& item);
  DescriptorError HandleMain(const Item& item);
  DescriptorError HandleGlobal(const Item& item);
  DescriptorError HandleLocal(const Item& item);
  DescriptorError HandleCollection();
  DescriptorError HandleData(ReportKind kind, uint32_t flags);
  DescriptorError ResolveUsages(std::vector<ResolvedUsage>& out) const;
  DescriptorError AddArrayCaps(ReportCaps& caps, const FieldPlacement& field,
                               const std::vector<ResolvedUsage>& usages);
  DescriptorError AddVariableCaps(ReportCaps& caps, const FieldPlacement& field,
                                  const std::vector<ResolvedUsage>& usages, bool buttons);
  DescriptorError CountCapability(const ReportCaps& caps, size_t input_slots);
  // Records that the open top-level collection uses report `id`.
  void NoteReportId(uint32_t id);
  DescriptorError Finish();

  // Any value other than output or feature maps to the input caps.
  ReportCaps& CapsOf(ReportKind kind) {
    switch (kind) {
      case ReportKind::kOutput:
        return result_.output;
      case ReportKind::kFeature:
        return result_.feature;
      case ReportKind::kInput:
        break;
    }
    return result_.input;
  }

  std::span<const uint8_t> bytes_;
  // pos_ is the next byte to read; item_offset_ is the start of the item being handled and is the
  // offset reported on error.
  size_t pos_ = 0;
  size_t item_offset_ = 0;
  Globals globals_;
  std::vector<Globals> global_stack_;
  Locals locals_;
  // depth_ counts open collections; caps_count_ counts capabilities of all kinds, and input_slots_
  // counts the decoding slots of input capabilities only.
  size_t depth_ = 0;
  size_t caps_count_ = 0;
  size_t input_slots_ = 0;
  // Running length in bits of each report, per kind and per report ID; padding counts too.
  std::array<std::array<uint32_t, kReportIds>, kKinds> report_bits_{};
  ReportDescriptor result_;
};

// Stops at the first failing item and reports its offset; only when every item and Finish pass is
// the descriptor moved out.
DescriptorParse Parser::Run() {
  DescriptorParse parse;
  if (bytes_.empty()) {
    parse.error = DescriptorError::kEmpty;
    return parse;
  }
  if (bytes_.size() > kMaxDescriptorBytes) {
    parse.error = DescriptorError::kTooLong;
    return parse;
  }
  while (pos_ < bytes_.size()) {
    item_offset_ = pos_;
    Item item;
    DescriptorError error = ReadItem(item);
    if (error == DescriptorError::kNone) {
      switch (item.type) {
        case kMain:
          error = HandleMain(item);
          break;
        case kGlobal:
          error = HandleGlobal(item);
          break;
        case kLocal:
          error = HandleLocal(item);
          break;
        default:
          error = DescriptorError::kReservedItem;
          break;
      }
    }
    if (error != DescriptorError::kNone) {
      parse.error = error;
      parse.error_offset = item_offset_;
      return parse;
    }
  }
  // Errors found by Finish belong to the whole descriptor, so they point just past its last byte.
  item_offset_ = bytes_.size();
  parse.error = Finish();
  if (parse.error == DescriptorError::kNone) {
    parse.descriptor = std::move(result_);
  } else {
    parse.error_offset = item_offset_;
  }
  return parse;
}

// Requires pos_ < size. The prefix holds the size code in bits 0-1 (3 means four bytes), the type
// in bits 2-3 and the tag in bits 4-7; e.g. 0x75 is a one-byte global with tag 7, the report size.
DescriptorError Parser::ReadItem(Item& item) {
  const uint8_t prefix = bytes_[pos_];
  if (prefix == kLongItemPrefix) {
    return DescriptorError::kLongItem;
  }
  const uint8_t size_code = prefix & 0x03;
  item.size = size_code == 3 ? 4 : size_code;
  item.type = (prefix >> 2) & 0x03;
  item.tag = prefix >> 4;
  // pos_ < size, so the subtraction cannot wrap; it is the number of bytes left after the prefix.
  if (bytes_.size() - pos_ - 1 < item.size) {
    return DescriptorError::kTruncated;
  }
  item.data = 0;
  for (size_t i = 0; i < item.size; ++i) {
    // Data bytes are little-endian: bytes 0x34 0x12 give 0x1234.
    item.data |= static_cast<uint32_t>(bytes_[pos_ + 1 + i]) << (8 * i);
  }
  pos_ += 1 + item.size;
  return DescriptorError::kNone;
}

DescriptorError Parser::HandleMain(const Item& item) {
  DescriptorError error = DescriptorError::kNone;
  switch (item.tag) {
    case kInputTag:
      error = HandleData(ReportKind::kInput, item.data);
      break;
    case kOutputTag:
      error = HandleData(ReportKind::kOutput, item.data);
      break;
    case kFeatureTag:
      error = HandleData(ReportKind::kFeature, item.data);
      break;
    case kCollectionTag:
      error = HandleCollection();
      break;
    case kEndCollectionTag:
      // An End Collection with nothing open is an error rather than a wrapped counter.
      if (depth_ == 0) {
        error = DescriptorError::kUnbalancedCollection;
      } else {
        --depth_;
      }
      break;
    default:
      error = DescriptorError::kReservedItem;
      break;
  }
  locals_ = Locals{};  // local items apply to one main item only
  return error;
}

// Returns at the first out-of-range value, so the state keeps its earlier value for that tag.
DescriptorError Parser::HandleGlobal(const Item& item) {
  switch (item.tag) {
    case kUsagePageTag:
      if (item.data > 0xFFFF) {
        return DescriptorError::kBadUsagePage;
      }
      globals_.usage_page = item.data;
      break;
    case kLogicalMinTag:
      globals_.logical_min = item.Signed();
      break;
    case kLogicalMaxTag:
      globals_.logical_max.item = item;
      break;
    case kPhysicalMinTag:
      globals_.physical_min = item.Signed();
      break;
    case kPhysicalMaxTag:
      globals_.physical_max.item = item;
      break;
    case kReportSizeTag:
      if (item.data > kMaxReportSizeBits) {
        return DescriptorError::kBadReportSize;
      }
      globals_.report_size = item.data;
      break;
    case kReportIdTag:
      if (item.data == 0 || item.data >= kReportIds) {
        return DescriptorError::kBadReportId;
      }
      globals_.report_id = item.data;
      // Any report ID anywhere marks the descriptor numbered; Finish then rejects fields left in
      // slot 0.
      result_.uses_report_ids = true;
      break;
    case kReportCountTag:
      if (item.data > kMaxReportCount) {
        return DescriptorError::kBadReportSize;
      }
      globals_.report_count = item.data;
      break;
    case kPushTag:
      if (global_stack_.size() >= kMaxPushDepth) {
        return DescriptorError::kPushTooDeep;
      }
      global_stack_.push_back(globals_);
      break;
    case kPopTag:
      if (global_stack_.empty()) {
        return DescriptorError::kPopWithoutPush;
      }
      globals_ = global_stack_.back();
      global_stack_.pop_back();
      break;
    default:
      break;  // units and reserved tags do not matter here
  }
  return DescriptorError::kNone;
}

DescriptorError Parser::HandleLocal(const Item& item) {
  // Only four-byte usages carry their own page; see LocalUsage.
  const LocalUsage usage{item.data, item.size == 4};
  switch (item.tag) {
    case kUsageTag:
      locals_.declared.push_back(DeclaredUsage{usage, usage, false});
      break;
    case kUsageMinTag:
      locals_.pending_min = usage;
      break;
    case kUsageMaxTag:
      locals_.pending_max = usage;
      break;
    default:
      return DescriptorError::kNone;  // designators, strings, delimiters
  }
  if (locals_.pending_min && locals_.pending_max) {
    locals_.declared.push_back(DeclaredUsage{*locals_.pending_min, *locals_.pending_max, true});
    locals_.pending_min.reset();
    locals_.pending_max.reset();
  }
  // Bounds the list before any main item consumes it, so a long run of usages cannot grow it
  // without limit.
  if (locals_.declared.size() > kMaxCapabilities) {
    return DescriptorError::kTooManyCapabilities;
  }
  return DescriptorError::kNone;
}

// Only collections opened at depth 0 are recorded; nested ones just raise the depth. The usage
// comes from the first declared usage, or else the current page with usage 0.
DescriptorError Parser::HandleCollection() {
  if (depth_ >= kMaxCollectionDepth) {
    return DescriptorError::kCollectionTooDeep;
  }
  if (depth_ == 0) {
    std::vector<ResolvedUsage> usages;
    if (DescriptorError error = ResolveUsages(usages); error != DescriptorError::kNone) {
      return error;
    }
    CollectionUsage collection{static_cast<uint16_t>(globals_.usage_page), 0};
    if (!usages.empty()) {
      collection = CollectionUsage{usages.front().page, usages.front().min};
    }
    // top_level is taken from the first top-level collection only.
    if (result_.top_level_collections.empty()) {
      result_.top_level = collection;
    }
    if (result_.top_level_collections.size() >= kMaxCapabilities) {
      return DescriptorError::kTooManyCapabilities;
    }
    result_.top_level_collections.push_back(collection);
    result_.collections.push_back(TopLevelCollection{collection, {}});
  }
  ++depth_;
  return DescriptorError::kNone;
}

// A range takes its page from its minimum, and its maximum must resolve to the same page; e.g. a
// minimum on page 1 and a four-byte maximum on page 2 fail.
DescriptorError Parser::ResolveUsages(std::vector<ResolvedUsage>& out) const {
  out.clear();
  out.reserve(locals_.declared.size());
  for (const DeclaredUsage& declared : locals_.declared) {
    ResolvedUsage usage;
    usage.page = declared.min.Page(globals_.usage_page);
    usage.min = declared.min.Id();
    usage.max = declared.max.Id();
    usage.is_range = declared.is_range;
    if (declared.is_range &&
        (declared.max.Page(globals_.usage_page) != usage.page || usage.min > usage.max)) {
      return DescriptorError::kBadUsageRange;
    }
    out.push_back(usage);
  }
  return DescriptorError::kNone;
}

// Places the field after earlier fields of the same kind and ID. E.g. ID 2, size 8, count 3, after
// 16 bits: end 40 bits, (40 + 7) / 8 + 1 = 6 bytes, and the field starts at bit 16 + 8 = 24.
DescriptorError Parser::HandleData(ReportKind kind, uint32_t flags) {
  const auto kind_index = static_cast<size_t>(kind);
  const uint32_t id = globals_.report_id;
  const uint64_t field_bits = uint64_t{globals_.report_size} * globals_.report_count;
  const uint64_t start_bits = report_bits_[kind_index][id];
  const uint64_t end_bits = start_bits + field_bits;
  const uint64_t id_bytes = id != 0 ? 1 : 0;
  if ((end_bits + 7) / 8 + id_bytes > kMaxReportBytes) {
    return DescriptorError::kReportTooLong;
  }
  // end_bits is at most 4096 * 8 here, so it fits in 32 bits.
  report_bits_[kind_index][id] = static_cast<uint32_t>(end_bits);
  NoteReportId(id);

  // Constant and empty fields still take their bits above so later fields land right, but they get
  // no capability.
  if ((flags & kConstantFlag) != 0 || field_bits == 0) {
    return DescriptorError::kNone;  // padding
  }
  std::vector<ResolvedUsage> usages;
  if (DescriptorError error = ResolveUsages(usages); error != DescriptorError::kNone) {
    return error;
  }
  FieldPlacement field;
  field.report_id = static_cast<uint8_t>(id);
  field.bit_position = static_cast<uint32_t>(start_bits + id_bytes * 8);
  field.bit_size = static_cast<uint16_t>(globals_.report_size);
  field.report_count = static_cast<uint16_t>(globals_.report_count);
  field.logical_min = globals_.logical_min;
  field.logical_max = globals_.logical_max.Interpret(globals_.logical_min);

  ReportCaps& caps = CapsOf(kind);
  if ((flags & kVariableFlag) == 0) {
    return AddArrayCaps(caps, field, usages);
  }
  // One-bit variable fields become buttons; wider ones become values.
  return AddVariableCaps(caps, field, usages, globals_.report_size == 1);
}

// Every usage gets its own capability on the same field, with consecutive selector indexes: a
// range 4..7 followed by single usage 0x20 get indexes 0 and 4. With no usages nothing is added.
DescriptorError Parser::AddArrayCaps(ReportCaps& caps, const FieldPlacement& field,
                                     const std::vector<ResolvedUsage>& usages) {
  uint32_t first_index = 0;
  for (const ResolvedUsage& usage : usages) {
    ButtonCaps button;
    button.field = field;
    button.usage_page = usage.page;
    button.usage_min = usage.min;
    button.usage_max = usage.max;
    button.is_range = usage.is_range;
    button.is_array = true;
    button.array_first_index = first_index;
    first_index += static_cast<uint32_t>(usage.Count());
    if (DescriptorError error = CountCapability(caps, ButtonCapacity(button));
        error != DescriptorError::kNone) {
      return error;
    }
    caps.buttons.push_back(button);
  }
  return DescriptorError::kNone;
}

// E.g. count 5 with range 1..3 and single 9: the range covers fields 0-2, and the last single
// covers fields 3-4 with usage_max 9. A range longer than the fields left is cut short; usages
// after the last field get no capability.
DescriptorError Parser::AddVariableCaps(ReportCaps& caps, const FieldPlacement& field,
                                        const std::vector<ResolvedUsage>& usages, bool buttons) {
  // Field k carries the k-th usage; the last single usage repeats over the
  // fields that remain.
  size_t next_field = 0;
  const int64_t physical_max = globals_.physical_max.Interpret(globals_.physical_min);
  // Both physical bounds zero counts as none declared, and the logical bounds are used in their
  // place.
  const bool has_physical = globals_.physical_min != 0 || physical_max != 0;
  for (size_t i = 0; i < usages.size() && next_field < field.report_count; ++i) {
    const ResolvedUsage& usage = usages[i];
    const size_t remaining = field.report_count - next_field;
    const bool last = i + 1 == usages.size();
    const size_t covered =
        usage.is_range ? std::min(usage.Count(), remaining) : (last ? remaining : 1);
    FieldPlacement part = field;
    part.bit_position = static_cast<uint32_t>(field.bit_position + next_field * field.bit_size);
    part.report_count = static_cast<uint16_t>(covered);
    const uint16_t usage_max =
        usage.is_range ? static_cast<uint16_t>(usage.min + covered - 1) : usage.min;
    next_field += covered;

    if (buttons) {
      ButtonCaps button{part, usage.page, usage.min, usage_max, usage.is_range, false, 0};
      if (DescriptorError error = CountCapability(caps, ButtonCapacity(button));
          error != DescriptorError::kNone) {
        return error;
      }
      caps.buttons.push_back(button);
    } else {
      ValueCaps value;
      value.field = part;
      value.usage_page = usage.page;
      value.usage_min = usage.min;
      value.usage_max = usage_max;
      value.is_range = usage.is_range;
      value.physical_min = has_physical ? globals_.physical_min : part.logical_min;
      value.physical_max = has_physical ? physical_max : part.logical_max;
      if (DescriptorError error = CountCapability(caps, ValueUsageCount(value));
          error != DescriptorError::kNone) {
        return error;
      }
      caps.values.push_back(value);
    }
  }
  return DescriptorError::kNone;
}

// At most 255 IDs per collection, so the lists stay bounded.
void Parser::NoteReportId(uint32_t id) {
  if (id == 0 || depth_ == 0 || result_.collections.empty()) {
    return;
  }
  std::vector<uint8_t>& ids = result_.collections.back().report_ids;
  const auto at = std::lower_bound(ids.begin(), ids.end(), static_cast<uint8_t>(id));
  if (at == ids.end() || *at != id) {
    ids.insert(at, static_cast<uint8_t>(id));
  }
}

// Counts one more capability of `caps`, whose decoding keeps `input_slots`
// slots when it describes input.
DescriptorError Parser::CountCapability(const ReportCaps& caps, size_t input_slots) {
  ++caps_count_;
  if (&caps == &result_.input) {
    input_slots_ += input_slots;
  }
  if (caps_count_ > kMaxCapabilities || input_slots_ > kMaxInputSlots) {
    return DescriptorError::kTooManyCapabilities;
  }
  return DescriptorError::kNone;
}

// Unclosed collections and the lack of any top-level collection both fail here. Each length is the
// longest report of that kind: with IDs, 20 bits gives (20 + 7) / 8 + 1 = 4 bytes.
DescriptorError Parser::Finish() {
  if (depth_ != 0) {
    return DescriptorError::kUnbalancedCollection;
  }
  if (result_.top_level_collections.empty()) {
    return DescriptorError::kEmpty;
  }
  const size_t id_bytes = result_.uses_report_ids ? 1 : 0;
  for (size_t kind = 0; kind < kKinds; ++kind) {
    // Fields declared before the first Report ID land in slot 0, which a numbered descriptor may
    // not use.
    if (result_.uses_report_ids && report_bits_[kind][0] != 0) {
      return DescriptorError::kMixedReportIds;
    }
    size_t longest = 0;
    for (uint32_t bits : report_bits_[kind]) {
      if (bits != 0) {
        longest = std::max(longest, (size_t{bits} + 7) / 8 + id_bytes);
      }
    }
    CapsOf(static_cast<ReportKind>(kind)).report_length = longest;
  }
  return DescriptorError::kNone;
}

}  // namespace

// The final return covers values outside the enumerators.
std::string_view DescriptorErrorText(DescriptorError error) {
  switch (error) {
    case DescriptorError::kNone:
      return "no error";
    case DescriptorError::kEmpty:
      return "no top-level collection";
    case DescriptorError::kTooLong:
      return "descriptor too long";
    case DescriptorError::kTruncated:
      return "item data runs past the end";
    case DescriptorError::kLongItem:
      return "long items are not supported";
    case DescriptorError::kReservedItem:
      return "reserved or unknown item";
    case DescriptorError::kCollectionTooDeep:
      return "collections nested too deep";
    case DescriptorError::kUnbalancedCollection:
      return "unbalanced collection";
    case DescriptorError::kPushTooDeep:
      return "push nested too deep";
    case DescriptorError::kPopWithoutPush:
      return "pop without push";
    case DescriptorError::kBadReportId:
      return "report ID out of range";
    case DescriptorError::kMixedReportIds:
      return "numbered and unnumbered reports mixed";
    case DescriptorError::kBadReportSize:
      return "report size or count out of range";
    case DescriptorError::kReportTooLong:
      return "report too long";
    case DescriptorError::kBadUsagePage:
      return "usage page out of range";
    case DescriptorError::kBadUsageRange:
      return "bad usage range";
    case DescriptorError::kTooManyCapabilities:
      return "too many capabilities";
  }
  return "unknown error";
}

size_t ButtonCapacity(const ButtonCaps& caps) {
  const size_t range = static_cast<size_t>(caps.usage_max - caps.usage_min) + 1;
  return std::min<size_t>(range, caps.field.report_count);
}

// Relies on usage_max >= usage_min, which the parser ensures for the caps it builds.
size_t ValueUsageCount(const ValueCaps& caps) {
  return static_cast<size_t>(caps.usage_max - caps.usage_min) + 1;
}

// Same mapping as the parser's CapsOf: anything not output or feature gives input.
const ReportCaps& ReportDescriptor::Caps(ReportKind kind) const {
  switch (kind) {
    case ReportKind::kOutput:
      return output;
    case ReportKind::kFeature:
      return feature;
    case ReportKind::kInput:
      break;
  }
  return input;
}

// A fresh Parser per call, so no state carries between descriptors.
DescriptorParse ParseReportDescriptor(std::span<const uint8_t> bytes) {
  return Parser(bytes).Run();
}

// Binary search is valid because NoteReportId keeps the IDs ascending and unique.
bool TopLevelCollection::HasReportId(uint8_t id) const {
  return std::binary_search(report_ids.begin(), report_ids.end(), id);
}

// Linear search in descriptor order; when two collections share a usage, the first is returned.
const TopLevelCollection* FindCollection(const ReportDescriptor& descriptor,
                                         CollectionUsage usage) {
  for (const TopLevelCollection& collection : descriptor.collections) {
    if (collection.usage == usage) {
      return &collection;
    }
  }
  return nullptr;
}

}  // namespace kelvoran::device
