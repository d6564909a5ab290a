// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/command_protocol.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "device/fake_hid_support.h"
#include "device/hid_device.h"
#include "device/table_rows.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

using testing::PrintTo;

using namespace std::chrono_literals;
using testing::Bytes;
using testing::FakeBackend;
using testing::FakeLink;

// A report's fields as the keyboard sees them.
uint16_t OffsetOf(const Bytes& report) {
  // The keyboard reads the offset from bytes 5 and 6, low byte first: 0x38 and 0x04 give 0x0438,
  // which is 1080.
  return static_cast<uint16_t>(report[5] | report[6] << 8);
}
uint16_t ChecksumOf(const Bytes& report) {
  // The checksum sits in bytes 1 and 2, low byte first, the same order as the offset.
  return static_cast<uint16_t>(report[1] | report[2] << 8);
}
// Copies at most a report's worth of bytes. A shorter input leaves the rest of the
// value-initialised report at zero, and a longer one is cut off.
Report AsReport(const Bytes& bytes) {
  Report report{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), report.size()), report.begin());
  return report;
}

// A keyboard with one flat memory: read commands answer from it, write
// commands store into it; every answer echoes the request with `status`.
class MemoryKeyboard {
 public:
  // Covers the whole 16-bit offset range, so any offset OffsetOf can produce indexes inside it.
  // Only the end of a transfer needs clamping.
  std::array<uint8_t, 0x10000> memory{};
  uint8_t status = 0;
  int silent_requests = 0;  // the next N requests get no answer
  int status_after = -1;    // from this request number on, answer with `late_status`
  uint8_t late_status = 0;

  // Every call counts as a request, silent ones included, so `status_after` counts the requests
  // that got no answer too. Returning nullopt means the link delivers nothing for this request.
  std::optional<Bytes> Answer(const Bytes& request) {
    const int number = requests_++;
    if (silent_requests > 0) {
      --silent_requests;
      return std::nullopt;
    }
    Bytes answer = request;
    // Byte 7 is the status. With `status_after` = 2, requests 0 and 1 get `status` and every
    // request from 2 on gets `late_status`.
    answer[7] = status_after >= 0 && number >= status_after ? late_status : status;
    // Byte 4 is the length, capped at one payload, so a length byte of 0xFF moves at most
    // kPayloadSize bytes.
    const size_t length = std::min<size_t>(request[4], kPayloadSize);
    const size_t offset = OffsetOf(request);
    // Clamped to the memory's end. Offset 0xFFF0 with length 56 gives an end of 0x10000, so only
    // 16 bytes move.
    const size_t end = std::min(offset + length, memory.size());
    // Byte 3 is the command. The first group answers from memory, the second stores the request's
    // payload, and any other command is only echoed with the status.
    switch (request[3]) {
      case 3:
      case 5:
      case 7:
      case 9:
      case 15:
      case 16:
        // Zeroes the echoed payload first, so bytes past the clamped length read as 0 rather than
        // as whatever the request carried.
        std::fill(answer.begin() + 8, answer.end(), 0);
        std::copy(memory.begin() + static_cast<ptrdiff_t>(offset),
                  memory.begin() + static_cast<ptrdiff_t>(end), answer.begin() + 8);
        break;
      case 4:
      case 6:
      case 8:
      case 10:
      case 17:
        // Stores only the clamped span, `end - offset` bytes, starting at payload byte 8.
        std::copy_n(request.begin() + 8, end - offset,
                    memory.begin() + static_cast<ptrdiff_t>(offset));
        break;
      default:
        break;
    }
    return answer;
  }

 private:
  int requests_ = 0;
};

class CommandProtocolTest : public ::testing::Test {
 protected:
  // Registers a fake node with the vendor descriptor and routes every request on it to
  // `keyboard_`. It then opens the node for reading and writing and marks the protocol connected.
  // Without that last step, every command returns kNoAnswer and does no I/O, as DisconnectedTest
  // shows.
  CommandProtocolTest() {
    link_ = backend_.Add("/dev/hidraw1", 0x320F, 0x5000, testing::kVendorDescriptor);
    // The responder captures `this`, so each test can change `keyboard_` fields after construction
    // and the next request sees the change.
    link_->SetResponder([this](const Bytes& request) { return keyboard_.Answer(request); });
    EXPECT_TRUE(vendor_.OpenHidInterface("/dev/hidraw1", {.read = true, .write = true}));
    protocol_.SetConnected(true);
  }

  // Every report written so far, in the order sent, including repeats from retried requests.
  std::vector<Bytes> Written() const {
    std::vector<Bytes> reports;
    for (size_t i = 0; i < link_->WriteCount(); ++i) {
      reports.push_back(link_->Written(i));
    }
    return reports;
  }

  // The read time-outs of the waits for an answer; zero-time reads are the
  // drains before each request.
  std::vector<std::chrono::milliseconds> AnswerReadTimeouts() const {
    std::vector<std::chrono::milliseconds> waits = link_->ReadTimeouts();
    // Drains use a zero time-out, so removing the zero values leaves one entry per wait for an
    // answer.
    std::erase(waits, std::chrono::milliseconds::zero());
    return waits;
  }

  // Every request carries report ID 4, status 0 and a matching checksum.
  void ExpectWellFormed() const {
    for (const Bytes& report : Written()) {
      ASSERT_EQ(report.size(), kReportSize);
      EXPECT_EQ(report[0], kCommandReportId);
      EXPECT_EQ(report[7], 0);
      // Recomputes the checksum over the sent bytes and compares it with the one carried in bytes
      // 1 and 2.
      EXPECT_EQ(ChecksumOf(report), CommandChecksum(AsReport(report)));
    }
  }

  FakeBackend backend_;
  std::shared_ptr<FakeLink> link_;
  MemoryKeyboard keyboard_;
  HidDevice vendor_{backend_};
  // Declared after `vendor_`, which it holds by reference. Members are built in declaration order,
  // so `backend_`, `vendor_` and `protocol_` must keep this order.
  CommandProtocol protocol_{vendor_, testing::TempLockFactory()};
};

struct ChecksumCase {
  std::string name;
  std::function<Report()> report;
  uint16_t sum;
};

class ChecksumTest : public ::testing::TestWithParam<ChecksumCase> {};

// The sum covers bytes 3 to 63, which is 61 bytes. All 0xFF gives 61 × 255 = 15555 = 0x3CC3, and
// the header bytes 0 to 2 never count.
TEST_P(ChecksumTest, SumsBytesThreeToEnd) {
  EXPECT_EQ(CommandChecksum(GetParam().report()), GetParam().sum);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Reports, ChecksumTest,
    ::testing::Values(
        ChecksumCase{"AllOnes", [] { Report r; r.fill(0xFF); return r; }, 0x3CC3},
        ChecksumCase{"Zero", [] { return Report{}; }, 0},
        ChecksumCase{"HeaderIgnored", [] { Report r{}; r[0] = r[1] = r[2] = 0xFF; return r; }, 0},
        ChecksumCase{"FirstAndLast", [] { Report r{}; r[3] = 1; r[63] = 2; return r; }, 3}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(BuildCommandReportTest, LaysOutFieldsPayloadAndChecksum) {
  Report all_ones;
  all_ones.fill(0xFF);
  const Bytes payload(60, 0xFF);  // only 56 fit
  // Every field, the payload and the base report are all 0xFF, so the status byte is the only one
  // in the summed range that is not 0xFF.
  const Report report = BuildCommandReport(CommandFields{static_cast<Command>(0xFF), 0xFF, 0xFFFF},
                                           payload, &all_ones);
  EXPECT_EQ(report[0], 4);
  EXPECT_EQ(report[7], 0);     // a request's status is always 0: the sum is 0x3CC3 - 0xFF
  EXPECT_EQ(report[1], 0xC4);  // low byte first
  EXPECT_EQ(report[2], 0x3B);

  const uint8_t data[] = {0xAA, 0xBB};
  const Report fresh = BuildCommandReport(CommandFields{Command::kWriteParams, 2, 0x0102}, data);
  // The layout is: report ID 4, command 6 in byte 3, length 2 in byte 4, offset 0x0102 as 0x02
  // 0x01, status 0, and then the payload from byte 8.
  const Bytes expected_head = {4, 6, 2, 0x02, 0x01, 0, 0xAA, 0xBB, 0};
  Bytes head = {fresh[0]};
  // Skips bytes 1 and 2, the checksum, which is checked on its own below.
  head.insert(head.end(), fresh.begin() + 3, fresh.begin() + 11);
  EXPECT_EQ(head, expected_head);
  // 6 + 2 + 2 + 1 + 0xAA + 0xBB = 368, which is 0x0170: command, length, the two offset bytes and
  // the two payload bytes.
  EXPECT_EQ(fresh[1] | fresh[2] << 8, 6 + 2 + 2 + 1 + 0xAA + 0xBB);
  // With no base report, everything after the two payload bytes stays zero.
  EXPECT_TRUE(std::all_of(fresh.begin() + 10, fresh.end(), [](uint8_t b) { return b == 0; }));
}

TEST_F(CommandProtocolTest, DefaultMatrixIsReadInTenReports) {
  // The value wraps after 255, so the 512 bytes hold 0 to 255 twice.
  std::iota(keyboard_.memory.begin(), keyboard_.memory.begin() + 512, uint8_t{0});
  std::array<uint8_t, 512> matrix{};
  ASSERT_EQ(protocol_.ReadDefaultMatrix(matrix), CommandResult::kSuccess);
  const std::vector<Bytes> written = Written();
  ASSERT_EQ(written.size(), 10u);
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i][3], 15);
    EXPECT_EQ(OffsetOf(written[i]), i * 56);
    // 512 bytes in reports of 56: nine full reports carry 504 bytes, and the tenth carries the
    // last 8 at offset 504.
    EXPECT_EQ(written[i][4], i < 9 ? 56 : 8);
  }
  EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), keyboard_.memory.begin()));
  ExpectWellFormed();
}

TEST_F(CommandProtocolTest, KeyMatrixOfProfileTwoIsWrittenAtItsStride) {
  std::array<uint8_t, 512> matrix{};
  for (size_t i = 0; i < matrix.size(); ++i) {
    matrix[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  ASSERT_EQ(protocol_.WriteKeyMatrix(2, matrix), CommandResult::kSuccess);
  const std::vector<Bytes> written = Written();
  ASSERT_EQ(written.size(), 10u);
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(written[i][3], 8);
    // Profile 2 starts at 2 × 512 = 1024, so the tenth report goes to 1024 + 504 = 1528.
    EXPECT_EQ(OffsetOf(written[i]), 1024 + i * 56);
  }
  EXPECT_EQ(OffsetOf(written.back()), 1528);
  EXPECT_TRUE(std::equal(matrix.begin(), matrix.end(), keyboard_.memory.begin() + 1024));
  // The short last report keeps the previous report's payload past its 8 bytes.
  const Bytes& last = written.back();
  EXPECT_TRUE(std::equal(last.begin() + 8, last.begin() + 16, matrix.begin() + 504));
  // Report 8 was sent at matrix offset 448. Its payload byte 8 is matrix[456], and that byte is
  // still in place in the last report from byte 16 on.
  EXPECT_TRUE(std::equal(last.begin() + 16, last.end(), matrix.begin() + 456));
  ExpectWellFormed();

  std::array<uint8_t, 512> back{};
  ASSERT_EQ(protocol_.ReadKeyMatrix(2, back), CommandResult::kSuccess);
  EXPECT_EQ(back, matrix);
}

TEST_F(CommandProtocolTest, MacroAreaCarriesPayloadIntoItsShortLastReport) {
  Bytes area(100);
  std::iota(area.begin(), area.end(), uint8_t{1});
  // 100 bytes go out as 56 bytes at offset 0, then 44 bytes at offset 56.
  ASSERT_EQ(protocol_.WriteMacroArea(area), CommandResult::kSuccess);
  const std::vector<Bytes> written = Written();
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written[1][4], 44);
  EXPECT_EQ(OffsetOf(written[1]), 56);
  EXPECT_TRUE(std::equal(written[1].begin() + 8, written[1].begin() + 52, area.begin() + 56));
  // Past the 44 new bytes, which end at report byte 52, the second report still holds the first
  // report's bytes.
  EXPECT_TRUE(std::equal(written[1].begin() + 52, written[1].end(), written[0].begin() + 52));

  Bytes back(100);
  ASSERT_EQ(protocol_.ReadMacroArea(back), CommandResult::kSuccess);
  EXPECT_EQ(back, area);
}

TEST_F(CommandProtocolTest, MatrixSizesSetTheTransfer) {
  // The transfer is now 128 bytes and profile 1 starts at 256. That gives reports of 56, 56 and 16
  // bytes at offsets 256, 312 and 368.
  protocol_.SetMatrixSizes(MatrixSizes{128, 256, 64});
  Bytes matrix(128);
  ASSERT_EQ(protocol_.ReadKeyMatrix(1, matrix), CommandResult::kSuccess);
  const std::vector<Bytes> written = Written();
  ASSERT_EQ(written.size(), 3u);
  EXPECT_EQ(OffsetOf(written[0]), 256);
  EXPECT_EQ(OffsetOf(written[2]), 256 + 112);
  EXPECT_EQ(written[2][4], 16);
}

struct RefusedCase {
  std::string name;
  std::function<CommandResult(CommandProtocol&)> call;
  CommandResult result;
};

class RefusedRequestTest : public CommandProtocolTest,
                           public ::testing::WithParamInterface<RefusedCase> {};

// Requests that cannot be right are refused before anything is sent.
TEST_P(RefusedRequestTest, SendsNothing) {
  EXPECT_EQ(GetParam().call(protocol_), GetParam().result);
  // The refused call must return before anything reaches the link.
  EXPECT_EQ(link_->WriteCount(), 0u);
}

// Kept at namespace scope so the capture-less lambdas in the table below can use it.
const std::array<uint8_t, 512> kZeroMatrix{};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedRequestTest,
    ::testing::Values(
        RefusedCase{"ReadProfile3", [](CommandProtocol& p) { std::array<uint8_t, 512> m{}; return p.ReadKeyMatrix(3, m); }, CommandResult::kBadProfile},
        RefusedCase{"WriteProfile3", [](CommandProtocol& p) { return p.WriteKeyMatrix(3, kZeroMatrix); }, CommandResult::kBadProfile},
        RefusedCase{"WriteProfileNegative", [](CommandProtocol& p) { return p.WriteKeyMatrix(-1, kZeroMatrix); }, CommandResult::kBadProfile},
        RefusedCase{"MatrixTooSmall", [](CommandProtocol& p) { Bytes m(511); return p.ReadKeyMatrix(0, m); }, CommandResult::kInvalidArgument},
        RefusedCase{"DefaultMatrixTooSmall", [](CommandProtocol& p) { Bytes m(100); return p.ReadDefaultMatrix(m); }, CommandResult::kInvalidArgument},
        RefusedCase{"ParamsEmpty", [](CommandProtocol& p) { return p.WriteParams(0, {}); }, CommandResult::kInvalidArgument},
        RefusedCase{"ParamsTooLong", [](CommandProtocol& p) { Bytes b(57); return p.WriteParams(0, b); }, CommandResult::kInvalidArgument},
        RefusedCase{"ReadParamsTooLong", [](CommandProtocol& p) { std::array<uint8_t, kPayloadSize> b{}; return p.ReadParams(0, 57, b); }, CommandResult::kInvalidArgument},
        RefusedCase{"ColoursTooLong", [](CommandProtocol& p) { Bytes b(57); return p.WriteColours(0, b); }, CommandResult::kInvalidArgument},
        RefusedCase{"AreaPastOffsets", [](CommandProtocol& p) { Bytes b(0x10001); return p.WriteMacroArea(b); }, CommandResult::kInvalidArgument},
        RefusedCase{"RequestTooLong", [](CommandProtocol& p) { Bytes b(65); Report a{}; return p.TransactCommand(b, a); }, CommandResult::kInvalidArgument}),
    [](const auto& row) { return row.param.name; });
// clang-format on

class DisconnectedTest : public CommandProtocolTest,
                         public ::testing::WithParamInterface<RefusedCase> {};

// With the keyboard absent every command answers 0 and touches nothing.
TEST_P(DisconnectedTest, ReturnsNoAnswerAtOnce) {
  protocol_.SetConnected(false);
  // The rows' `result` field is ignored here. Every row must give kNoAnswer without a single write
  // or read.
  EXPECT_EQ(GetParam().call(protocol_), CommandResult::kNoAnswer);
  EXPECT_EQ(link_->WriteCount(), 0u);
  EXPECT_EQ(link_->ReadCount(), 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Commands, DisconnectedTest,
    ::testing::Values(
        RefusedCase{"BeginWrite", [](CommandProtocol& p) { return p.BeginWrite(); }, {}},
        RefusedCase{"EndWrite", [](CommandProtocol& p) { return p.EndWrite(); }, {}},
        RefusedCase{"ReadDeviceInfo", [](CommandProtocol& p) { std::array<uint8_t, kDeviceInfoSize> i{}; return p.ReadDeviceInfo(i); }, {}},
        RefusedCase{"ReadParams", [](CommandProtocol& p) { std::array<uint8_t, kPayloadSize> b{}; return p.ReadParams(0, 56, b); }, {}},
        RefusedCase{"ReadKeyMatrix", [](CommandProtocol& p) { std::array<uint8_t, 512> m{}; return p.ReadKeyMatrix(0, m); }, {}},
        RefusedCase{"WriteKeyMatrix", [](CommandProtocol& p) { return p.WriteKeyMatrix(0, kZeroMatrix); }, {}},
        RefusedCase{"ReadMacroArea", [](CommandProtocol& p) { Bytes a(300); return p.ReadMacroArea(a); }, {}},
        RefusedCase{"ReadDefaultMatrix", [](CommandProtocol& p) { std::array<uint8_t, 512> m{}; return p.ReadDefaultMatrix(m); }, {}},
        RefusedCase{"WriteColours", [](CommandProtocol& p) { return p.WriteColours(3, Bytes(3)); }, {}},
        RefusedCase{"Unnamed12", [](CommandProtocol& p) { return p.Unnamed12(); }, {}},
        RefusedCase{"EnterBootLoader", [](CommandProtocol& p) { return p.EnterBootLoader(); }, {}}),
    [](const auto& row) { return row.param.name; });
// clang-format on

struct StatusCase {
  std::string name;
  uint8_t status;
  CommandResult result;
};

class StatusTest : public CommandProtocolTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusTest, StatusByteDecidesTheResult) {
  keyboard_.status = GetParam().status;
  // If a failed answer's payload were copied, `info[0]` would show 0x5A.
  keyboard_.memory.fill(0x5A);  // a payload that looks valid
  std::array<uint8_t, kDeviceInfoSize> info{};
  EXPECT_EQ(protocol_.ReadDeviceInfo(info), GetParam().result);
  const bool copied = GetParam().result == CommandResult::kSuccess;
  // The info buffer is only filled on success. 0xFE gives kOutOfRange, 0xFF gives kRejected, and
  // any other status counts as success.
  EXPECT_EQ(info[0], copied ? 0x5A : 0);
  EXPECT_EQ(link_->WriteCount(), 1u);  // error statuses are not retried
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Statuses, StatusTest,
    ::testing::Values(
        StatusCase{"Zero",  0x00, CommandResult::kSuccess},
        StatusCase{"Other", 0x01, CommandResult::kSuccess},
        StatusCase{"FD",    0xFD, CommandResult::kSuccess},
        StatusCase{"FE",    0xFE, CommandResult::kOutOfRange},
        StatusCase{"FF",    0xFF, CommandResult::kRejected}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(CommandProtocolTest, MultiReportTransferStopsAtTheFirstError) {
  // Requests 0 and 1 succeed and carry bytes 0 to 111, request 2 is refused, and no fourth request
  // is sent.
  keyboard_.status_after = 2;
  keyboard_.late_status = 0xFE;
  std::array<uint8_t, 512> matrix{};
  matrix.fill(0xEE);
  keyboard_.memory.fill(0x11);
  EXPECT_EQ(protocol_.ReadKeyMatrix(0, matrix), CommandResult::kOutOfRange);
  EXPECT_EQ(link_->WriteCount(), 3u);
  // What arrived stays; nothing from the refused report on.
  EXPECT_EQ(matrix[111], 0x11);
  EXPECT_EQ(matrix[112], 0xEE);
}

TEST_F(CommandProtocolTest, SilentKeyboardGetsFourAttempts) {
  // With no responder the link never answers, so every attempt times out.
  link_->SetResponder(nullptr);
  Report answer{};
  EXPECT_EQ(protocol_.TransactCommand(BuildCommandReport({Command::kTestCommand}, {}), answer),
            CommandResult::kNoAnswer);
  // Each of the four attempts writes with a 1000 ms time-out.
  EXPECT_EQ(link_->WriteTimeouts(), std::vector<std::chrono::milliseconds>(4, 1000ms));
  // Each attempt first drains what is queued (zero-time reads), then waits.
  EXPECT_EQ(AnswerReadTimeouts(), std::vector<std::chrono::milliseconds>(4, 300ms));
}

TEST_F(CommandProtocolTest, LateAnswerWithinFourAttemptsSucceeds) {
  // The first three requests get no answer and the fourth does, the last allowed attempt.
  keyboard_.silent_requests = 3;
  EXPECT_EQ(protocol_.TestCommand(), CommandResult::kSuccess);
  EXPECT_EQ(link_->WriteCount(), 4u);
  ExpectWellFormed();
}

TEST_F(CommandProtocolTest, WriteFailureEndsTheExchangeAtOnce) {
  // A failed write returns kWriteFailed after one write, without retrying and without waiting for
  // an answer.
  link_->SetFailWrites(true);
  EXPECT_EQ(protocol_.BeginWrite(), CommandResult::kWriteFailed);
  EXPECT_EQ(link_->WriteTimeouts().size(), 1u);
  EXPECT_TRUE(AnswerReadTimeouts().empty());  // only the drain before the request
  // The interface closed under a connected flag: the write fails the same way.
  link_->SetFailWrites(false);
  // The protocol still counts as connected, but the interface under it is closed.
  vendor_.CloseHidInterface();
  EXPECT_EQ(protocol_.BeginWrite(), CommandResult::kWriteFailed);
}

TEST_F(CommandProtocolTest, ShortRequestIsPaddedToAFullReport) {
  // The report ID is 4, bytes 1 and 2 are 0 and the command is 13. The written report keeps these
  // bytes unchanged, so the zero checksum is sent as given.
  const Bytes request = {4, 0, 0, 13};
  Report answer{};
  ASSERT_EQ(protocol_.TransactCommand(request, answer), CommandResult::kSuccess);
  Bytes expected(64, 0);
  std::copy(request.begin(), request.end(), expected.begin());
  EXPECT_EQ(link_->Written(0), expected);
  // The answer echoes the request, so a full echo shows command 13 in byte 3.
  EXPECT_EQ(answer[3], 13);  // the echoed answer came back whole
}

struct SimpleCase {
  std::string name;
  std::function<CommandResult(CommandProtocol&)> call;
  uint8_t command;
};

class SimpleCommandTest : public CommandProtocolTest,
                          public ::testing::WithParamInterface<SimpleCase> {};

TEST_P(SimpleCommandTest, SendsLengthZeroAtOffsetZero) {
  ASSERT_EQ(GetParam().call(protocol_), CommandResult::kSuccess);
  ASSERT_EQ(link_->WriteCount(), 1u);
  Bytes expected(64, 0);
  expected[0] = 4;
  // Length, offset and payload are all zero, so the sum over bytes 3 to 63 is the command byte
  // alone.
  expected[1] = GetParam().command;  // the checksum is the command byte alone
  expected[3] = GetParam().command;
  EXPECT_EQ(link_->Written(0), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Commands, SimpleCommandTest,
    ::testing::Values(
        SimpleCase{"BeginWrite", [](CommandProtocol& p) { return p.BeginWrite(); }, 1},
        SimpleCase{"EndWrite", [](CommandProtocol& p) { return p.EndWrite(); }, 2},
        SimpleCase{"Unnamed11", [](CommandProtocol& p) { return p.Unnamed11(); }, 11},
        SimpleCase{"Unnamed12", [](CommandProtocol& p) { return p.Unnamed12(); }, 12},
        SimpleCase{"TestCommand", [](CommandProtocol& p) { return p.TestCommand(); }, 13},
        SimpleCase{"Unnamed14", [](CommandProtocol& p) { return p.Unnamed14(); }, 14}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(CommandProtocolTest, SingleReportCommandsPlaceOffsetLengthAndPayload) {
  std::array<uint8_t, kDeviceInfoSize> info{};
  std::iota(info.begin(), info.end(), uint8_t{1});
  // The block is sent with command 4 and length 44 at offset 0, and read back with command 3.
  ASSERT_EQ(protocol_.WriteDeviceInfo(info), CommandResult::kSuccess);
  std::array<uint8_t, kDeviceInfoSize> info_back{};
  ASSERT_EQ(protocol_.ReadDeviceInfo(info_back), CommandResult::kSuccess);
  EXPECT_EQ(info_back, info);

  const Bytes params = {9, 8, 7};
  ASSERT_EQ(protocol_.WriteParams(84, params), CommandResult::kSuccess);
  std::array<uint8_t, kPayloadSize> payload{};
  // ReadParams asks for the full 56 bytes, and the first three must be the ones just written.
  ASSERT_EQ(protocol_.ReadParams(84, 56, payload), CommandResult::kSuccess);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 3), params);

  const Bytes colours = {0xFF, 0x00, 0x80};
  // 2 × 512 + 3 × 10 = 1054, the offset both colour commands (17 to write, 16 to read) carry.
  ASSERT_EQ(protocol_.WriteColours(2 * 512 + 3 * 10, colours), CommandResult::kSuccess);
  ASSERT_EQ(protocol_.ReadColours(2 * 512 + 3 * 10, 3, payload), CommandResult::kSuccess);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 3), colours);

  // clang-format off
  const std::vector<std::array<int, 3>> fields = {  // command, length, offset
      {4, 44, 0}, {3, 44, 0}, {6, 3, 84}, {5, 56, 84}, {17, 3, 1054}, {16, 3, 1054}};
  // clang-format on
  const std::vector<Bytes> written = Written();
  ASSERT_EQ(written.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(written[i][3], fields[i][0]);
    EXPECT_EQ(written[i][4], fields[i][1]);
    EXPECT_EQ(OffsetOf(written[i]), fields[i][2]);
  }
  ExpectWellFormed();
}

TEST_F(CommandProtocolTest, BootLoaderRequestHasNoChecksumAndNoAnswer) {
  ASSERT_EQ(protocol_.EnterBootLoader(), CommandResult::kSuccess);
  Bytes expected(64, 0);
  expected[0] = 4;
  // Bytes 3 and 4 both hold 0xEE. Bytes 1 and 2 stay 0, so no checksum is filled in, and no answer
  // is read afterwards.
  expected[3] = 0xEE;
  expected[4] = 0xEE;
  EXPECT_EQ(link_->Written(0), expected);
  EXPECT_EQ(link_->ReadCount(), 0u);

  link_->SetFailWrites(true);
  // A failed write here gives kNoAnswer, not the kWriteFailed that other commands return.
  EXPECT_EQ(protocol_.EnterBootLoader(), CommandResult::kNoAnswer);
}

TEST_F(CommandProtocolTest, TraceSeesEveryReportMoved) {
  std::vector<std::pair<bool, uint8_t>> traced;  // direction, command byte
  protocol_.SetTrace([&](bool sent, std::span<const uint8_t, kReportSize> report) {
    traced.emplace_back(sent, report[3]);
  });
  // One silent request means the trace sees two sends and then the single answer, marked `false`.
  keyboard_.silent_requests = 1;
  ASSERT_EQ(protocol_.TestCommand(), CommandResult::kSuccess);
  const std::vector<std::pair<bool, uint8_t>> expected = {{true, 13}, {true, 13}, {false, 13}};
  EXPECT_EQ(traced, expected);
}

// Two threads sending at once: each request must be followed by its own
// answer before the next request goes out.
TEST_F(CommandProtocolTest, TransportLockKeepsExchangesWhole) {
  // Two threads of 200 exchanges each. Every exchange shows up as a write followed by its answer's
  // read, so 800 characters in "WR" pairs. Any interleaving between threads would show as "WW" or
  // "RR".
  auto sender = [this] {
    for (int i = 0; i < 200; ++i) {
      std::array<uint8_t, kPayloadSize> payload{};
      protocol_.ReadParams(0, 56, payload);
    }
  };
  std::thread a(sender);
  std::thread b(sender);
  a.join();
  b.join();
  const std::string operations = link_->Operations();
  ASSERT_EQ(operations.size(), 800u);
  for (size_t i = 0; i < operations.size(); i += 2) {
    ASSERT_EQ(operations.substr(i, 2), "WR") << "at " << i;
  }
}

}  // namespace
}  // namespace kelvoran::device
