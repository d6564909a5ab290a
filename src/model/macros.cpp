// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/macros.h"

#include <algorithm>
#include <atomic>

#include "model/byte_order.h"
#include "model/device_key_code.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

// Record layout.
constexpr size_t kNameOffset = 0;
// 500 bytes hold kMaxMacroNameUnits UTF-16 units plus one for the NUL terminator, as the second
// assert checks: 500 / 2 - 1 = 249 units.
constexpr size_t kNameBytes = 500;
constexpr size_t kCycleCountOffset = 500;
constexpr size_t kNewFlagOffset = 502;
constexpr size_t kPlayModeOffset = 504;
constexpr size_t kIdOffset = 506;
constexpr size_t kActionCountOffset = 508;
constexpr size_t kActionsOffset = 512;
// The action slots run to the record's end, so SetActions' fill to bytes.end() clears exactly the
// slots.
static_assert(kActionsOffset + kMaxMacroActions * kMacroActionSize == kMacroSize);
static_assert((kMaxMacroNameUnits + 1) * 2 == kNameBytes);

// Area layout.
constexpr size_t kTotalSizeOffset = 2;
// The header holds the magic, total size, count and names flag; a table of 2-byte entry offsets
// follows, then entries of a 4-byte header (16-bit action count, cycle count byte, name length
// byte), 4-byte action words and optional UTF-16 names.
constexpr size_t kCountOffset = 4;
constexpr size_t kNamesFlagOffset = 6;
constexpr size_t kEntryHeaderSize = 4;
constexpr size_t kActionWordSize = 4;
// An action word's first 16 bits are the delay units in bits 0-11, the code kind in bits 12-14 and
// the press bit 15; bytes 2 and 3 are the device code bytes.
constexpr uint16_t kDelayMask = 0x0FFF;
constexpr uint16_t kPressBit = 0x8000;
constexpr int kKindShift = 12;
constexpr uint16_t kKindMask = 0x7;
constexpr uint8_t kLastActionKind = 4;
// The 12-bit field holds at most 4095 units of 10 ms.
constexpr uint32_t kDelayUnitMs = 10;

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}

// Example: 3 actions and the name "Ab" take 4 + 12 + 4 = 20 bytes with names and 16 without.
size_t EntrySize(const Macro& macro, bool with_names) {
  size_t size = kEntryHeaderSize + kActionWordSize * macro.ActionCount();
  if (with_names)
    size += 2 * macro.Name().size();
  return size;
}

void EncodeAction(const MacroAction& action, std::span<uint8_t> word) {
  // Rounds down: 1234 ms gives 123 units and decodes as 1230 ms; the mask keeps only 12 bits of
  // the unit count.
  uint32_t units = std::min(action.delay_ms, kMaxDeviceDelayMs) / kDelayUnitMs;
  DeviceKeyCode code = KeyCodeToDeviceCode(action.key);
  uint16_t first =
      static_cast<uint16_t>((units & kDelayMask) | ((code.kind & kKindMask) << kKindShift));
  // Any state other than kRelease is encoded as a press.
  if (action.state != MacroAction::kRelease)
    first |= kPressBit;
  StoreLe16(word, 0, first);
  word[2] = code.byte1;
  word[3] = code.byte2;
}

MacroAction DecodeAction(std::span<const uint8_t> word) {
  uint16_t first = LoadLe16(word, 0);
  DeviceKeyCode code{static_cast<uint8_t>((first >> kKindShift) & kKindMask), word[2], word[3]};
  MacroAction action;
  action.delay_ms = (first & kDelayMask) * kDelayUnitMs;
  // Actions carry keys, mouse and media codes (kinds 0..4) only; a G-key
  // code has no meaning in a macro and is not encoded back as one.
  action.key = code.kind <= kLastActionKind ? DeviceCodeToKeyCode(code) : kNoKey;
  // Only press or release can come back, whatever state was encoded.
  action.state = (first & kPressBit) ? MacroAction::kPress : MacroAction::kRelease;
  return action;
}

std::u16string DefaultName(std::string_view prefix, size_t position) {
  // Position 0 gives the prefix followed by "1", matching the ids DecodeEntry assigns as position
  // + 1.
  return text::Utf8ToUtf16(std::string(prefix) + std::to_string(position + 1));
}

// Checks entry `index` at `offset` against an area of `total` bytes whose
// offset table ends at `table_end`; returns the error, or kNone.
MacroAreaError CheckEntry(std::span<const uint8_t> area, size_t offset, size_t table_end) {
  const size_t total = area.size();
  // The offset must lie past the offset table so entries cannot overlap it; offsets are 16-bit
  // values, so the sums cannot overflow.
  if (offset < table_end || offset + kEntryHeaderSize > total)
    return MacroAreaError::kBadOffset;
  size_t actions = LoadLe16(area, offset);
  if (actions > kMaxMacroActions)
    return MacroAreaError::kTooManyActions;
  size_t actions_end = offset + kEntryHeaderSize + kActionWordSize * actions;
  if (actions_end > total)
    return MacroAreaError::kActionsOutside;
  // The name length is one byte, so at most 255 units are checked against the area's end.
  size_t name_units = area[offset + 3];
  if (actions_end + 2 * name_units > total)
    return MacroAreaError::kNameOutside;
  return MacroAreaError::kNone;
}

Macro DecodeEntry(std::span<const uint8_t> area, size_t offset, size_t position,
                  std::string_view default_name_prefix) {
  Macro macro;
  size_t action_count = LoadLe16(area, offset);
  macro.SetCycleCount(area[offset + 2]);
  // Ids are not kept in the area; they follow the list position.
  macro.SetId(static_cast<uint16_t>(position + 1));
  std::vector<MacroAction> actions;
  actions.reserve(action_count);
  size_t pos = offset + kEntryHeaderSize;
  for (size_t i = 0; i < action_count; ++i, pos += kActionWordSize) {
    actions.push_back(DecodeAction(area.subspan(pos, kActionWordSize)));
  }
  // CheckEntry already bounded the count by kMaxMacroActions, so this store succeeds.
  macro.SetActions(actions);

  size_t name_units = area[offset + 3];
  std::u16string name;
  // pos continues from the end of the action words, where the name starts.
  for (size_t i = 0; i < name_units; ++i, pos += 2) {
    char16_t unit = static_cast<char16_t>(LoadLe16(area, pos));
    if (unit == 0)
      break;  // the record ends a name at its first NUL anyway
    name.push_back(unit);
  }
  // Empty names, including all of a nameless area's, take a default name.
  macro.SetName(name.empty() ? DefaultName(default_name_prefix, position) : name);
  return macro;
}

}  // namespace

Macro::Macro() : bytes_(std::make_shared<Record>()) {
  // The rest of the record stays as value-initialized by make_shared.
  SetCycleCount(1);
}

std::optional<Macro> Macro::FromBytes(std::span<const uint8_t> bytes) {
  // Only exactly one record's bytes are accepted.
  if (bytes.size() != kMacroSize)
    return std::nullopt;
  Macro macro;
  std::copy(bytes.begin(), bytes.end(), macro.Writable().begin());
  return macro;
}

bool Macro::operator==(const Macro& other) const {
  // A shared record is equal without comparing its bytes.
  return bytes_ == other.bytes_ || *bytes_ == *other.bytes_;
}

Macro::Record& Macro::Writable() {
  // A copy may be read on another thread (a save encoding outside the store
  // lock): it keeps the bytes it has. The fence pairs with the release of
  // the last other holder, whose reads then come before our writes.
  // ThreadSanitizer models no fences, so there a record is never written in
  // place: always correct, only slower.
#if defined(__SANITIZE_THREAD__)
  bytes_ = std::make_shared<Record>(*bytes_);
#else
  if (bytes_.use_count() == 1)
    std::atomic_thread_fence(std::memory_order_acquire);
  else
    bytes_ = std::make_shared<Record>(*bytes_);
#endif
  // Every setter writes through here, so copies of a Macro never see each other's later edits.
  return *bytes_;
}

std::u16string Macro::Name() const {
  std::u16string name;
  // Stops at the first NUL, so a name never holds an embedded NUL.
  for (size_t i = 0; i < kMaxMacroNameUnits; ++i) {
    char16_t unit = static_cast<char16_t>(LoadLe16(*bytes_, kNameOffset + 2 * i));
    if (unit == 0)
      break;
    name.push_back(unit);
  }
  return name;
}

void Macro::SetName(std::u16string_view name) {
  size_t units = std::min(name.size(), kMaxMacroNameUnits);
  // Example: for a longer name whose unit 248 is a high surrogate, 248 units are kept instead of
  // 249, leaving no half pair.
  if (units < name.size() && units > 0 && IsHighSurrogate(name[units - 1]))
    --units;
  Record& bytes = Writable();
  // The whole field is cleared so a shorter name leaves no tail of the old one.
  std::fill_n(bytes.begin() + kNameOffset, kNameBytes, uint8_t{0});
  for (size_t i = 0; i < units; ++i)
    StoreLe16(bytes, kNameOffset + 2 * i, name[i]);
}

uint8_t Macro::CycleCount() const {
  return (*bytes_)[kCycleCountOffset];
}
void Macro::SetCycleCount(uint8_t count) {
  Writable()[kCycleCountOffset] = count;
}
uint16_t Macro::NewFlag() const {
  return LoadLe16(*bytes_, kNewFlagOffset);
}
void Macro::SetNewFlag(uint16_t flag) {
  StoreLe16(Writable(), kNewFlagOffset, flag);
}
uint16_t Macro::PlayMode() const {
  return LoadLe16(*bytes_, kPlayModeOffset);
}
void Macro::SetPlayMode(uint16_t mode) {
  StoreLe16(Writable(), kPlayModeOffset, mode);
}
uint16_t Macro::Id() const {
  return LoadLe16(*bytes_, kIdOffset);
}
void Macro::SetId(uint16_t id) {
  StoreLe16(Writable(), kIdOffset, id);
}

uint16_t Macro::ActionCount() const {
  // Clamped so a count from FromBytes bytes cannot index past the record.
  return std::min<uint16_t>(LoadLe16(*bytes_, kActionCountOffset), kMaxMacroActions);
}

MacroAction Macro::Action(size_t index) const {
  // An index past the slots gives a default action.
  if (index >= kMaxMacroActions)
    return {};
  size_t offset = kActionsOffset + index * kMacroActionSize;
  MacroAction action;
  action.delay_ms = LoadLe32(*bytes_, offset);
  action.key = LoadLe16(*bytes_, offset + 4);
  action.state = LoadLe16(*bytes_, offset + 6);
  return action;
}

std::vector<MacroAction> Macro::Actions() const {
  std::vector<MacroAction> actions;
  uint16_t count = ActionCount();
  actions.reserve(count);
  for (size_t i = 0; i < count; ++i)
    actions.push_back(Action(i));
  return actions;
}

bool Macro::SetActions(std::span<const MacroAction> actions) {
  if (actions.size() > kMaxMacroActions)
    return false;
  Record& bytes = Writable();
  // Unused slots are zeroed so equal action lists give equal records for operator==.
  std::fill(bytes.begin() + kActionsOffset, bytes.end(), uint8_t{0});
  for (size_t i = 0; i < actions.size(); ++i) {
    size_t offset = kActionsOffset + i * kMacroActionSize;
    StoreLe32(bytes, offset, actions[i].delay_ms);
    StoreLe16(bytes, offset + 4, actions[i].key);
    StoreLe16(bytes, offset + 6, actions[i].state);
  }
  StoreLe16(bytes, kActionCountOffset, static_cast<uint16_t>(actions.size()));
  return true;
}

MacroAreaSizeChoice MacroAreaSizes(const MacroList& macros) {
  MacroAreaSizeChoice sizes;
  // The header plus a 2-byte offset per macro; each entry is then added once with names and once
  // without.
  sizes.with_names = sizes.without_names = kMacroAreaHeaderSize + 2 * macros.size();
  for (const Macro& macro : macros) {
    sizes.with_names += EntrySize(macro, true);
    sizes.without_names += EntrySize(macro, false);
  }
  return sizes;
}

MacroAreaPlan PlanMacroArea(const MacroList& macros, size_t capacity) {
  if (macros.size() > kMaxMacros)
    return MacroAreaPlan::kTooLong;
  MacroAreaSizeChoice sizes = MacroAreaSizes(macros);
  // Names are dropped before giving up; they are kept only when the full area also fits.
  if (sizes.without_names > capacity)
    return MacroAreaPlan::kTooLong;
  if (sizes.with_names <= capacity)
    return MacroAreaPlan::kWithNames;
  return MacroAreaPlan::kWithoutNames;
}

std::optional<MacroArea> EncodeMacroArea(const MacroList& macros, bool with_names) {
  if (macros.size() > kMaxMacros)
    return std::nullopt;
  MacroAreaSizeChoice sizes = MacroAreaSizes(macros);
  size_t total = with_names ? sizes.with_names : sizes.without_names;
  // Total and offsets are written as 16-bit fields, so the size limit is checked before anything
  // is stored.
  if (total > kMaxMacroAreaSize)
    return std::nullopt;

  MacroArea area(total, 0);
  StoreLe16(area, 0, kMacroAreaMagic);
  StoreLe16(area, kTotalSizeOffset, static_cast<uint16_t>(total));
  StoreLe16(area, kCountOffset, static_cast<uint16_t>(macros.size()));
  StoreLe16(area, kNamesFlagOffset, with_names ? 1 : 0);

  // The first entry starts right after the offset table.
  size_t offset = kMacroAreaHeaderSize + 2 * macros.size();
  for (size_t i = 0; i < macros.size(); ++i) {
    const Macro& macro = macros[i];
    std::u16string name = with_names ? macro.Name() : std::u16string();
    uint16_t action_count = macro.ActionCount();
    StoreLe16(area, kMacroAreaHeaderSize + 2 * i, static_cast<uint16_t>(offset));
    StoreLe16(area, offset, action_count);
    area[offset + 2] = macro.CycleCount();
    // Name() returns at most kMaxMacroNameUnits units, so the length fits the byte.
    area[offset + 3] = static_cast<uint8_t>(name.size());
    offset += kEntryHeaderSize;
    for (size_t a = 0; a < action_count; ++a, offset += kActionWordSize) {
      EncodeAction(macro.Action(a), std::span<uint8_t>(area).subspan(offset, kActionWordSize));
    }
    for (char16_t unit : name) {
      StoreLe16(area, offset, unit);
      offset += 2;
    }
  }
  return area;
}

std::optional<MacroAreaHeader> ParseMacroAreaHeader(std::span<const uint8_t> bytes) {
  if (bytes.size() < kMacroAreaHeaderSize || LoadLe16(bytes, 0) != kMacroAreaMagic) {
    return std::nullopt;
  }
  return MacroAreaHeader{LoadLe16(bytes, kTotalSizeOffset), LoadLe16(bytes, kCountOffset),
                         LoadLe16(bytes, kNamesFlagOffset)};
}

DecodedMacroArea DecodeMacroArea(std::span<const uint8_t> area,
                                 std::string_view default_name_prefix) {
  DecodedMacroArea result;
  // Failing clears the macros, so a partial list is never returned; entry names the entry that
  // failed.
  auto fail = [&result](MacroAreaError error, size_t entry = 0) {
    result.error = error;
    result.entry = entry;
    result.macros.clear();
    return result;
  };
  // Checked apart from ParseMacroAreaHeader, which rejects a short buffer and a wrong magic alike:
  // a wrong magic gives kNoMagic, while an area of 0 or 1 bytes gives kTruncated.
  if (area.size() >= 2 && LoadLe16(area, 0) != kMacroAreaMagic) {
    return fail(MacroAreaError::kNoMagic);
  }
  std::optional<MacroAreaHeader> header = ParseMacroAreaHeader(area);
  if (!header)
    return fail(MacroAreaError::kTruncated);
  if (header->total_size < kMacroAreaHeaderSize)
    return fail(MacroAreaError::kBadTotalSize);
  if (header->total_size > area.size())
    return fail(MacroAreaError::kTruncated);
  if (header->count > kMaxMacros)
    return fail(MacroAreaError::kTooManyMacros);

  // Bytes past the stated total are ignored, and every entry is checked against the total.
  std::span<const uint8_t> bytes = area.first(header->total_size);
  const size_t table_end = kMacroAreaHeaderSize + 2 * size_t{header->count};
  if (table_end > bytes.size())
    return fail(MacroAreaError::kBadOffset);

  result.macros.reserve(header->count);
  // Decoding stops at the first bad entry.
  for (size_t i = 0; i < header->count; ++i) {
    size_t offset = LoadLe16(bytes, kMacroAreaHeaderSize + 2 * i);
    MacroAreaError error = CheckEntry(bytes, offset, table_end);
    if (error != MacroAreaError::kNone)
      return fail(error, i);
    result.macros.push_back(DecodeEntry(bytes, offset, i, default_name_prefix));
  }
  return result;
}

std::string_view DescribeMacroAreaError(MacroAreaError error) {
  switch (error) {
    case MacroAreaError::kNone:
      return "no error";
    case MacroAreaError::kNoMagic:
      return "the keyboard holds no macro area";
    case MacroAreaError::kTruncated:
      return "the macro area is shorter than its header says";
    case MacroAreaError::kBadTotalSize:
      return "the macro area's size is smaller than its header";
    case MacroAreaError::kTooManyMacros:
      return "the macro area lists more than 100 macros";
    case MacroAreaError::kBadOffset:
      return "a macro entry lies outside the macro area";
    case MacroAreaError::kTooManyActions:
      return "a macro entry has more than 4000 actions";
    case MacroAreaError::kActionsOutside:
      return "a macro entry's actions run past the end of the macro area";
    case MacroAreaError::kNameOutside:
      return "a macro entry's name runs past the end of the macro area";
  }
  // Reached only for a value that matches no enumerator.
  return "unknown macro area error";
}

}  // namespace kelvoran::model
