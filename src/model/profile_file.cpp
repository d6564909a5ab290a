// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/profile_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

#include "device/keyboard_ids.h"
#include "model/byte_order.h"

namespace kelvoran::model {
namespace {

namespace fs = std::filesystem;

// File header fields.
constexpr uint16_t kFileMagic = 0x4446;
constexpr uint16_t kFileVersion = 3;
constexpr uint16_t kFileHeaderField6 = 1;
// Offsets within the file header. The total and string sizes are 32-bit, the record and macro
// counts 16-bit, and the flag and checksum single bytes. The checksum covers every byte before its
// own offset.
constexpr size_t kTotalSizeOffset = 8;
constexpr size_t kRecordCountOffset = 12;
constexpr size_t kMacroCountOffset = 14;
constexpr size_t kStringSizeOffset = 16;
constexpr size_t kFlagOffset = 30;
constexpr size_t kChecksumOffset = 31;
constexpr uint8_t kMaxFlag = 1;
// The one value readers accept besides 0: the working file holds edits the
// keyboard has not got yet. Backups and new profiles always carry 0.
constexpr uint8_t kEditsPendingFlag = 1;

// Key header fields.
constexpr uint16_t kKeyMagic = 0x484B;
// The key block is everything in the main block after the file header: the key header and the
// records.
constexpr uint32_t kKeyBlockSize = kMainBlockSize - kFileHeaderSize;
constexpr uint16_t kSecondVendorId = 0x1C4F;
constexpr uint16_t kSecondProductId = 0x000E;

// The records start right after both headers.
constexpr size_t kRecordsOffset = kFileHeaderSize + kKeyHeaderSize;
// Files are refused from 4 GiB on: their sizes no longer fit the header.
constexpr uint64_t kMaxFileLength = uint64_t{1} << 32;

// Two bytes per UTF-16 unit plus a two-byte NUL. Example: "ab" takes 6 bytes.
size_t TextBytes(const std::u16string& text) {
  return 2 * text.size() + 2;
}

// The caller ensures at least kMainBlockSize bytes, so every load is in range. The total must
// equal the parts exactly. Example: 2 macros and 100 text bytes need kMainBlockSize + 65,024 +
// 100.
bool HeaderFieldsValid(std::span<const uint8_t> bytes) {
  const uint32_t total = LoadLe32(bytes, kTotalSizeOffset);
  const uint16_t macro_count = LoadLe16(bytes, kMacroCountOffset);
  const uint32_t string_size = LoadLe32(bytes, kStringSizeOffset);
  return LoadLe16(bytes, 0) == kFileMagic && LoadLe16(bytes, 2) == kFileHeaderSize &&
         LoadLe16(bytes, 4) == kFileVersion && LoadLe16(bytes, 6) == kFileHeaderField6 &&
         total >= kMainBlockSize && LoadLe16(bytes, kRecordCountOffset) == kStoreRecordCount &&
         macro_count <= kMaxMacros && bytes[kFlagOffset] <= kMaxFlag &&
         uint64_t{total} == uint64_t{macro_count} * kMacroSize + string_size + kMainBlockSize &&
         bytes[kChecksumOffset] == FileHeaderChecksum(bytes.first(kFileHeaderSize));
}

// The text at `offset` (rounded down to even) up to its NUL or the end of the
// area; an offset outside the area gives an empty text.
std::u16string TextAt(std::span<const uint8_t> area, uint32_t offset) {
  std::u16string text;
  // Stops when fewer than two bytes remain, so a text without a NUL ends at the area's end.
  // Example: offset 7 reads from 6; an offset beyond the area reads nothing.
  for (size_t at = offset & ~uint32_t{1}; at + 1 < area.size(); at += 2) {
    char16_t unit = static_cast<char16_t>(LoadLe16(area, at));
    if (unit == 0)
      break;
    text.push_back(unit);
  }
  return text;
}

std::string Describe(std::string_view what, const fs::path& path, int error_number) {
  return std::string(what) + " " + path.string() + ": " + std::strerror(error_number);
}

// Closes the descriptor when it goes out of scope.
class ReadOnlyFile {
 public:
  // A failed open leaves the descriptor at -1, which callers test through get().
  explicit ReadOnlyFile(const fs::path& path)
      // Non-blocking, so a FIFO in the file's place cannot hang the open.
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Reads up to `bytes.size()` bytes; false on a read error (errno set).
bool ReadUpTo(int fd, std::vector<uint8_t>& bytes) {
  size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    if (got == 0)
      break;
    filled += static_cast<size_t>(got);
  }
  bytes.resize(filled);
  return true;
}

std::string_view DescribeFormat(ProfileFormat format) {
  switch (format) {
    case ProfileFormat::kValid:
      return "";
    case ProfileFormat::kTooShort:
      return "shorter than a profile file";
    case ProfileFormat::kBadHeader:
      return "not a profile file (bad file header)";
    case ProfileFormat::kTruncated:
      return "shorter than its header says (truncated)";
    case ProfileFormat::kTooLarge:
      return "its texts are larger than this program loads";
  }
  return "unknown format error";
}

// Macros beyond kMaxMacros are left out of the file, which also keeps the count within 16 bits.
uint16_t SavedMacroCount(const StoreData& data) {
  return static_cast<uint16_t>(std::min(data.macros.size(), kMaxMacros));
}

// Writes each text's area offset into its record's value, in the store itself.
void SetOffsets(const StringArea& area, StoreData& data) {
  for (const auto& [record, offset] : area.offsets)
    data.Record(record).value = offset;
}

}  // namespace

// An index past the end is clamped to the last record rather than read out of bounds.
KeyAssignment& StoreData::Record(size_t global_index) {
  global_index = std::min(global_index, kStoreRecordCount - 1);
  return profiles[global_index / kRecordsPerProfile][global_index % kRecordsPerProfile];
}

const KeyAssignment& StoreData::Record(size_t global_index) const {
  global_index = std::min(global_index, kStoreRecordCount - 1);
  return profiles[global_index / kRecordsPerProfile][global_index % kRecordsPerProfile];
}

// Counts every text present, even one whose record no longer holds text. The area sized from this
// can end in unused zero bytes.
size_t StoreData::TextTotal() const {
  size_t total = 0;
  for (const std::optional<std::u16string>& text : strings) {
    if (text)
      total += TextBytes(*text);
  }
  return total;
}

bool HoldsText(AssignmentType type) {
  return type == AssignmentType::kLaunchProgram || type == AssignmentType::kTextBlock;
}

// The low byte of the plain byte sum. It stops at the header's end when the span is shorter.
// Example: a sum of 0x1234 gives 0x34.
uint8_t FileHeaderChecksum(std::span<const uint8_t> header) {
  uint32_t sum = 0;
  for (size_t i = 0; i < kChecksumOffset && i < header.size(); ++i)
    sum += header[i];
  return static_cast<uint8_t>(sum & 0xFF);
}

// The fixed fields first. RewriteFileHeader then fills in the sizes, clears the flag and sets the
// checksum last.
FileHeader MakeFileHeader(uint16_t macro_count, uint32_t string_area_size) {
  FileHeader header{};
  StoreLe16(header, 0, kFileMagic);
  StoreLe16(header, 2, kFileHeaderSize);
  StoreLe16(header, 4, kFileVersion);
  StoreLe16(header, 6, kFileHeaderField6);
  StoreLe16(header, kRecordCountOffset, kStoreRecordCount);
  RewriteFileHeader(header, macro_count, string_area_size);
  return header;
}

void RewriteFileHeader(FileHeader& header, uint16_t macro_count, uint32_t string_area_size) {
  // Summed in 64 bits, then stored in the 32-bit field.
  const uint64_t total = kMainBlockSize + uint64_t{macro_count} * kMacroSize + string_area_size;
  StoreLe32(header, kTotalSizeOffset, static_cast<uint32_t>(total));
  StoreLe16(header, kMacroCountOffset, macro_count);
  StoreLe32(header, kStringSizeOffset, string_area_size);
  header[kFlagOffset] = 0;
  // Set last, because the checksum covers all the fields written above.
  header[kChecksumOffset] = FileHeaderChecksum(header);
}

KeyHeader MakeKeyHeader() {
  KeyHeader header{};
  StoreLe16(header, 0, kKeyMagic);
  StoreLe16(header, 2, kKeyHeaderSize);
  StoreLe32(header, 4, kKeyBlockSize);
  StoreLe16(header, 8, kStoreProfileCount);
  StoreLe16(header, 10, kRecordsPerProfile);
  StoreLe16(header, 16, device::kKeyboardVendorId);
  StoreLe16(header, 18, device::kKeyboardProductId);
  StoreLe16(header, 20, kSecondVendorId);
  StoreLe16(header, 22, kSecondProductId);
  return header;
}

// Only profile 0 gets its G-key ids set.
StoreData EmptyStore() {
  StoreData data;
  data.file_header = MakeFileHeader(0, 0);
  data.key_header = MakeKeyHeader();
  SetGKeyIds(data.profiles[0]);
  return data;
}

// Texts are laid out in global record order, each with its NUL, which the zero fill supplies.
// Records without text, or whose type holds none, are skipped. Example: "ab" at record 3 and "c"
// at record 9 get offsets 0 and 6.
StringArea BuildStringArea(const StoreData& data) {
  const size_t total = data.TextTotal();
  StringArea area;
  area.bytes.assign(total, 0);
  size_t offset = 0;
  for (size_t i = 0; i < kStoreRecordCount; ++i) {
    const std::optional<std::u16string>& text = data.strings[i];
    if (!text || !HoldsText(data.Record(i).type) || offset + TextBytes(*text) > total)
      continue;
    for (size_t u = 0; u < text->size(); ++u)
      StoreLe16(area.bytes, offset + 2 * u, (*text)[u]);
    area.offsets.emplace_back(static_cast<uint16_t>(i), static_cast<uint32_t>(offset));
    offset += TextBytes(*text);
  }
  return area;
}

// Changes the store itself: the records' offsets and the header's sizes, with the flag cleared.
void SetFileLayout(StoreData& data) {
  const StringArea area = BuildStringArea(data);
  SetOffsets(area, data);
  RewriteFileHeader(data.file_header, SavedMacroCount(data),
                    static_cast<uint32_t>(area.bytes.size()));
}

// Lays the file out from a fresh string area and a copy of the stored header. The store's own
// header and records stay as they are.
std::string EncodeProfileFile(const StoreData& data, bool edits_pending) {
  const StringArea strings = BuildStringArea(data);
  const uint16_t macro_count = SavedMacroCount(data);
  FileHeader header = data.file_header;
  RewriteFileHeader(header, macro_count, static_cast<uint32_t>(strings.bytes.size()));
  if (edits_pending) {
    header[kFlagOffset] = kEditsPendingFlag;
    // The checksum is recomputed because setting the flag changed the bytes it covers.
    header[kChecksumOffset] = FileHeaderChecksum(header);
  }

  // Main block, then the saved macros, then the texts, which matches the total that
  // RewriteFileHeader put in the header.
  std::string file(kMainBlockSize + macro_count * kMacroSize + strings.bytes.size(), '\0');
  auto out = file.begin();
  out = std::copy(header.begin(), header.end(), out);
  out = std::copy(data.key_header.begin(), data.key_header.end(), out);
  // The offsets go into a copy of each profile's records, not into the store.
  auto offset = strings.offsets.begin();
  std::array<uint8_t, kProfileRecordBytes> bytes;
  for (size_t p = 0; p < data.profiles.size(); ++p) {
    ProfileAssignments records = data.profiles[p];
    const size_t end = (p + 1) * kRecordsPerProfile;
    // The offsets come in ascending global index, so one iterator walks through all the profiles
    // in turn.
    for (; offset != strings.offsets.end() && offset->first < end; ++offset)
      records[offset->first % kRecordsPerProfile].value = offset->second;
    ProfileAssignmentsToBytes(records, bytes);
    out = std::copy(bytes.begin(), bytes.end(), out);
  }
  for (size_t i = 0; i < macro_count; ++i) {
    std::span<const uint8_t, kMacroSize> macro = data.macros[i].Bytes();
    out = std::copy(macro.begin(), macro.end(), out);
  }
  std::copy(strings.bytes.begin(), strings.bytes.end(), out);
  return file;
}

// Looks only at the flag byte; it does not check the header itself.
bool MarksEditsPending(std::span<const uint8_t> bytes) {
  return bytes.size() >= kFileHeaderSize && bytes[kFlagOffset] == kEditsPendingFlag;
}

// Length is checked first so the header loads stay in range. An oversized string area is reported
// before truncation, so a huge area reads as too large rather than cut short.
ProfileFormat CheckProfileFile(std::span<const uint8_t> bytes) {
  if (bytes.size() < kMainBlockSize)
    return ProfileFormat::kTooShort;
  if (!HeaderFieldsValid(bytes))
    return ProfileFormat::kBadHeader;
  if (LoadLe32(bytes, kStringSizeOffset) > kMaxStringAreaSize)
    return ProfileFormat::kTooLarge;
  if (bytes.size() < LoadLe32(bytes, kTotalSizeOffset))
    return ProfileFormat::kTruncated;
  return ProfileFormat::kValid;
}

std::optional<StoreData> DecodeProfileFile(std::span<const uint8_t> bytes) {
  if (CheckProfileFile(bytes) != ProfileFormat::kValid)
    return std::nullopt;
  const size_t macro_count = LoadLe16(bytes, kMacroCountOffset);
  const size_t string_size = LoadLe32(bytes, kStringSizeOffset);

  StoreData data;
  std::copy_n(bytes.begin(), kFileHeaderSize, data.file_header.begin());
  std::copy_n(bytes.begin() + kFileHeaderSize, kKeyHeaderSize, data.key_header.begin());
  for (size_t p = 0; p < data.profiles.size(); ++p) {
    data.profiles[p] = ProfileAssignmentsFromBytes(
        bytes.subspan(kRecordsOffset + p * kProfileRecordBytes).first<kProfileRecordBytes>());
  }
  data.macros.reserve(macro_count);
  for (size_t i = 0; i < macro_count; ++i) {
    std::optional<Macro> macro =
        Macro::FromBytes(bytes.subspan(kMainBlockSize + i * kMacroSize, kMacroSize));
    if (!macro)
      return std::nullopt;
    data.macros.push_back(*macro);
  }
  std::span<const uint8_t> area =
      bytes.subspan(kMainBlockSize + macro_count * kMacroSize, string_size);
  for (size_t i = 0; i < kStoreRecordCount; ++i) {
    const KeyAssignment& record = data.Record(i);
    // A record's value is its text's offset in the area. Only records whose type holds text get
    // one.
    if (HoldsText(record.type))
      data.strings[i] = TextAt(area, record.value);
  }
  return data;
}

// The file is opened, checked to be a regular file of plausible length, read up to
// kMaxProfileFileSize, and its format checked. Each failure returns a check and a reason.
ProfileFileRead ReadProfileFile(const fs::path& path) {
  ProfileFileRead result;
  ReadOnlyFile file(path);
  if (file.get() < 0) {
    // A missing file counts as invalid rather than unopenable.
    result.check = errno == ENOENT ? ProfileFileCheck::kInvalid : ProfileFileCheck::kCannotOpen;
    result.reason = Describe("cannot open", path, errno);
    return result;
  }
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) {
    result.check = ProfileFileCheck::kCannotOpen;
    result.reason = Describe("cannot read", path, errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.check = ProfileFileCheck::kCannotOpen;
    // A directory is reported with EISDIR and any other non-regular file with EINVAL.
    result.reason = Describe("cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
    return result;
  }
  const uint64_t length = static_cast<uint64_t>(info.st_size);
  if (length >= kMaxFileLength || length < kMainBlockSize) {
    result.check = ProfileFileCheck::kInvalid;
    result.reason = path.string() + " is not a profile file (" + std::to_string(length) + " bytes)";
    return result;
  }
  try {
    // A longer file is read only up to kMaxProfileFileSize. The format check then reports it
    // truncated or too large.
    result.bytes.resize(std::min<uint64_t>(length, kMaxProfileFileSize));
  } catch (const std::bad_alloc&) {
    result.check = ProfileFileCheck::kOutOfMemory;
    result.reason = "not enough memory to read " + path.string();
    return result;
  }
  // A read error leaves no bytes behind.
  if (!ReadUpTo(file.get(), result.bytes)) {
    result.check = ProfileFileCheck::kCannotOpen;
    result.reason = Describe("cannot read", path, errno);
    result.bytes.clear();
    return result;
  }
  result.format = CheckProfileFile(result.bytes);
  switch (*result.format) {
    case ProfileFormat::kValid:
      result.check = ProfileFileCheck::kValid;
      return result;
    case ProfileFormat::kTooLarge:
      // Texts larger than this program loads are reported as lack of memory.
      result.check = ProfileFileCheck::kOutOfMemory;
      break;
    default:
      result.check = ProfileFileCheck::kInvalid;
      break;
  }
  result.reason = path.string() + ": " + std::string(DescribeFormat(*result.format));
  return result;
}

text::FileStatus WriteEmptyProfileFile(const fs::path& path) {
  return text::WriteFileAtomically(path, EncodeProfileFile(EmptyStore()));
}

}  // namespace kelvoran::model
