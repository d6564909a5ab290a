// SPDX-License-Identifier: GPL-3.0-or-later
// The host side of the device link against the simulated keyboard: our
// descriptor parser on the keyboard's own descriptors, and the command
// protocol on every memory area.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "device/command_protocol.h"
#include "device/hid_device.h"
#include "device/keyboard_search.h"
#include "device/notification_listener.h"
#include "device/report_descriptor.h"
#include "device/table_rows.h"
#include "sim/report_descriptors.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::device {
namespace {

using testing::PrintTo;
using Bytes = std::vector<uint8_t>;

// Expected parse of one descriptor of the simulated keyboard, fetched through a function returning
// a span, called once per test.
struct DescriptorCase {
  std::string name;
  std::function<std::span<const uint8_t>()> descriptor;
  CollectionUsage top_level;
  bool uses_report_ids;
  size_t input_length;
  size_t output_length;
  size_t input_buttons;
  size_t input_values;
};

class SimDescriptorTest : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(SimDescriptorTest, ParsesAsTheKeyboardMeansIt) {
  const DescriptorCase& c = GetParam();
  DescriptorParse parse = ParseReportDescriptor(c.descriptor());
  ASSERT_TRUE(parse.descriptor) << DescriptorErrorText(parse.error);
  const ReportDescriptor& d = *parse.descriptor;
  EXPECT_EQ(d.top_level, c.top_level);
  // Each interface declares exactly one top-level collection, the same one stored as top_level.
  EXPECT_EQ(d.top_level_collections, std::vector<CollectionUsage>{c.top_level});
  EXPECT_EQ(d.uses_report_ids, c.uses_report_ids);
  EXPECT_EQ(d.input.report_length, c.input_length);
  EXPECT_EQ(d.output.report_length, c.output_length);
  EXPECT_EQ(d.feature.report_length, 0u);
  EXPECT_EQ(d.input.buttons.size(), c.input_buttons);
  EXPECT_EQ(d.input.values.size(), c.input_values);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ThreeInterfaces, SimDescriptorTest, ::testing::Values(
    DescriptorCase{"Vendor",       sim::VendorReportDescriptor,       {0xFF1C, 0x92}, true,  64, 64, 0, 1},
    DescriptorCase{"Consumer",     sim::ConsumerReportDescriptor,     {0x000C, 0x01}, true,  3,  0,  1, 0},
    DescriptorCase{"BootKeyboard", sim::BootKeyboardReportDescriptor, {0x0001, 0x06}, false, 8,  1,  2, 0}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(SimDescriptorTest, VendorReportCarriesSixtyThreeBytesEachWay) {
  const ReportDescriptor d = *ParseReportDescriptor(sim::VendorReportDescriptor()).descriptor;
  ASSERT_EQ(d.input.values.size(), 1u);
  // The input report carries 63 one-byte values under the vendor report ID; with the ID byte that
  // is the 64-byte input length the case table expects.
  EXPECT_EQ(d.input.values[0].field.report_id, sim::kVendorReportId);
  EXPECT_EQ(d.input.values[0].field.bit_size, 8);
  EXPECT_EQ(d.input.values[0].field.report_count, 63);
  // The output side mirrors the input: one value of 63 counts.
  ASSERT_EQ(d.output.values.size(), 1u);
  EXPECT_EQ(d.output.values[0].field.report_count, 63);
}

TEST(SimDescriptorTest, ConsumerArrayDecodesToTheNotificationValue) {
  sim::SimulatedHidBackend backend;
  // The consumer interface must be found first; only then do the capabilities hold the report
  // length checked next.
  HidDevice consumer(backend);
  ASSERT_EQ(SearchKeyboardInterface(consumer, KeyboardInterface::kConsumer), SearchResult::kFound);
  ASSERT_EQ(consumer.Capabilities().input_report_length, sim::kConsumerReportSize);

  const std::array<uint8_t, 3> pressed = {sim::kConsumerReportId, 0x11, 0x18};
  // The two bytes after the ID form one 16-bit item, low byte first: 0x11 and 0x18 give 0x1811.
  EXPECT_EQ(consumer.DecodeInputReport(pressed), 1u);
  EXPECT_EQ(NotificationValueOf(consumer.InputDataItems()), 0x1811);
  const std::array<uint8_t, 3> released = {sim::kConsumerReportId, 0, 0};
  // An all-zero report brings the value back to 0 instead of keeping the earlier press.
  consumer.DecodeInputReport(released);
  EXPECT_EQ(NotificationValueOf(consumer.InputDataItems()), 0);
  // A report of another number carries none of the items.
  const std::array<uint8_t, 3> other = {7, 0x02, 0x04};
  EXPECT_EQ(consumer.DecodeInputReport(other), 0u);
  EXPECT_EQ(NotificationValueOf(consumer.InputDataItems()), 0);
}

// The command protocol over the vendor interface of a simulated keyboard.
class SimProtocolTest : public ::testing::Test {
 protected:
  // EXPECT rather than ASSERT, since a constructor cannot return early on a fatal failure; the
  // protocol is marked connected before any command is sent.
  SimProtocolTest() {
    EXPECT_EQ(SearchKeyboardInterface(vendor_, KeyboardInterface::kVendor), SearchResult::kFound);
    protocol_.SetConnected(true);
  }

  // A copy of the simulator's own bytes for an area, taken without the protocol, to compare with
  // what the protocol wrote or read.
  Bytes Area(sim::Area area) const { return sim_.Keyboard().AreaBytes(area); }
  // How many requests of this command the simulated keyboard has received since its stats were
  // last reset.
  uint32_t Requests(Command command) const {
    return sim_.Keyboard().Stats().requests[static_cast<uint8_t>(command)];
  }

  // Declaration order is construction order: vendor_ refers to sim_ and protocol_ to vendor_, so
  // the three must stay in this order.
  sim::SimulatedHidBackend sim_;
  HidDevice vendor_{sim_};
  CommandProtocol protocol_{vendor_};
};

// A fixed fill: with seed 0x3C the first bytes are 0x3C, 0x43 and 0x4A, and an extra 1 is added
// from index 251 on, an extra 2 from index 502.
Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  }
  return bytes;
}

// Areas reached 56 bytes at a time by the caller.
using PieceWrite = CommandResult (CommandProtocol::*)(uint16_t, std::span<const uint8_t>);
using PieceRead = CommandResult (CommandProtocol::*)(uint16_t, uint8_t,
                                                     std::span<uint8_t, kPayloadSize>);

// Writes the span in consecutive pieces of at most kPayloadSize bytes, each at its byte offset; a
// size of 2 × kPayloadSize + 3 gives two full pieces and a last one of 3. The first failure is
// returned at once and later pieces are never sent.
CommandResult WriteInPieces(CommandProtocol& protocol, PieceWrite write,
                            std::span<const uint8_t> bytes) {
  for (size_t at = 0; at < bytes.size(); at += kPayloadSize) {
    const size_t length = std::min(kPayloadSize, bytes.size() - at);
    // The offset is narrowed to 16 bits, so this suits only areas smaller than 65536 bytes.
    const CommandResult result =
        (protocol.*write)(static_cast<uint16_t>(at), bytes.subspan(at, length));
    if (result != CommandResult::kSuccess) {
      return result;
    }
  }
  return CommandResult::kSuccess;
}

CommandResult ReadInPieces(CommandProtocol& protocol, PieceRead read, std::span<uint8_t> bytes) {
  for (size_t at = 0; at < bytes.size(); at += kPayloadSize) {
    const size_t length = std::min(kPayloadSize, bytes.size() - at);
    // Each call fills a full-size payload buffer; only the first `length` bytes are copied out, so
    // a short last piece does not overrun `bytes`.
    std::array<uint8_t, kPayloadSize> payload{};
    const CommandResult result =
        (protocol.*read)(static_cast<uint16_t>(at), static_cast<uint8_t>(length), payload);
    // On failure, bytes from earlier pieces stay copied and the rest of `bytes` is left as it was.
    if (result != CommandResult::kSuccess) {
      return result;
    }
    std::copy_n(payload.begin(), length, bytes.begin() + static_cast<ptrdiff_t>(at));
  }
  return CommandResult::kSuccess;
}

// One memory area with calls that write and read it whole, so areas reached in pieces and areas
// reached in one call share one test.
struct AreaCase {
  std::string name;
  sim::Area area;
  std::function<CommandResult(CommandProtocol&, std::span<const uint8_t>)> write;
  std::function<CommandResult(CommandProtocol&, std::span<uint8_t>)> read;
};

class SimAreaTest : public SimProtocolTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(SimAreaTest, WritesWithinAFrameAndReadsBack) {
  const AreaCase& c = GetParam();
  const Bytes before = Area(c.area);
  const Bytes wanted = Pattern(before.size(), 0x3C);
  // The pattern must differ from the area's starting content, or a write could not be told from no
  // write at all.
  ASSERT_NE(before, wanted);

  ASSERT_EQ(protocol_.BeginWrite(), CommandResult::kSuccess);
  ASSERT_EQ(c.write(protocol_, wanted), CommandResult::kSuccess);
  ASSERT_EQ(protocol_.EndWrite(), CommandResult::kSuccess);
  EXPECT_EQ(Area(c.area), wanted);

  Bytes read_back(wanted.size());
  ASSERT_EQ(c.read(protocol_, read_back), CommandResult::kSuccess);
  EXPECT_EQ(read_back, wanted);
  // Across the whole exchange the keyboard saw no write outside a frame, no bad checksum and no
  // out-of-range request.
  const sim::CommandStats stats = sim_.Keyboard().Stats();
  EXPECT_EQ(stats.unframed_writes, 0u);
  EXPECT_EQ(stats.bad_checksums, 0u);
  EXPECT_EQ(stats.out_of_range, 0u);
}

// Profile indices 0, 1 and 2 are paired with Matrix1, Matrix2 and Matrix3; the lambdas capture the
// index by value.
AreaCase MatrixCase(const char* name, sim::Area area, int profile) {
  return AreaCase{
      name, area,
      [profile](CommandProtocol& p, std::span<const uint8_t> b) {
        return p.WriteKeyMatrix(profile, b);
      },
      [profile](CommandProtocol& p, std::span<uint8_t> b) { return p.ReadKeyMatrix(profile, b); }};
}

// Params and Colours go through the piece helpers, while the matrix and macro calls take the whole
// area in one span.
INSTANTIATE_TEST_SUITE_P(
    Areas, SimAreaTest,
    ::testing::Values(
        AreaCase{"Params", sim::Area::kParams,
                 [](CommandProtocol& p, std::span<const uint8_t> b) {
                   return WriteInPieces(p, &CommandProtocol::WriteParams, b);
                 },
                 [](CommandProtocol& p, std::span<uint8_t> b) {
                   return ReadInPieces(p, &CommandProtocol::ReadParams, b);
                 }},
        MatrixCase("Matrix1", sim::Area::kMatrix1, 0),
        MatrixCase("Matrix2", sim::Area::kMatrix2, 1),
        MatrixCase("Matrix3", sim::Area::kMatrix3, 2),
        AreaCase{"Macros", sim::Area::kMacros,
                 [](CommandProtocol& p, std::span<const uint8_t> b) { return p.WriteMacroArea(b); },
                 [](CommandProtocol& p, std::span<uint8_t> b) { return p.ReadMacroArea(b); }},
        AreaCase{"Colours", sim::Area::kColours,
                 [](CommandProtocol& p, std::span<const uint8_t> b) {
                   return WriteInPieces(p, &CommandProtocol::WriteColours, b);
                 },
                 [](CommandProtocol& p, std::span<uint8_t> b) {
                   return ReadInPieces(p, &CommandProtocol::ReadColours, b);
                 }}),
    [](const auto& row) { return row.param.name; });

TEST_F(SimProtocolTest, ReadsTheInformationBlockAndTheFactoryMatrix) {
  std::array<uint8_t, kDeviceInfoSize> info{};
  ASSERT_EQ(protocol_.ReadDeviceInfo(info), CommandResult::kSuccess);
  EXPECT_EQ(Bytes(info.begin(), info.end()), Area(sim::Area::kInfo));

  Bytes matrix(512);
  ASSERT_EQ(protocol_.ReadDefaultMatrix(matrix), CommandResult::kSuccess);
  EXPECT_EQ(matrix, Area(sim::Area::kDefaultMatrix));
}

TEST_F(SimProtocolTest, InformationWriteSetsTheActiveProfile) {
  std::array<uint8_t, kDeviceInfoSize> info{};
  ASSERT_EQ(protocol_.ReadDeviceInfo(info), CommandResult::kSuccess);
  // Index 10 of the block is set to 2, and after the framed write the keyboard must report active
  // profile 2.
  info[10] = 2;
  ASSERT_EQ(protocol_.BeginWrite(), CommandResult::kSuccess);
  ASSERT_EQ(protocol_.WriteDeviceInfo(info), CommandResult::kSuccess);
  ASSERT_EQ(protocol_.EndWrite(), CommandResult::kSuccess);
  EXPECT_EQ(sim_.Keyboard().ActiveProfile(), 2);
}

struct StatusCase {
  std::string name;
  uint8_t status;
  CommandResult expected;
};

class SimStatusTest : public SimProtocolTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(SimStatusTest, RefusedRequestIsNotCarriedOut) {
  const StatusCase& c = GetParam();
  const Bytes before = Area(sim::Area::kMatrix2);
  // The simulated keyboard is set to answer with the row's status byte.
  sim_.AnswerWithStatus(1, c.status);
  EXPECT_EQ(protocol_.WriteKeyMatrix(1, Pattern(512, 1)), c.expected);
  // The transfer stopped at the refused first report.
  EXPECT_EQ(Area(sim::Area::kMatrix2), before);
  // A plain test command still succeeds afterwards, so the refusal leaves the protocol usable.
  EXPECT_EQ(protocol_.TestCommand(), CommandResult::kSuccess);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Statuses, SimStatusTest, ::testing::Values(
    StatusCase{"OutOfRange", 0xFE, CommandResult::kOutOfRange},
    StatusCase{"Rejected",   0xFF, CommandResult::kRejected}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(SimProtocolTest, KeyboardRefusesAReadBeyondItsArea) {
  std::array<uint8_t, kPayloadSize> payload{};
  // A 56-byte read starting at 3 × 512 − 10 = 1526 would reach byte 1582; the keyboard must refuse
  // it and count exactly one out-of-range request.
  EXPECT_EQ(protocol_.ReadColours(3 * 512 - 10, 56, payload), CommandResult::kOutOfRange);
  EXPECT_EQ(sim_.Keyboard().Stats().out_of_range, 1u);
}

TEST_F(SimProtocolTest, LostAnswersAreRetriedUpToFourAttempts) {
  std::array<uint8_t, kDeviceInfoSize> info{};
  // Three lost answers and a fourth that arrives make four requests and a success.
  sim_.DropAnswers(3);
  EXPECT_EQ(protocol_.ReadDeviceInfo(info), CommandResult::kSuccess);
  EXPECT_EQ(Requests(Command::kReadDeviceInfo), 4u);
  EXPECT_EQ(Bytes(info.begin(), info.end()), Area(sim::Area::kInfo));

  sim_.Keyboard().ResetStats();
  sim_.DropAnswers(4);
  // With all four answers lost the call gives up with kNoAnswer after the same four requests, with
  // no fifth.
  EXPECT_EQ(protocol_.ReadDeviceInfo(info), CommandResult::kNoAnswer);
  EXPECT_EQ(Requests(Command::kReadDeviceInfo), 4u);
}

TEST_F(SimProtocolTest, AWriteWhoseAnswerWasLostIsRepeatedAndLands) {
  const Bytes wanted = Pattern(512, 9);
  ASSERT_EQ(protocol_.BeginWrite(), CommandResult::kSuccess);
  // Only the next answer is lost, inside an open frame; the repeated report must leave the area as
  // if it had been sent once.
  sim_.DropAnswers(1);
  EXPECT_EQ(protocol_.WriteKeyMatrix(2, wanted), CommandResult::kSuccess);
  ASSERT_EQ(protocol_.EndWrite(), CommandResult::kSuccess);
  EXPECT_EQ(Area(sim::Area::kMatrix3), wanted);
  EXPECT_EQ(Requests(Command::kWriteKeyMatrix), 11u);  // ten reports, one sent twice
}

}  // namespace
}  // namespace kelvoran::device
