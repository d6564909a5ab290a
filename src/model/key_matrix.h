// SPDX-License-Identifier: GPL-3.0-or-later
// Key assignments: the 16-byte record each key has per profile (the same bytes
// in memory and in profile files), and the keyboard's per-profile key matrix
// of three-byte device codes with the conversions between the two.
// Pure data and functions; the profile store adds the locking.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/device_key_code.h"
#include "model/key_table.h"
#include "model/macros.h"

namespace kelvoran::model {

enum class AssignmentType : uint16_t {
  kDefault = 0,        // the key keeps its factory code
  kDisabled = 1,       // the key does nothing
  kKey = 2,            // value: a key code
  kLaunchProgram = 3,  // value: offset of a text in the store's string area
  kPlayMacro = 4,      // value: macro id; parameter: copy of its cycle count
  kStopMacro = 5,
  kTextBlock = 6,  // value: offset of a text in the store's string area
  kMedia = 7,      // value: index into MediaKeyList()
  kFunction = 8,   // value: keyboard function number 0..255
};

// 16 bytes, little-endian: type u16, parameter u16, value u32, 8 reserved.
// Files may hold any type number; unknown ones are kept and encoded as
// kDefault.
struct KeyAssignment {
  static constexpr size_t kSize = 16;

  AssignmentType type = AssignmentType::kDefault;
  uint16_t parameter = 0;
  uint32_t value = 0;
  uint32_t reserved0 = 0;
  uint32_t reserved1 = 0;

  std::array<uint8_t, kSize> ToBytes() const;
  static KeyAssignment FromBytes(std::span<const uint8_t, kSize> bytes);
  bool operator==(const KeyAssignment&) const = default;
};

// One profile's records, indexed by record index (KeyCodeToRow): 0..255 the
// key-table rows, 256..264 G keys 1..9, 265..273 a second G-key set the
// keyboard does not use, the rest unused.
inline constexpr size_t kRecordsPerProfile = 512;
inline constexpr size_t kProfileRecordBytes = kRecordsPerProfile * KeyAssignment::kSize;
inline constexpr uint16_t kFirstGKeyRecord = 256;
inline constexpr uint16_t kSecondGKeySetRecord = 265;
using ProfileAssignments = std::array<KeyAssignment, kRecordsPerProfile>;

void ProfileAssignmentsToBytes(const ProfileAssignments& records,
                               std::span<uint8_t, kProfileRecordBytes> bytes);
ProfileAssignments ProfileAssignmentsFromBytes(std::span<const uint8_t, kProfileRecordBytes> bytes);

// The G-key id carried in the parameter of G-key records: 0x0301 + k for
// record 256 + k, 0x1301 + k for record 265 + k (k = 0..8).
void SetGKeyIds(ProfileAssignments& records);

// The record a key has with its factory function: all zero, but the G-key id
// in the parameter of G-key records (as the key editor stores it).
KeyAssignment DefaultAssignment(uint16_t record);

// Zeroes the nine G-key records and the records of the 106 ordinary key
// buttons (a return to factory assignments). The caller repaints and enables
// Apply.
void ResetProfileAssignments(ProfileAssignments& records);

// ---- The keyboard's key matrix ----

// 512 bytes: three bytes per position for 144 positions, then 80 bytes that
// are passed on from the default matrix untouched.
inline constexpr size_t kKeyMatrixBytes = 512;
inline constexpr size_t kMatrixPositions = 144;
using KeyMatrix = std::array<uint8_t, kKeyMatrixBytes>;

DeviceKeyCode MatrixEntry(const KeyMatrix& matrix, size_t position);
void SetMatrixEntry(KeyMatrix& matrix, size_t position, DeviceKeyCode code);

// The factory matrix used until the keyboard's own has been read.
const KeyMatrix& BuiltInDefaultMatrix();

// 0-based position of the first macro with this id; 0 when none has it.
uint8_t MacroIndexOf(const MacroList& macros, uint32_t id);

// The device code a record gives the position whose factory code is
// `default_code`.
DeviceKeyCode EncodeAssignment(const KeyAssignment& record, DeviceKeyCode default_code,
                               const MacroList& macros);

// Each position whose factory code names a key takes the code of that key's
// record; position 99 then repeats position 106.
KeyMatrix EncodeKeyMatrix(const ProfileAssignments& records, const KeyMatrix& default_matrix,
                          const MacroList& macros);

// The records a profile's matrix stands for: positions equal to their factory
// code stay kDefault; G-key ids are set.
ProfileAssignments DecodeKeyMatrix(const KeyMatrix& profile, const KeyMatrix& default_matrix);

}  // namespace kelvoran::model
