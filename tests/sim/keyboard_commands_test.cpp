// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's answers to the command protocol, driven through the vendor
// interface with requests built byte by byte.
#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/sim_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim {
namespace {

using testing::BuildRequest;
using testing::Bytes;
using testing::Report64;
using testing::VendorLink;
namespace t = testing;

// Each test gets a fresh backend and a link opened on it; backend_ is declared before link_ so
// that it is constructed first, because link_ takes it in its initializer.
class KeyboardCommandsTest : public ::testing::Test {
 protected:
  // Gives tests direct access to the simulated memory and counters, so they can check the effects
  // of protocol requests without sending more requests.
  SimulatedKeyboard& keyboard() { return backend_.Keyboard(); }

  SimulatedHidBackend backend_;
  VendorLink link_{backend_};
};

// A write lands at its offset in the right area and reads back through the
// matching read command; nothing else in the keyboard changes.
struct AreaCase {
  std::string name;
  uint8_t read_command;
  uint8_t write_command;
  // For matrix commands one offset range covers the three profiles, 512 bytes each: 809 is 512 +
  // 297 and lands in Matrix2 at 297, and 1533 is 1024 + 509 and lands in Matrix3 at 509.
  uint16_t offset;  // command offset
  Area area;        // where the bytes must appear
  // The place in the area's own bytes where the pattern must appear; it equals offset for every
  // area except the matrices.
  size_t area_offset;
};

// Test names and failure messages show the row by its name.
void PrintTo(const AreaCase& row, std::ostream* out) {
  *out << row.name;
}

class AreaWriteTest : public KeyboardCommandsTest,
                      public ::testing::WithParamInterface<AreaCase> {};

// Each row writes three bytes inside a Begin/End frame, compares every area with a snapshot taken
// before, and then reads the bytes back with the row's read command.
TEST_P(AreaWriteTest, WriteLandsAtOffsetAndReadsBack) {
  const AreaCase& c = GetParam();
  // Written at info offset 8, the pattern puts 1, 2 and 0 into bytes 8 to 10, so the
  // active-profile byte at 10 stays valid.
  const Bytes pattern = {0x01, 0x02, 0x00};  // a valid profile index at every info offset used
  std::vector<Bytes> before = t::SnapshotAreas(keyboard());

  // The frame keeps the write out of the unframed count that the last check of the test expects to
  // be zero.
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdBegin, 0, 0)), 0);
  std::optional<Report64> answer =
      link_.Transact(BuildRequest(c.write_command, 3, c.offset, pattern));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(t::StatusOf(*answer), 0x00);
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdEnd, 0, 0)), 0);

  std::vector<Bytes> after = t::SnapshotAreas(keyboard());
  // Only the row's area may differ from the snapshot, and only in the three bytes at area_offset.
  for (size_t i = 0; i < kAllAreas.size(); ++i) {
    Bytes expected = before[i];
    if (kAllAreas[i] == c.area) {
      std::copy(pattern.begin(), pattern.end(), expected.begin() + c.area_offset);
    }
    EXPECT_EQ(after[i], expected) << "area " << AreaName(kAllAreas[i]);
  }

  answer = link_.Transact(BuildRequest(c.read_command, 3, c.offset));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(t::StatusOf(*answer), 0x00);
  // Answer data starts at byte 8, so bytes 8 to 10 hold the three bytes that were read.
  EXPECT_EQ(Bytes(answer->begin() + 8, answer->begin() + 11), pattern);
  EXPECT_EQ(keyboard().Stats().unframed_writes, 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryWritableArea, AreaWriteTest, ::testing::Values(
    AreaCase{"InfoProfileByte",   t::kCmdReadInfo,    t::kCmdWriteInfo,    8,    Area::kInfo,    8},
    AreaCase{"ParamsProfile1Rate",t::kCmdReadParams,  t::kCmdWriteParams,  57,   Area::kParams,  57},
    AreaCase{"ParamsLastBlockEnd",t::kCmdReadParams,  t::kCmdWriteParams,  123,  Area::kParams,  123},
    AreaCase{"Matrix1Start",      t::kCmdReadMatrix,  t::kCmdWriteMatrix,  0,    Area::kMatrix1, 0},
    AreaCase{"Matrix2Position99", t::kCmdReadMatrix,  t::kCmdWriteMatrix,  809,  Area::kMatrix2, 297},
    AreaCase{"Matrix3End",        t::kCmdReadMatrix,  t::kCmdWriteMatrix,  1533, Area::kMatrix3, 509},
    AreaCase{"MacroAreaEnd",      t::kCmdReadMacros,  t::kCmdWriteMacros,  4093, Area::kMacros,  4093},
    AreaCase{"ColoursFnProfile1", t::kCmdReadColours, t::kCmdWriteColours, 842,  Area::kColours, 842},
    AreaCase{"ColoursLastSetEnd", t::kCmdReadColours, t::kCmdWriteColours, 1533, Area::kColours, 1533}),
    [](const auto& row) { return row.param.name; });
// clang-format on

// Offset and length are checked against the area before anything is done.
struct BoundsCase {
  std::string name;
  uint8_t command;
  // The request is refused when offset + length passes the area's end. Info is 44 bytes (0+44
  // passes, 1+44 fails), params are 256 (200+56 passes, 201+56 fails), the matrix command covers
  // 1536 (1528+8 passes), macros are 4096 and colours are 1536.
  uint16_t offset;
  // A length over 56 is refused whatever the offset, and a zero-length read exactly at the area's
  // end (4096 + 0) is accepted.
  uint8_t length;
  // The expected answer status: 0x00 when the request is accepted, 0xFE when it is refused.
  uint8_t status;
};

// Test names and failure messages show the row by its name.
void PrintTo(const BoundsCase& row, std::ostream* out) {
  *out << row.name;
}

class BoundsTest : public KeyboardCommandsTest, public ::testing::WithParamInterface<BoundsCase> {};

TEST_P(BoundsTest, OutOfRangeIsRefusedAndMemoryUntouched) {
  const BoundsCase& c = GetParam();
  std::vector<Bytes> before = t::SnapshotAreas(keyboard());
  // Every request carries 56 bytes of 0x5A, so an accepted write would show in memory.
  Bytes payload(56, 0x5A);
  std::optional<Report64> answer =
      link_.Transact(BuildRequest(c.command, c.length, c.offset, payload));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(t::StatusOf(*answer), c.status);
  // A refused request is still echoed: its command, length and offset come back unchanged.
  EXPECT_EQ(answer->at(3), c.command);
  EXPECT_EQ(answer->at(4), c.length);
  EXPECT_EQ(t::OffsetOf(*answer), c.offset);
  // Only refusals are checked for untouched memory and an all-zero data field from byte 8 to byte
  // 63. Accepted writes change memory, so they are not checked this way.
  if (c.status == 0xFE) {
    EXPECT_EQ(t::SnapshotAreas(keyboard()), before);
    EXPECT_EQ(Bytes(answer->begin() + 8, answer->end()), Bytes(56, 0));
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(EveryArea, BoundsTest, ::testing::Values(
    BoundsCase{"InfoWhole",            t::kCmdReadInfo,           0,      44, 0x00},
    BoundsCase{"InfoOnePast",          t::kCmdReadInfo,           1,      44, 0xFE},
    BoundsCase{"InfoWriteOnePast",     t::kCmdWriteInfo,          40,     5,  0xFE},
    BoundsCase{"ParamsLastBlockRead",  t::kCmdReadParams,         84,     56, 0x00},
    BoundsCase{"ParamsAreaEnd",        t::kCmdWriteParams,        200,    56, 0x00},
    BoundsCase{"ParamsOnePast",        t::kCmdWriteParams,        201,    56, 0xFE},
    BoundsCase{"MatrixLastChunk",      t::kCmdWriteMatrix,        1528,   8,  0x00},
    BoundsCase{"MatrixOnePast",        t::kCmdWriteMatrix,        1529,   8,  0xFE},
    BoundsCase{"MatrixProfile3",       t::kCmdReadMatrix,         1536,   1,  0xFE},
    BoundsCase{"DefaultMatrixPast",    t::kCmdReadDefaultMatrix,  504,    9,  0xFE},
    BoundsCase{"MacrosOnePast",        t::kCmdWriteMacros,        4090,   7,  0xFE},
    BoundsCase{"ColoursOnePast",       t::kCmdWriteColours,       1500,   37, 0xFE},
    BoundsCase{"OffsetWrapsNot",       t::kCmdWriteColours,       0xFFFF, 56, 0xFE},
    BoundsCase{"LengthOver56",         t::kCmdWriteParams,        0,      57, 0xFE},
    BoundsCase{"EmptyReadAtEnd",       t::kCmdReadMacros,         4096,   0,  0x00}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(KeyboardCommandsTest, MatrixTransfersUseProfileOffsetsInTenPieces) {
  Bytes matrix(512);
  // The values run from 7 upwards and wrap modulo 256, so the test can tell apart chunks that land
  // in the wrong place.
  std::iota(matrix.begin(), matrix.end(), uint8_t{7});
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdBegin, 0, 0)), 0);
  // Offset 1024 addresses profile 3; the checks that follow show that profiles 1 and 2 still equal
  // the default matrix.
  ASSERT_TRUE(link_.WriteChunked(t::kCmdWriteMatrix, 1024, matrix));
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdEnd, 0, 0)), 0);
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix3), matrix);
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix1), keyboard().AreaBytes(Area::kDefaultMatrix));
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix2), keyboard().AreaBytes(Area::kDefaultMatrix));

  // The vendor log shows the ten write requests with their offsets and lengths.
  std::vector<std::pair<uint16_t, uint8_t>> pieces;
  for (const ReportLogEntry& entry : backend_.Log()) {
    if (entry.to_device && entry.bytes[3] == t::kCmdWriteMatrix) {
      // Requests carry their offset little-endian in bytes 5 and 6 and their length in byte 4.
      pieces.emplace_back(static_cast<uint16_t>(entry.bytes[5] | (entry.bytes[6] << 8)),
                          entry.bytes[4]);
    }
  }
  // 512 bytes make nine full pieces of 56 (504 bytes) and one last piece of 8, ten pieces in all.
  ASSERT_EQ(pieces.size(), 10u);
  for (size_t i = 0; i < 9; ++i) {
    EXPECT_EQ(pieces[i], std::make_pair(static_cast<uint16_t>(1024 + 56 * i), uint8_t{56}));
  }
  // The last piece starts at 1024 + 504 = 1528 and ends at 1536, the end of the matrix range.
  EXPECT_EQ(pieces[9], std::make_pair(uint16_t{1528}, uint8_t{8}));

  Bytes read_back;
  std::vector<uint16_t> offsets;
  // ReadChunked also returns the offset of each read request it sent, so the test can check that
  // reads use the same profile offsets.
  ASSERT_TRUE(link_.ReadChunked(t::kCmdReadMatrix, 1024, 512, read_back, &offsets));
  EXPECT_EQ(read_back, matrix);
  EXPECT_EQ(offsets.front(), 1024);
  EXPECT_EQ(offsets.back(), 1528);
}

TEST_F(KeyboardCommandsTest, ArmedFlipStrikesOnceOnTheWriteThatCoversItsByte) {
  Bytes matrix(512, 0x21);
  // Arms a one-time inversion of Matrix2 byte 100; arming byte 512 fails because it lies past the
  // area's 512 bytes.
  ASSERT_TRUE(keyboard().FlipByteAfterWrite(Area::kMatrix2, 100));
  EXPECT_FALSE(keyboard().FlipByteAfterWrite(Area::kMatrix2, 512));
  // Profile 1's matrix shares the command's memory but not the byte.
  ASSERT_TRUE(link_.WriteChunked(t::kCmdWriteMatrix, 0, matrix));
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix1), matrix);

  ASSERT_TRUE(link_.WriteChunked(t::kCmdWriteMatrix, 512, matrix));
  Bytes flipped = matrix;
  // Inverting 0x21 gives 0xDE at the armed position, and all other bytes keep the written value.
  flipped[100] = static_cast<uint8_t>(~0x21);
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix2), flipped);

  // Writing the same data again leaves it intact, which shows that the fault was used up by the
  // first write that covered its byte.
  ASSERT_TRUE(link_.WriteChunked(t::kCmdWriteMatrix, 512, matrix));
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix2), matrix) << "the fault strikes once";
}

TEST_F(KeyboardCommandsTest, DefaultMatrixReadsInChunksAndCannotBeWritten) {
  Bytes matrix;
  std::vector<uint16_t> offsets;
  ASSERT_TRUE(link_.ReadChunked(t::kCmdReadDefaultMatrix, 0, 512, matrix, &offsets));
  EXPECT_EQ(matrix, keyboard().AreaBytes(Area::kDefaultMatrix));
  // 512 bytes read in steps of 56 give ten offsets; the last read at 504 fetches 8 bytes.
  EXPECT_EQ(offsets, (std::vector<uint16_t>{0, 56, 112, 168, 224, 280, 336, 392, 448, 504}));
  // Command 15 is a read whatever its payload says.
  Bytes junk(56, 0xEE);
  // The 56 junk bytes get status 0, yet the default matrix keeps its bytes.
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdReadDefaultMatrix, 56, 0, junk)), 0);
  EXPECT_EQ(keyboard().AreaBytes(Area::kDefaultMatrix), matrix);
}

TEST_F(KeyboardCommandsTest, AnswersEchoTheRequestAndCarryTheirOwnChecksum) {
  std::optional<Report64> answer = link_.Transact(BuildRequest(t::kCmdReadParams, 56, 42));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->at(0), 4);
  EXPECT_EQ(answer->at(3), t::kCmdReadParams);
  EXPECT_EQ(answer->at(4), 56);
  EXPECT_EQ(t::OffsetOf(*answer), 42);
  // The answer's checksum is stored little-endian in bytes 1 and 2, and it is the sum of bytes 3
  // to 63 of the answer itself.
  EXPECT_EQ(answer->at(1) | (answer->at(2) << 8), t::SumOfBytes3To63(*answer));
  Bytes params = keyboard().AreaBytes(Area::kParams);
  // Only the first 42 data bytes are compared with params 42 to 83.
  EXPECT_EQ(Bytes(answer->begin() + 8, answer->begin() + 50),
            Bytes(params.begin() + 42, params.begin() + 84));
}

TEST_F(KeyboardCommandsTest, DeviceInfoWriteTakesOnlyAValidActiveProfile) {
  Bytes info = keyboard().AreaBytes(Area::kInfo);
  // Byte 10 sets the active profile, and the expected result below shows that only bytes 0 to 10
  // are taken from the write; bytes 11 to 43 keep their old values.
  Bytes written(44, 0);  // a careless host zeroing capacity and effects
  written[10] = 2;
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdWriteInfo, 44, 0, written)), 0);
  EXPECT_EQ(keyboard().ActiveProfile(), 2);
  Bytes expected = info;
  std::fill(expected.begin(), expected.begin() + 11, 0);
  expected[10] = 2;
  EXPECT_EQ(keyboard().AreaBytes(Area::kInfo), expected);

  // Profile index 3 is refused with 0xFE, and the active profile stays at 2.
  written[10] = 3;
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdWriteInfo, 44, 0, written)), 0xFE);
  EXPECT_EQ(keyboard().ActiveProfile(), 2);
}

TEST_F(KeyboardCommandsTest, WritesOutsideAFrameAreAcceptedButCounted) {
  const Bytes one = {1};
  // Writes without Begin are still applied, and each one adds to unframed_writes.
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdWriteParams, 1, 15, one)), 0);
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdWriteColours, 1, 0, one)), 0);
  EXPECT_EQ(keyboard().AreaBytes(Area::kParams)[15], 1);
  EXPECT_EQ(keyboard().Stats().unframed_writes, 2u);

  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdBegin, 0, 0)), 0);
  EXPECT_TRUE(keyboard().FrameOpen());
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdWriteParams, 1, 15, one)), 0);
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdEnd, 0, 0)), 0);
  EXPECT_FALSE(keyboard().FrameOpen());
  // An End with no open frame still answers 0, but it is counted as unmatched.
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdEnd, 0, 0)), 0);
  CommandStats stats = keyboard().Stats();
  EXPECT_EQ(stats.unframed_writes, 2u);
  EXPECT_EQ(stats.unmatched_ends, 1u);
  EXPECT_EQ(stats.requests[t::kCmdBegin], 1u);
  // The per-command counter includes both the unframed write and the framed write to params.
  EXPECT_EQ(stats.requests[t::kCmdWriteParams], 2u);

  // Power loss forgets an open frame.
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdBegin, 0, 0)), 0);
  // A replug clears the frame state, so the Begin sent just before is not remembered.
  backend_.Unplug();
  backend_.Plug();
  EXPECT_FALSE(keyboard().FrameOpen());
}

TEST_F(KeyboardCommandsTest, BadChecksumAndUnknownCommandsAreRefused) {
  std::vector<Bytes> before = t::SnapshotAreas(keyboard());
  Report64 request = BuildRequest(t::kCmdWriteParams, 1, 0, Bytes{9});
  // Flipping one bit of the checksum's low byte makes the request fail its check, and it is
  // answered with 0xFF.
  request[1] ^= 0x01;
  EXPECT_EQ(link_.Status(request), 0xFF);
  EXPECT_EQ(link_.Status(BuildRequest(0x30, 0, 0)), 0xFF);
  // 0xEE without its confirming second byte is not a boot-loader request.
  EXPECT_EQ(link_.Status(BuildRequest(t::kCmdBootLoader, 0, 0)), 0xFF);
  EXPECT_TRUE(backend_.IsPlugged());
  EXPECT_EQ(t::SnapshotAreas(keyboard()), before);
  // Of the three refusals only the first is counted as a bad checksum; the unknown command and the
  // unconfirmed boot-loader byte are not.
  EXPECT_EQ(keyboard().Stats().bad_checksums, 1u);
}

TEST_F(KeyboardCommandsTest, CommandsWithoutAreaAnswerSuccess) {
  // These command numbers touch no memory area, and each answers success with an empty request.
  for (uint8_t command : {uint8_t{11}, uint8_t{12}, t::kCmdTest, uint8_t{14}}) {
    EXPECT_EQ(link_.Status(BuildRequest(command, 0, 0)), 0) << int{command};
  }
}

TEST_F(KeyboardCommandsTest, BootLoaderRequestMakesTheKeyboardLeaveUntilReplugged) {
  const Bytes colour = {1, 2, 3};
  ASSERT_EQ(link_.Status(BuildRequest(t::kCmdWriteColours, 3, 0, colour)), 0);
  // The request is written raw rather than through Transact, because the keyboard leaves instead
  // of answering.
  ASSERT_TRUE(link_.connection().Write(t::BuildBootLoaderRequest(), t::kTransferTimeout).ok());
  EXPECT_FALSE(backend_.IsPlugged());
  // After the request the backend lists no interfaces, and reads on the old connection fail.
  EXPECT_EQ(backend_.ListInterfaces()->size(), 0u);
  Report64 answer{};
  EXPECT_EQ(link_.connection().Read(answer, t::kTransferTimeout).status,
            device::TransferStatus::kFailed);

  backend_.Plug();
  // The old link died with the unplug, so a new link is opened to check that the colour write
  // survived.
  VendorLink again(backend_);
  std::optional<Report64> read = again.Transact(BuildRequest(t::kCmdReadColours, 3, 0));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(Bytes(read->begin() + 8, read->begin() + 11), colour);
}

TEST(KeyboardMacroCapacityTest, CapacityIsConfigurableAndBoundsTheMacroArea) {
  // A keyboard built with 8 capacity units is handed to the backend, and the test keeps its own
  // handle to read MacroCapacity.
  auto keyboard = std::make_shared<SimulatedKeyboard>(KeyboardOptions{.macro_capacity_units = 8});
  SimulatedHidBackend backend(keyboard);
  VendorLink link(backend);
  std::optional<Report64> info = link.Transact(BuildRequest(t::kCmdReadInfo, 44, 0));
  ASSERT_TRUE(info.has_value());
  // Byte 11 of the info area, which is at answer offset 8 + 11, reports the capacity in units.
  EXPECT_EQ(info->at(8 + 11), 8);
  // 8 units give 1024 bytes, so one unit is 128 bytes.
  EXPECT_EQ(keyboard->MacroCapacity(), 1024u);
  // Reading 56 bytes at 968 ends exactly at 1024 and is accepted; one byte at 1024 is past the end
  // and is refused.
  EXPECT_EQ(link.Status(BuildRequest(t::kCmdReadMacros, 56, 1024 - 56)), 0);
  EXPECT_EQ(link.Status(BuildRequest(t::kCmdReadMacros, 1, 1024)), 0xFE);
  // Factory macro storage is erased flash: no area magic.
  Bytes header;
  ASSERT_TRUE(link.ReadChunked(t::kCmdReadMacros, 0, 16, header));
  EXPECT_NE(Bytes(header.begin(), header.begin() + 2), (Bytes{0xAA, 0x55}));
}

TEST(KeyboardMacroCapacityTest, DefaultCapacityHoldsAHundredShortMacros) {
  // 100 macros of a press and a release each, without names: header, offset
  // table and entries of 4 + 2 * 4 bytes.
  SimulatedKeyboard keyboard;
  // The area must hold 16 + 200 + 1200 = 1416 bytes.
  EXPECT_GE(keyboard.MacroCapacity(), 16u + 100 * 2 + 100 * 12);
  // The capacity is a whole number of 128-byte units.
  EXPECT_EQ(keyboard.MacroCapacity() % 128, 0u);
}

}  // namespace
}  // namespace kelvoran::sim
