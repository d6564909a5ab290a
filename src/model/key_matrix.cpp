// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_matrix.h"

#include <optional>

#include "model/byte_order.h"
#include "model/key_buttons.h"

namespace kelvoran::model {
namespace {

// Device code kinds, held in the first of an entry's three bytes. Kind 4 has no name here, so
// DecodeEntryInto leaves such an entry as kDisabled.
constexpr uint8_t kKindNone = 0;
constexpr uint8_t kKindMouse = 1;
constexpr uint8_t kKindKeyboard = 2;
constexpr uint8_t kKindConsumer = 3;
constexpr uint8_t kKindFunction = 5;

// The byte1 of a keyboard-kind entry that marks a usage in byte2. DecodeEntryInto reads any other
// byte1 as a modifier entry, with the modifier bits in byte2.
constexpr uint8_t kKeyboardUsage = 2;
// Function numbers in byte1 of a function-kind entry, written by EncodeAssignment and read back by
// DecodeEntryInto.
constexpr uint8_t kFunctionPlayMacro = 1;
constexpr uint8_t kFunctionStopMacro = 2;
constexpr uint8_t kFunctionNumber = 5;

// G-key ids placed in the parameter field: record 256 + k gets 0x0301 + k, and record 265 + k gets
// 0x1301 + k.
constexpr uint16_t kFirstGKeyId = 0x0301;
constexpr uint16_t kSecondSetFirstGKeyId = 0x1301;

// Position 99 always carries the code of position 106, written after all
// positions so that nothing overrides it.
constexpr size_t kMirrorPosition = 99;
// After its loop, EncodeKeyMatrix copies this position's final code to kMirrorPosition, so
// whatever record position 106 took also lands on position 99.
constexpr size_t kMirroredPosition = 106;

// Positions not listed stay {0, 0, 0}, which is kind none. The entry for position p fills bytes
// 3p..3p+2, so position 8 fills bytes 24..26. Bytes 432..511 stay zero.
constexpr KeyMatrix BuildDefaultMatrix() {
  struct Entry {
    uint8_t position;
    DeviceKeyCode code;
  };
  // clang-format off
  constexpr Entry kEntries[] = {
      {0, {5, 0, 0}},       {1, {5, 0, 0}},       {2, {5, 0, 0}},
      {3, {5, 0, 0}},       {4, {5, 0, 0}},       {5, {5, 0, 0}},
      {8, {2, 2, 0x29}},    {9, {2, 2, 0x35}},    {10, {2, 2, 0x2B}},
      {11, {2, 2, 0x39}},   {12, {2, 1, 0x02}},   {13, {2, 1, 0x01}},
      {16, {2, 2, 0x3A}},   {17, {2, 2, 0x1E}},   {18, {2, 2, 0x14}},
      {19, {2, 2, 0x04}},   {20, {2, 2, 0x1D}},   {21, {2, 1, 0x08}},
      {24, {2, 2, 0x3B}},   {25, {2, 2, 0x1F}},   {26, {2, 2, 0x1A}},
      {27, {2, 2, 0x16}},   {28, {2, 2, 0x1B}},   {29, {2, 1, 0x04}},
      {32, {2, 2, 0x3C}},   {33, {2, 2, 0x20}},   {34, {2, 2, 0x08}},
      {35, {2, 2, 0x07}},   {36, {2, 2, 0x06}},   {37, {2, 2, 0x2C}},
      {38, {2, 2, 0x46}},   {40, {2, 2, 0x3D}},   {41, {2, 2, 0x21}},
      {42, {2, 2, 0x15}},   {43, {2, 2, 0x09}},   {44, {2, 2, 0x19}},
      {45, {2, 1, 0x40}},   {46, {2, 2, 0x47}},   {48, {2, 2, 0x3E}},
      {49, {2, 2, 0x22}},   {50, {2, 2, 0x17}},   {51, {2, 2, 0x0A}},
      {52, {2, 2, 0x05}},   {53, {5, 2, 0x02}},   {54, {2, 2, 0x2E}},
      {56, {2, 2, 0x3F}},   {57, {2, 2, 0x23}},   {58, {2, 2, 0x1C}},
      {59, {2, 2, 0x0B}},   {60, {2, 2, 0x11}},   {61, {2, 2, 0x65}},
      {62, {2, 2, 0x48}},
  };
  // clang-format on
  KeyMatrix matrix{};
  for (const Entry& entry : kEntries) {
    matrix[3 * entry.position] = entry.code.kind;
    matrix[3 * entry.position + 1] = entry.code.byte1;
    matrix[3 * entry.position + 2] = entry.code.byte2;
  }
  return matrix;
}

// Evaluated at compile time; BuiltInDefaultMatrix hands out a reference to it.
constexpr KeyMatrix kBuiltInDefaultMatrix = BuildDefaultMatrix();

constexpr uint8_t LowByte(uint32_t value) {
  return static_cast<uint8_t>(value & 0xFF);
}

// A "key" record: modifiers by their bit, mouse buttons and wheel steps, media
// keys by their consumer usage, other keys by their keyboard usage, and keys
// without a keyboard usage as usage 0.
DeviceKeyCode EncodeKeyRecord(uint32_t value) {
  // A value that does not fit 16 bits is not looked up. It becomes keyboard usage 0, as do the
  // unconverted keys below.
  if (value > 0xFFFF)
    return {kKindKeyboard, kKeyboardUsage, 0};
  KeyCode key = static_cast<KeyCode>(value);
  // Only the keyboard and mouse usage classes are converted. System-control keys, keys with no
  // usage, and conversions that come back as kind none all fall back to usage 0.
  UsageClass usage_class = ClassifyUsage(key).usage_class;
  if (usage_class == UsageClass::kKeyboard || usage_class == UsageClass::kMouse) {
    DeviceKeyCode code = KeyCodeToDeviceCode(key);
    if (code.kind != kKindNone)
      return code;
  }
  return {kKindKeyboard, kKeyboardUsage, 0};
}

// Fills `record` (already typed kDisabled) from a profile entry that differs
// from the factory code.
void DecodeEntryInto(DeviceKeyCode entry, KeyAssignment& record) {
  // An entry that matches no case below leaves the record as kDisabled with value 0. Examples are
  // an unknown function number, a consumer usage missing from MediaKeyList(), or kind 4.
  switch (entry.kind) {
    case kKindFunction:
      if (entry.byte1 == kFunctionPlayMacro) {
        record.type = AssignmentType::kPlayMacro;
        // The value holds the entry's list position plus one, so byte2 of 0 gives 1. No macro list
        // is consulted here.
        record.value = entry.byte2 + 1u;
      } else if (entry.byte1 == kFunctionStopMacro) {
        record.type = AssignmentType::kStopMacro;
      } else if (entry.byte1 == kFunctionNumber) {
        record.type = AssignmentType::kFunction;
        record.value = entry.byte2;
      }
      break;
    case kKindConsumer:
      if (std::optional<uint8_t> index =
              MediaIndexOfUsage(static_cast<uint16_t>(entry.byte1 | (entry.byte2 << 8)))) {
        record.type = AssignmentType::kMedia;
        record.value = *index;
      }
      break;
    case kKindMouse:
      record.type = AssignmentType::kKey;
      // Mouse entries always become key records.
      record.value = DeviceCodeToKeyCode(entry);
      break;
    case kKindKeyboard:
      if (entry.byte1 == kKeyboardUsage) {
        // A usage that DeviceCodeToKeyCode cannot map leaves the record disabled.
        if (KeyCode key = DeviceCodeToKeyCode(entry); key != kNoKey) {
          record.type = AssignmentType::kKey;
          record.value = key;
        }
      } else {
        record.type = AssignmentType::kKey;
        // Here byte2 holds modifier bits, which ModifierBitsToKeyCode turns into a single key
        // code.
        record.value = ModifierBitsToKeyCode(entry.byte2);
      }
      break;
    default:
      break;
  }
}

}  // namespace

// Fields go at offsets 0, 2, 4, 8 and 12, each little-endian.
std::array<uint8_t, KeyAssignment::kSize> KeyAssignment::ToBytes() const {
  std::array<uint8_t, kSize> bytes{};
  StoreLe16(bytes, 0, static_cast<uint16_t>(type));
  StoreLe16(bytes, 2, parameter);
  StoreLe32(bytes, 4, value);
  StoreLe32(bytes, 8, reserved0);
  StoreLe32(bytes, 12, reserved1);
  return bytes;
}

KeyAssignment KeyAssignment::FromBytes(std::span<const uint8_t, kSize> bytes) {
  KeyAssignment record;
  // The type number is cast without a range check, so an unknown type survives a read and a later
  // write unchanged.
  record.type = static_cast<AssignmentType>(LoadLe16(bytes, 0));
  record.parameter = LoadLe16(bytes, 2);
  record.value = LoadLe32(bytes, 4);
  record.reserved0 = LoadLe32(bytes, 8);
  record.reserved1 = LoadLe32(bytes, 12);
  return record;
}

void ProfileAssignmentsToBytes(const ProfileAssignments& records,
                               std::span<uint8_t, kProfileRecordBytes> bytes) {
  // Record r goes to bytes 16r..16r+15, so 512 records fill exactly kProfileRecordBytes.
  for (size_t r = 0; r < kRecordsPerProfile; ++r) {
    std::array<uint8_t, KeyAssignment::kSize> record = records[r].ToBytes();
    std::copy(record.begin(), record.end(), bytes.begin() + r * KeyAssignment::kSize);
  }
}

ProfileAssignments ProfileAssignmentsFromBytes(
    std::span<const uint8_t, kProfileRecordBytes> bytes) {
  ProfileAssignments records;
  for (size_t r = 0; r < kRecordsPerProfile; ++r) {
    records[r] = KeyAssignment::FromBytes(
        bytes.subspan(r * KeyAssignment::kSize).first<KeyAssignment::kSize>());
  }
  return records;
}

void SetGKeyIds(ProfileAssignments& records) {
  // Example: k = 2 sets record 258 to 0x0303 and record 267 to 0x1303.
  for (uint16_t k = 0; k < kGKeyCount; ++k) {
    records[kFirstGKeyRecord + k].parameter = static_cast<uint16_t>(kFirstGKeyId + k);
    records[kSecondGKeySetRecord + k].parameter = static_cast<uint16_t>(kSecondSetFirstGKeyId + k);
  }
}

KeyAssignment DefaultAssignment(uint16_t record) {
  KeyAssignment out;
  // Example: record 260 gets parameter 0x0305 and record 268 gets 0x1302. Every other record stays
  // all zero.
  if (record >= kFirstGKeyRecord && record < kFirstGKeyRecord + kGKeyCount)
    out.parameter = static_cast<uint16_t>(kFirstGKeyId + (record - kFirstGKeyRecord));
  else if (record >= kSecondGKeySetRecord && record < kSecondGKeySetRecord + kGKeyCount)
    out.parameter = static_cast<uint16_t>(kSecondSetFirstGKeyId + (record - kSecondGKeySetRecord));
  return out;
}

void ResetProfileAssignments(ProfileAssignments& records) {
  // Only the first G-key set is reset, each to an all-zero record whose parameter no longer holds
  // its G-key id. The second set, and rows no key button uses, are left as they were.
  for (uint16_t k = 0; k < kGKeyCount; ++k)
    records[kFirstGKeyRecord + k] = KeyAssignment{};
  for (const KeyButton& button : OrdinaryKeyButtons()) {
    // Buttons whose key code has no row are skipped.
    if (std::optional<uint16_t> row = KeyCodeToRow(button.key_code))
      records[*row] = {};
  }
}

DeviceKeyCode MatrixEntry(const KeyMatrix& matrix, size_t position) {
  // Positions 144 and up read as a zero code; SetMatrixEntry likewise ignores them.
  if (position >= kMatrixPositions)
    return {};
  return {matrix[3 * position], matrix[3 * position + 1], matrix[3 * position + 2]};
}

void SetMatrixEntry(KeyMatrix& matrix, size_t position, DeviceKeyCode code) {
  if (position >= kMatrixPositions)
    return;
  matrix[3 * position] = code.kind;
  matrix[3 * position + 1] = code.byte1;
  matrix[3 * position + 2] = code.byte2;
}

const KeyMatrix& BuiltInDefaultMatrix() {
  return kBuiltInDefaultMatrix;
}

uint8_t MacroIndexOf(const MacroList& macros, uint32_t id) {
  // A position must fit the byte of the device code; lists are at most 100.
  for (size_t i = 0; i < macros.size() && i <= 0xFF; ++i) {
    if (macros[i].Id() == id)
      return static_cast<uint8_t>(i);
  }
  return 0;
}

DeviceKeyCode EncodeAssignment(const KeyAssignment& record, DeviceKeyCode default_code,
                               const MacroList& macros) {
  switch (record.type) {
    // Both types write a zero code of kind none.
    case AssignmentType::kDisabled:
    case AssignmentType::kTextBlock:
      return {};
    case AssignmentType::kKey:
      return EncodeKeyRecord(record.value);
    case AssignmentType::kPlayMacro:
      return {kKindFunction, kFunctionPlayMacro, MacroIndexOf(macros, record.value)};
    case AssignmentType::kStopMacro:
      return {kKindFunction, kFunctionStopMacro, 0};
    case AssignmentType::kMedia:
      // An index at or past kMediaKeyCount keeps the factory code instead.
      if (record.value < kMediaKeyCount) {
        uint16_t usage = MediaKeyList()[record.value].usage;
        return {kKindConsumer, LowByte(usage), LowByte(usage >> 8)};
      }
      return default_code;
    case AssignmentType::kFunction:
      // Only the low byte of the value is kept, so a value of 0x105 writes function 5.
      return {kKindFunction, kFunctionNumber, LowByte(record.value)};
    case AssignmentType::kDefault:
    case AssignmentType::kLaunchProgram:
      return default_code;
  }
  // Reached for type numbers outside the enumeration, which a file may hold.
  return default_code;  // a type number no editor writes
}

KeyMatrix EncodeKeyMatrix(const ProfileAssignments& records, const KeyMatrix& default_matrix,
                          const MacroList& macros) {
  // Starting from a copy of the default keeps bytes 432..511, and every position whose factory
  // code names no key, at their factory bytes.
  KeyMatrix matrix = default_matrix;
  for (size_t position = 0; position < kMatrixPositions; ++position) {
    DeviceKeyCode factory = MatrixEntry(default_matrix, position);
    std::optional<uint16_t> row = KeyCodeToRow(DeviceCodeToKeyCode(factory));
    // Positions whose factory code maps to no row, or to row 0, keep the copied factory bytes.
    if (!row || *row == 0)
      continue;
    // Two positions whose factory codes give the same row both take that record's code.
    SetMatrixEntry(matrix, position, EncodeAssignment(records[*row], factory, macros));
  }
  SetMatrixEntry(matrix, kMirrorPosition, MatrixEntry(matrix, kMirroredPosition));
  return matrix;
}

ProfileAssignments DecodeKeyMatrix(const KeyMatrix& profile, const KeyMatrix& default_matrix) {
  // Every record starts all zero (kDefault), and the G-key ids are set before any position is
  // read.
  ProfileAssignments records{};
  SetGKeyIds(records);
  for (size_t position = 0; position < kMatrixPositions; ++position) {
    DeviceKeyCode factory = MatrixEntry(default_matrix, position);
    DeviceKeyCode entry = MatrixEntry(profile, position);
    if (entry == factory)
      continue;
    std::optional<uint16_t> row = KeyCodeToRow(DeviceCodeToKeyCode(factory));
    if (!row || *row == 0)
      continue;
    KeyAssignment& record = records[*row];
    // The record is reset first, so an entry that DecodeEntryInto cannot read ends as kDisabled.
    // If two positions share a row, the later position's entry wins.
    record.type = AssignmentType::kDisabled;
    record.value = 0;
    DecodeEntryInto(entry, record);
  }
  return records;
}

}  // namespace kelvoran::model
