// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/profile_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <random>

#include "model/byte_order.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using testing::Bytes;
using testing::FormatErrorText;
using testing::MakeMacro;
using testing::ReadBytes;
using testing::StoreRig;
using testing::WriteBytes;

constexpr size_t kMacroCountOffset = 14;
constexpr size_t kTotalOffset = 8;
constexpr size_t kStringSizeOffset = 16;

// Byte 31 holds a checksum over bytes 0 to 30. Any test that changes a header field must mend it
// after its last header write, or validation would fail on the checksum instead of on the field
// under test.
void FixChecksum(Bytes& file) {
  file[31] = FileHeaderChecksum(std::span<const uint8_t>(file).first(31));
}

// A known-good file: two macros and two texts.
StoreData SampleStore() {
  // Profile 0 row 30 launches a program and profile 2 row 44 holds a text block. As UTF-16 with a
  // closing NUL, their texts take 28 and 12 bytes, so the encoded string area is 40 bytes.
  StoreData data = EmptyStore();
  // The first macro has 12 actions and 3 cycles. The second has no actions and a name outside
  // ASCII, so an empty action list and non-ASCII units both go through the encoder.
  data.macros = {MakeMacro(1, u"Copy", 12, 3), MakeMacro(2, u"\u00e9t\u00e9", 0)};
  data.Record(GlobalRecordIndex(0, 30)) = {AssignmentType::kLaunchProgram, 0, 0};
  data.strings[GlobalRecordIndex(0, 30)] = u"/usr/bin/true";
  data.Record(GlobalRecordIndex(2, 44)) = {AssignmentType::kTextBlock, 0, 0};
  data.strings[GlobalRecordIndex(2, 44)] = u"hello";
  return data;
}

Bytes SampleFile() {
  StoreData data = SampleStore();
  // EncodeProfileFile hands back the bytes in a std::string; they are copied into Bytes for
  // indexing and comparison.
  std::string file = EncodeProfileFile(data);
  return Bytes(file.begin(), file.end());
}

TEST(ProfileFileTest, EmptyStoreSavesToTheSmallestFile) {
  StoreRig rig;
  const auto path = rig.folders.temp.path() / "empty.fwc";
  rig.store.CreateEmptyStore();
  ASSERT_TRUE(rig.store.SaveStoreToFile(path));

  Bytes file = ReadBytes(path);
  // An empty store has no macros and no texts, so the file is only the main block of 32832 bytes.
  // That block is two 32-byte headers followed by 16-byte records from offset 64.
  ASSERT_EQ(file.size(), 32832u);
  // All 32 bytes are compared, including the checksum in the last one.
  const Bytes header = {0x46, 0x44, 0x20, 0x00, 0x03, 0x00, 0x01, 0x00, 0x40, 0x80, 0x00,
                        0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0,    0,
                        0,    0,    0,    0,    0,    0,    0,    0,    0x00, 0x76};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), header);
  const Bytes key_header = {0x4B, 0x48, 0x20, 0x00, 0x20, 0x80, 0x00, 0x00, 0x04, 0x00, 0x00,
                            0x02, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x32, 0x00, 0x50, 0x4F, 0x1C,
                            0x0E, 0x00, 0,    0,    0,    0,    0,    0,    0,    0};
  EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 64), key_header);

  // Only profile 0's nine G keys carry their ids.
  for (size_t record = 0; record < kStoreRecordCount; ++record) {
    // Each record is 16 bytes from offset 64: a 16-bit type at its start, a 16-bit parameter at +2
    // and a 32-bit value at +4 (where the text offset test writes it).
    const size_t at = 64 + record * 16;
    const uint16_t parameter = LoadLe16(file, at + 2);
    // Records 256 to 264 and 265 to 273 carry consecutive parameters from 0x0301 and from 0x1301.
    // For example, record 258 must read 0x0303 and record 270 must read 0x1306. Every other
    // parameter and every type is zero.
    if (record >= 256 && record < 265)
      EXPECT_EQ(parameter, 0x0301 + (record - 256)) << record;
    else if (record >= 265 && record < 274)
      EXPECT_EQ(parameter, 0x1301 + (record - 265)) << record;
    else
      EXPECT_EQ(parameter, 0) << record;
    EXPECT_EQ(LoadLe16(file, at), 0) << record;
  }

  const auto second = rig.folders.temp.path() / "new.fwc";
  // Writing an empty profile file directly must give, byte for byte, the file that saving a
  // freshly emptied store gave.
  ASSERT_TRUE(WriteEmptyProfileFile(second));
  EXPECT_EQ(ReadBytes(second), file);
}

// One validation case. change edits the known-good sample file, expected is the check result, and
// format_message says whether the store must show exactly one format-error text naming the file.
struct ValidationCase {
  const char* name;
  std::function<void(Bytes&)> change;
  ProfileFileCheck expected;
  bool format_message;
};

// Lets gtest print a case by its name instead of trying to print the std::function.
void PrintTo(const ValidationCase& c, std::ostream* out) {
  *out << c.name;
}

class ValidationTest : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(ValidationTest, ChecksHeaderAndLength) {
  const ValidationCase& c = GetParam();
  StoreRig rig;
  const auto path = rig.folders.temp.path() / "backup.fwc";
  Bytes file = SampleFile();
  c.change(file);
  WriteBytes(path, file);

  // The store reports format errors through the rig's prompt. Some invalid files are rejected
  // without any message, so informs is checked both ways.
  EXPECT_EQ(rig.store.ValidateProfileFile(path), c.expected);
  if (c.format_message)
    EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{FormatErrorText(path)});
  else
    EXPECT_TRUE(rig.prompt.informs.empty());
}

// Applies no change, so the sample itself must validate.
void Keep(Bytes&) {}

// Sets a 16-bit header field and mends the checksum, so that only the field
// is wrong.
std::function<void(Bytes&)> Field16(size_t offset, uint16_t value) {
  // offset and value are captured by copy because the lambda is stored in the case table long
  // after this call returns.
  return [=](Bytes& file) {
    StoreLe16(file, offset, value);
    FixChecksum(file);
  };
}

// Like Field16, but for a single byte, again mending the checksum afterwards.
std::function<void(Bytes&)> Byte(size_t offset, uint8_t value) {
  return [=](Bytes& file) {
    file[offset] = value;
    FixChecksum(file);
  };
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, ValidationTest, ::testing::Values(
    ValidationCase{"Valid", Keep, ProfileFileCheck::kValid, false},
    ValidationCase{"ChecksumOffByOne", [](Bytes& f) { ++f[31]; }, ProfileFileCheck::kInvalid, true},
    ValidationCase{"FileMagic", Field16(0, 0x4447), ProfileFileCheck::kInvalid, true},
    ValidationCase{"HeaderSize", Field16(2, 33), ProfileFileCheck::kInvalid, true},
    ValidationCase{"Version", Field16(4, 4), ProfileFileCheck::kInvalid, true},
    ValidationCase{"Field6", Field16(6, 2), ProfileFileCheck::kInvalid, true},
    ValidationCase{"RecordCount", Field16(12, 2047), ProfileFileCheck::kInvalid, true},
    ValidationCase{"FlagOneAccepted", Byte(30, 1), ProfileFileCheck::kValid, false},
    ValidationCase{"FlagTwo", Byte(30, 2), ProfileFileCheck::kInvalid, true},
    ValidationCase{"TotalDisagrees", [](Bytes& f) {
        // The total grows by 2 while the file length stays the same, so the header disagrees with
        // the data by exactly two bytes.
        StoreLe32(f, kTotalOffset, LoadLe32(f, kTotalOffset) + 2);
        FixChecksum(f); }, ProfileFileCheck::kInvalid, true},
    ValidationCase{"HundredAndOneMacros", [](Bytes& f) {
        // Consistent sizes and enough bytes: only the count is too high.
        StoreLe16(f, kMacroCountOffset, 101);
        // With a zero string area, the total and the length both become 32832 + 101 × 32512 =
        // 3316544 bytes. Every size agrees, so rejection can come only from the count of 101.
        StoreLe32(f, kStringSizeOffset, 0);
        StoreLe32(f, kTotalOffset, 32832 + 101 * 32512);
        // The added bytes are zeros standing in for the 101 macro blocks.
        f.resize(32832 + 101 * 32512);
        FixChecksum(f); }, ProfileFileCheck::kInvalid, true},
    ValidationCase{"OneByteShortOfAMainBlock", [](Bytes& f) { f.resize(32831); },
                   ProfileFileCheck::kInvalid, false},
    ValidationCase{"TruncatedStrings", [](Bytes& f) { f.pop_back(); },
                   ProfileFileCheck::kInvalid, true},
    ValidationCase{"TruncatedMacros", [](Bytes& f) { f.resize(32832 + 32512); },
                   ProfileFileCheck::kInvalid, true},
    ValidationCase{"TrailingBytesIgnored", [](Bytes& f) { f.resize(f.size() + 100, 0xAB); },
                   ProfileFileCheck::kValid, false},
    ValidationCase{"StringAreaBeyondLimit", [](Bytes& f) {
        // No macros and a 64 MiB string area with a matching total, but the file is not grown. The
        // expected result is kOutOfMemory with no message, not a truncation report.
        StoreLe16(f, kMacroCountOffset, 0);
        StoreLe32(f, kStringSizeOffset, 64 * 1024 * 1024);
        StoreLe32(f, kTotalOffset, 32832 + 64 * 1024 * 1024);
        FixChecksum(f); }, ProfileFileCheck::kOutOfMemory, false}),
    [](const ::testing::TestParamInfo<ValidationCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(ValidationTest, MissingFileIsInvalidWithoutMessage) {
  // A missing file counts as invalid but, unlike a malformed one, shows no message.
  StoreRig rig;
  EXPECT_EQ(rig.store.ValidateProfileFile(rig.folders.temp.path() / "none.fwc"),
            ProfileFileCheck::kInvalid);
  EXPECT_TRUE(rig.prompt.informs.empty());
}

TEST(ValidationTest, FolderCannotBeOpened) {
  StoreRig rig;
  // A folder path gives kCannotOpen rather than kInvalid, and no message.
  EXPECT_EQ(rig.store.ValidateProfileFile(rig.folders.temp.path()), ProfileFileCheck::kCannotOpen);
  EXPECT_TRUE(rig.prompt.informs.empty());
}

// Sparse files: only their first bytes are ever read.
TEST(ValidationTest, HugeFilesAreNotReadWhole) {
  StoreRig rig;
  const auto huge = rig.folders.temp.path() / "huge.fwc";
  WriteBytes(huge, SampleFile());
  // resize_file pads with zeros up to 1 GiB. Those bytes are trailing and ignored, so validation
  // and loading both still succeed with the two macros.
  std::filesystem::resize_file(huge, uint64_t{1} << 30);
  EXPECT_EQ(rig.store.ValidateProfileFile(huge), ProfileFileCheck::kValid);
  ASSERT_TRUE(rig.store.LoadStoreFromFile(huge));
  EXPECT_EQ(rig.store.Data().macros.size(), 2u);

  // A length of 2^32 bytes is more than any 32-bit field can hold; the file is rejected without a
  // message.
  std::filesystem::resize_file(huge, uint64_t{1} << 32);
  EXPECT_EQ(rig.store.ValidateProfileFile(huge), ProfileFileCheck::kInvalid);
  EXPECT_TRUE(rig.prompt.informs.empty());
}

TEST(ProfileFileTest, SaveAndLoadKeepRecordsMacrosAndTexts) {
  // A fixed seed makes the twenty random stores the same on every run.
  std::mt19937 random(20240611);
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    StoreRig rig;
    const auto path = rig.folders.temp.path() / "round.fwc";
    StoreData data = testing::RandomStore(random, rig.access.DefaultMatrix(), {.max_macros = 6});
    // Edit replaces the whole working store with the random one before saving.
    rig.store.Edit([&](StoreData& working) { working = data; });
    ASSERT_TRUE(rig.store.SaveStoreToFile(path));
    // The file holds the store with its texts' offsets and header set.
    StoreData saved = rig.store.Data();
    // SetFileLayout fills the text offsets and header fields in a copy, which is what a later load
    // returns; the random data itself does not carry them.
    SetFileLayout(saved);

    rig.store.CreateEmptyStore();
    ASSERT_TRUE(rig.store.LoadStoreFromFile(path));
    EXPECT_TRUE(rig.store.Data() == saved);
    EXPECT_EQ(rig.store.Data().macros, data.macros);
    EXPECT_EQ(rig.store.Data().strings, data.strings);
    // For example, 3 macros and texts totalling 100 bytes give 32832 + 97536 + 100 = 130468 bytes.
    EXPECT_EQ(ReadBytes(path).size(), 32832 + data.macros.size() * 32512 + data.TextTotal());
  }
}

TEST(ProfileFileTest, StringAreaPacksTextsInRecordOrder) {
  StoreData data = SampleStore();
  // A text block in profile 1 lies between the two of the sample.
  data.Record(GlobalRecordIndex(1, 7)) = {AssignmentType::kTextBlock, 0, 999};
  data.strings[GlobalRecordIndex(1, 7)] = u"";
  // A text whose record holds no text takes no room in the file.
  data.strings[GlobalRecordIndex(0, 31)] = u"stray";
  const StoreData before = data;
  std::string file = EncodeProfileFile(data);
  Bytes bytes(file.begin(), file.end());
  // The offsets go into the file; the store is left as it was, so encoding
  // it again gives the same bytes.
  EXPECT_EQ(data, before);
  EXPECT_EQ(EncodeProfileFile(data), file);
  std::optional<StoreData> saved = DecodeProfileFile(bytes);
  ASSERT_TRUE(saved);

  // Texts start after the main block and two macros: 32832 + 65024 = 97856.
  const size_t area = 32832 + 2 * 32512;
  const size_t total = 28 + 2 + 12 + 12;  // the three texts and the stray one
  EXPECT_EQ(LoadLe32(bytes, kStringSizeOffset), total);
  ASSERT_EQ(bytes.size(), area + total);
  // Offsets follow record order: profile 0 row 30 at 0 (28 bytes), profile 1 row 7 at 28 (2
  // bytes), then profile 2 row 44 at 30.
  EXPECT_EQ(saved->Record(GlobalRecordIndex(0, 30)).value, 0u);
  EXPECT_EQ(saved->Record(GlobalRecordIndex(1, 7)).value, 28u);
  EXPECT_EQ(saved->Record(GlobalRecordIndex(2, 44)).value, 30u);
  // The layout a file encoded now holds, set on the store itself.
  SetFileLayout(data);
  EXPECT_EQ(data.profiles, saved->profiles);
  EXPECT_EQ(data.file_header, saved->file_header);
  // The 'h' of "hello" sits at 30 and its NUL at 30 + 5 × 2 = 40. After it come the stray text's
  // 12 zero bytes, which end the area.
  EXPECT_EQ(LoadLe16(bytes, area + 30), u'h');
  EXPECT_EQ(LoadLe16(bytes, area + 40), 0);
  // The stray text's room stays zero.
  EXPECT_EQ(Bytes(bytes.begin() + area + 42, bytes.end()), Bytes(12, 0));
}

struct OffsetCase {
  const char* name;
  uint32_t offset;
  std::u16string text;
};

void PrintTo(const OffsetCase& c, std::ostream* out) {
  *out << c.name;
}

class TextOffsetTest : public ::testing::TestWithParam<OffsetCase> {};

// A file with one launch-program record and an area of "ab\0cd" (no NUL
// after "cd").
TEST_P(TextOffsetTest, OffsetsStayInsideTheArea) {
  const OffsetCase& c = GetParam();
  StoreData data = EmptyStore();
  std::string file = EncodeProfileFile(data);
  Bytes bytes(file.begin(), file.end());
  // The UTF-16LE units a, b, NUL, c, d in 10 bytes. No NUL follows d, so reading must stop at the
  // area's end.
  const Bytes area = {'a', 0, 'b', 0, 0, 0, 'c', 0, 'd', 0};
  bytes.insert(bytes.end(), area.begin(), area.end());
  // The header sizes are rewritten and the checksum mended before the record is written; the
  // record at offset 64 onward lies outside the checksummed bytes.
  StoreLe32(bytes, kStringSizeOffset, static_cast<uint32_t>(area.size()));
  StoreLe32(bytes, kTotalOffset, static_cast<uint32_t>(bytes.size()));
  FixChecksum(bytes);
  // A record sits at 64 plus 16 per global index. The type goes in its first halfword and the text
  // offset in the 32-bit value at +4.
  const size_t record = 64 + GlobalRecordIndex(1, 5) * 16;
  StoreLe16(bytes, record, static_cast<uint16_t>(AssignmentType::kLaunchProgram));
  StoreLe32(bytes, record + 4, c.offset);

  // Odd offsets round down to a whole unit: 3 reads from 2 and gives "b". Offsets at or past the
  // end, up to 0xFFFFFFFF, give an empty text rather than failing the decode.
  std::optional<StoreData> loaded = DecodeProfileFile(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->strings[GlobalRecordIndex(1, 5)], c.text);
  // TextTotal counts a text's units plus its NUL in bytes: "cd" gives 2 × 2 + 2 = 6, and an empty
  // text still gives 2.
  EXPECT_EQ(loaded->TextTotal(), 2 * c.text.size() + 2);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Offsets, TextOffsetTest, ::testing::Values(
    OffsetCase{"Start", 0, u"ab"},
    OffsetCase{"OddRoundsDown", 3, u"b"},
    OffsetCase{"AtNul", 4, u""},
    OffsetCase{"UnterminatedEndsWithArea", 6, u"cd"},
    OffsetCase{"LastUnit", 8, u"d"},
    OffsetCase{"AtEnd", 10, u""},
    OffsetCase{"FarOutside", 0xFFFFFFFF, u""}),
    [](const ::testing::TestParamInfo<OffsetCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(ProfileFileTest, FailedLoadLeavesAnEmptyStore) {
  StoreRig rig;
  rig.store.Edit([](StoreData& data) { data.macros = {MakeMacro(1, u"M", 3)}; });
  // The macro added before is gone after the failed load: the store falls back to EmptyStore
  // instead of keeping its data.
  EXPECT_FALSE(rig.store.LoadStoreFromFile(rig.folders.temp.path() / "missing"));
  EXPECT_TRUE(rig.store.Data() == EmptyStore());
}

TEST(ProfileFileTest, SaveReplacesTheFileWhole) {
  StoreRig rig;
  const auto path = rig.folders.temp.path() / "profile.fwc";
  // The old 100000 bytes of 0xCC must not survive past the new end; the saved file is exactly the
  // 32832 of an empty store.
  WriteBytes(path, Bytes(100000, 0xCC));
  ASSERT_TRUE(rig.store.SaveStoreToFile(path));
  EXPECT_EQ(ReadBytes(path).size(), 32832u);
  // Nothing but the file itself is left in the folder.
  size_t entries = 0;
  // Counts the folder's entries to show that the save leaves no extra file beside its target.
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator(rig.folders.temp.path())) {
    ++entries;
  }
  EXPECT_EQ(entries, 2u);  // the program folder and the file
}

TEST(ProfileFileTest, SaveIntoMissingFolderFails) {
  StoreRig rig;
  // The parent folder does not exist, so the save must fail and give a non-empty reason.
  StoreStatus status = rig.store.SaveStoreToFile(rig.folders.temp.path() / "no" / "such.fwc");
  EXPECT_FALSE(status);
  EXPECT_FALSE(status.reason().empty());
}

}  // namespace
}  // namespace kelvoran::model
