// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store's data and its file format. The same bytes are the
// working profile file, backups and new profiles. Little-endian throughout:
//
//   0       file header, 32 bytes (see below)
//   32      key header, 32 bytes
//   64      2,048 KeyAssignment records: profile p, record r at 64 + (p × 512 + r) × 16
//   32,832  the macro records, count × 32,512 bytes
//   then    the string area: the texts of the launch-program and text-block
//           records, UTF-16 with their NULs, packed in ascending record order;
//           each such record's value is its text's byte offset in the area
//
// File header: 0 magic 46 44, 2 header size 32, 4 version 3, 6 1, 8 total
// size u32, 12 record count 2048, 14 macro count (at most 100), 16 string area
// size u32, 20 ten zero bytes, 30 0 (1 in a working file that holds edits
// not yet on the keyboard), 31 sum of bytes 0..30.
//
// Pure data and functions: no locking, no keyboard. The store adds both.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "model/key_matrix.h"
#include "model/macros.h"
#include "text/atomic_file.h"

namespace kelvoran::model {

inline constexpr size_t kFileHeaderSize = 32;
inline constexpr size_t kKeyHeaderSize = 32;
// Profiles 0..2 are the keyboard's; profile 3 is carried along with default
// records.
inline constexpr int kStoreProfileCount = 4;
inline constexpr size_t kStoreRecordCount = kStoreProfileCount * kRecordsPerProfile;
inline constexpr size_t kMainBlockSize =
    kFileHeaderSize + kKeyHeaderSize + kStoreRecordCount * KeyAssignment::kSize;
static_assert(kMainBlockSize == 32832);

// The format allows a string area of up to 4 GiB; nothing this program writes
// comes near this (2,048 texts of 1,000 characters each), and a larger area is
// refused instead of being read into memory.
inline constexpr size_t kMaxStringAreaSize = 4 * 1024 * 1024;
inline constexpr size_t kMaxProfileFileSize =
    kMainBlockSize + kMaxMacros * kMacroSize + kMaxStringAreaSize;

using FileHeader = std::array<uint8_t, kFileHeaderSize>;
using KeyHeader = std::array<uint8_t, kKeyHeaderSize>;

// The texts of the records, by global record index (profile × 512 + record):
// the UTF-16 text without its NUL, or nothing. An empty text is a text (it
// takes two bytes in the string area).
using StringTable = std::array<std::optional<std::u16string>, kStoreRecordCount>;

// Everything the store holds. Plain data; copies are deep.
struct StoreData {
  FileHeader file_header{};
  KeyHeader key_header{};
  std::array<ProfileAssignments, kStoreProfileCount> profiles{};
  MacroList macros;
  StringTable strings;

  // Global record index 0..2047; out of range indexes are the caller's fault
  // and are clamped to the last record rather than read out of bounds.
  KeyAssignment& Record(size_t global_index);
  const KeyAssignment& Record(size_t global_index) const;

  // Bytes the string area takes: 2 × length + 2 per text.
  size_t TextTotal() const;

  bool operator==(const StoreData&) const = default;
};

constexpr size_t GlobalRecordIndex(int profile, size_t record) {
  return static_cast<size_t>(profile) * kRecordsPerProfile + record;
}

// Launch-program and text-block records keep a text in the string area.
bool HoldsText(AssignmentType type);

uint8_t FileHeaderChecksum(std::span<const uint8_t> header);
// A file header for `macro_count` macros and a string area of that size.
FileHeader MakeFileHeader(uint16_t macro_count, uint32_t string_area_size);
// Sets the sizes, the macro count, byte 30 = 0 and the checksum; the other
// bytes stay as they are.
void RewriteFileHeader(FileHeader& header, uint16_t macro_count, uint32_t string_area_size);
KeyHeader MakeKeyHeader();

// A new store: headers for no macros and no texts, every record zero except
// the G-key ids in profile 0's G-key records.
StoreData EmptyStore();

// The string area of TextTotal() bytes: each text of a launch-program or
// text-block record in ascending record order. Texts of records of other
// types take no room, so the area's tail is then zero. `offsets` lists, by
// global record index, where each placed text begins: the value its record
// carries in the file.
struct StringArea {
  std::vector<uint8_t> bytes;
  std::vector<std::pair<uint16_t, uint32_t>> offsets;  // ascending record index
};
StringArea BuildStringArea(const StoreData& data);

// Makes `data` what a file encoded from it now holds: the text records'
// values become their texts' offsets and the file header is rewritten for
// the macro count and the string area (byte 30 zero).
void SetFileLayout(StoreData& data);

// The whole file, with the text records' offsets and the file header as
// SetFileLayout would leave them; `data` itself is left alone.
// `edits_pending` sets header byte 30 to 1: the working file holds edits the
// keyboard has not got yet (every reader accepts 0 and 1 there).
std::string EncodeProfileFile(const StoreData& data, bool edits_pending = false);
// Header byte 30 of a profile file's bytes says edits are pending.
bool MarksEditsPending(std::span<const uint8_t> bytes);

// ---- Reading ----

enum class ProfileFormat {
  kValid,
  kTooShort,   // shorter than the main block: not a profile file at all
  kBadHeader,  // a file header field is wrong
  kTruncated,  // shorter than its header's total size
  kTooLarge,   // its string area is larger than this program loads
};

// Checks the file header against the bytes of a file (or the first
// kMaxProfileFileSize bytes of a longer one). Bytes beyond the header's total
// size are ignored.
ProfileFormat CheckProfileFile(std::span<const uint8_t> bytes);

// The store a file holds, or nothing unless CheckProfileFile says kValid.
// Every size is bounded by the header and the bytes given. A text offset at
// or beyond the end of the string area gives an empty text, and a text
// without a NUL ends with the area.
std::optional<StoreData> DecodeProfileFile(std::span<const uint8_t> bytes);

// What ValidateProfileFile returns; the numbers are the ones scripts know.
enum class ProfileFileCheck : int {
  kValid = 1,
  kInvalid = 0,  // missing, too short, too long for a file, or a bad header
  kCannotOpen = -2,
  kOutOfMemory = -3,  // including a string area beyond kMaxStringAreaSize
};

struct ProfileFileRead {
  ProfileFileCheck check = ProfileFileCheck::kInvalid;
  // Set when the bytes were read; kValid exactly when `check` is.
  std::optional<ProfileFormat> format;
  std::vector<uint8_t> bytes;  // what was read: the file, or its first bytes
  std::string reason;          // empty for a valid file
};

// Reads a profile file and checks it. Only regular files are read, and at
// most kMaxProfileFileSize bytes of them.
ProfileFileRead ReadProfileFile(const std::filesystem::path& path);

// A new empty profile written atomically to `path`: exactly kMainBlockSize
// bytes.
text::FileStatus WriteEmptyProfileFile(const std::filesystem::path& path);

}  // namespace kelvoran::model
