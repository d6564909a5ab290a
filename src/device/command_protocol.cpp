#include "device/command_protocol.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "device/hid_device.h"

namespace kelvoran::device {
namespace {

using std::chrono::milliseconds;

// A silent keyboard costs at most kAttempts × (write + read) per report.
constexpr int kAttempts = 4;
constexpr milliseconds kWriteTimeout{1000};
constexpr milliseconds kReadTimeout{300};
// The keyboard needs a moment after the last write before these commands.
constexpr milliseconds kSettleDelay{10};

// Report layout.
constexpr size_t kChecksumLow = 1;
constexpr size_t kChecksumHigh = 2;
constexpr size_t kCommandByte = 3;
constexpr size_t kLengthByte = 4;
constexpr size_t kOffsetLow = 5;
constexpr size_t kOffsetHigh = 6;
constexpr size_t kStatusByte = 7;
constexpr size_t kPayloadStart = 8;
constexpr size_t kChecksumStart = 3;

constexpr uint8_t kStatusError = 0xFF;
constexpr uint8_t kStatusRefused = 0xFE;
constexpr uint8_t kBootLoaderMarker = 0xEE;
// Area offsets are 16 bits: no transfer may reach past 0xFFFF.
constexpr size_t kAddressSpace = 0x10000;

CommandResult MapStatus(const Report& answer) {
  switch (answer[kStatusByte]) {
    case kStatusError:
      return CommandResult::kStatusFF;
    case kStatusRefused:
      return CommandResult::kStatusFE;
    default:
      return CommandResult::kSuccess;
  }
}

std::span<const uint8_t, kPayloadSize> PayloadOf(const Report& report) {
  return std::span<const uint8_t, kReportSize>(report).subspan<kPayloadStart, kPayloadSize>();
}

bool ValidProfile(int profile) {
  return profile >= 0 && profile < kProfileCount;
}

}  // namespace

uint16_t CommandChecksum(std::span<const uint8_t, kReportSize> report) {
  unsigned sum = 0;
  for (size_t i = kChecksumStart; i < kReportSize; ++i) {
    sum += report[i];
  }
  return static_cast<uint16_t>(sum);
}

Report BuildCommandReport(const CommandFields& fields, std::span<const uint8_t> payload,
                          const Report* carry) {
  Report report{};
  if (carry != nullptr) {
    report = *carry;
  }
  report[0] = kCommandReportId;
  report[kCommandByte] = static_cast<uint8_t>(fields.command);
  report[kLengthByte] = fields.length;
  report[kOffsetLow] = static_cast<uint8_t>(fields.offset & 0xFF);
  report[kOffsetHigh] = static_cast<uint8_t>(fields.offset >> 8);
  report[kStatusByte] = 0;
  const size_t copied = std::min(payload.size(), kPayloadSize);
  std::copy_n(payload.begin(), copied, report.begin() + kPayloadStart);
  const uint16_t checksum = CommandChecksum(report);
  report[kChecksumLow] = static_cast<uint8_t>(checksum & 0xFF);
  report[kChecksumHigh] = static_cast<uint8_t>(checksum >> 8);
  return report;
}

CommandProtocol::CommandProtocol(HidDevice& vendor) : vendor_(vendor) {}

void CommandProtocol::SetMatrixSizes(MatrixSizes sizes) {
  std::lock_guard lock(sizes_mutex_);
  sizes_ = sizes;
}

MatrixSizes CommandProtocol::GetMatrixSizes() const {
  std::lock_guard lock(sizes_mutex_);
  return sizes_;
}

void CommandProtocol::Trace(bool sent, const Report& report) const {
  if (trace_) {
    trace_(sent, report);
  }
}

CommandResult CommandProtocol::TransactCommand(std::span<const uint8_t> request, Report& answer) {
  if (!IsConnected()) {
    return CommandResult::kNoAnswer;
  }
  if (request.size() > kReportSize) {
    return CommandResult::kInvalidArgument;
  }
  Report report{};
  std::copy(request.begin(), request.end(), report.begin());
  return Exchange(report, answer);
}

// The whole exchange, retries included, holds the transport lock so that no
// other request can come between a request and its answer.
CommandResult CommandProtocol::Exchange(const Report& request, Report& answer) {
  std::lock_guard lock(transport_mutex_);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!vendor_.WriteReport(request, kWriteTimeout).ok()) {
      return CommandResult::kWriteFailed;
    }
    Trace(true, request);
    // Answers are not matched to requests: the keyboard sends nothing else
    // on this interface.
    Report incoming{};
    if (vendor_.ReadReport(incoming, kReadTimeout).ok()) {
      answer = incoming;
      Trace(false, answer);
      return CommandResult::kSuccess;
    }
  }
  return CommandResult::kNoAnswer;
}

CommandResult CommandProtocol::SendCommandNoAnswer(std::span<const uint8_t> request) {
  if (!IsConnected()) {
    return CommandResult::kNoAnswer;
  }
  if (request.size() > kReportSize) {
    return CommandResult::kInvalidArgument;
  }
  Report report{};
  std::copy(request.begin(), request.end(), report.begin());
  std::lock_guard lock(transport_mutex_);
  if (!vendor_.WriteReport(report, kWriteTimeout).ok()) {
    return CommandResult::kNoAnswer;
  }
  Trace(true, report);
  return CommandResult::kSuccess;
}

CommandResult CommandProtocol::Request(const CommandFields& fields,
                                       std::span<const uint8_t> payload, Report& answer) {
  const Report request = BuildCommandReport(fields, payload);
  const CommandResult result = TransactCommand(request, answer);
  return result == CommandResult::kSuccess ? MapStatus(answer) : result;
}

CommandResult CommandProtocol::SimpleCommand(Command command) {
  Report answer{};
  return Request(CommandFields{command, 0, 0}, {}, answer);
}

CommandResult CommandProtocol::ReadArea(Command command, size_t base, std::span<uint8_t> area) {
  const size_t total = area.size();
  if (base + total > kAddressSpace) {
    return CommandResult::kInvalidArgument;
  }
  Report request{};
  for (size_t position = 0; position < total; position += kPayloadSize) {
    const size_t length = std::min(kPayloadSize, total - position);
    const CommandFields fields{command, static_cast<uint8_t>(length),
                               static_cast<uint16_t>(base + position)};
    request = BuildCommandReport(fields, {}, position == 0 ? nullptr : &request);
    Report answer{};
    CommandResult result = TransactCommand(request, answer);
    if (result == CommandResult::kSuccess) {
      result = MapStatus(answer);
    }
    if (result != CommandResult::kSuccess) {
      return result;
    }
    std::copy_n(PayloadOf(answer).begin(), length, area.begin() + static_cast<ptrdiff_t>(position));
  }
  return CommandResult::kSuccess;
}

CommandResult CommandProtocol::WriteArea(Command command, size_t base,
                                         std::span<const uint8_t> area) {
  const size_t total = area.size();
  if (base + total > kAddressSpace) {
    return CommandResult::kInvalidArgument;
  }
  // Payload bytes beyond a shorter last length keep the previous report's.
  Report request{};
  for (size_t position = 0; position < total; position += kPayloadSize) {
    const size_t length = std::min(kPayloadSize, total - position);
    const CommandFields fields{command, static_cast<uint8_t>(length),
                               static_cast<uint16_t>(base + position)};
    request = BuildCommandReport(fields, area.subspan(position, length),
                                 position == 0 ? nullptr : &request);
    Report answer{};
    CommandResult result = TransactCommand(request, answer);
    if (result == CommandResult::kSuccess) {
      result = MapStatus(answer);
    }
    if (result != CommandResult::kSuccess) {
      return result;
    }
  }
  return CommandResult::kSuccess;
}

CommandResult CommandProtocol::BeginWrite() {
  return SimpleCommand(Command::kBeginWrite);
}

CommandResult CommandProtocol::EndWrite() {
  if (!IsConnected()) {
    return CommandResult::kNoAnswer;
  }
  std::this_thread::sleep_for(kSettleDelay);
  return SimpleCommand(Command::kEndWrite);
}

CommandResult CommandProtocol::ReadDeviceInfo(std::span<uint8_t, kDeviceInfoSize> info) {
  Report answer{};
  const CommandResult result =
      Request(CommandFields{Command::kReadDeviceInfo, kDeviceInfoSize, 0}, {}, answer);
  if (result == CommandResult::kSuccess) {
    std::copy_n(PayloadOf(answer).begin(), kDeviceInfoSize, info.begin());
  }
  return result;
}

CommandResult CommandProtocol::WriteDeviceInfo(std::span<const uint8_t, kDeviceInfoSize> info) {
  Report answer{};
  return Request(CommandFields{Command::kWriteDeviceInfo, kDeviceInfoSize, 0}, info, answer);
}

CommandResult CommandProtocol::ReadPayload(Command command, uint16_t offset, uint8_t length,
                                           std::span<uint8_t, kPayloadSize> payload) {
  if (length > kPayloadSize) {
    return CommandResult::kInvalidArgument;
  }
  Report answer{};
  const CommandResult result = Request(CommandFields{command, length, offset}, {}, answer);
  if (result == CommandResult::kSuccess) {
    std::copy_n(PayloadOf(answer).begin(), kPayloadSize, payload.begin());
  }
  return result;
}

CommandResult CommandProtocol::WritePayload(Command command, uint16_t offset,
                                            std::span<const uint8_t> bytes) {
  if (bytes.size() > kPayloadSize) {
    return CommandResult::kInvalidArgument;
  }
  Report answer{};
  return Request(CommandFields{command, static_cast<uint8_t>(bytes.size()), offset}, bytes, answer);
}

CommandResult CommandProtocol::ReadParams(uint16_t offset, uint8_t length,
                                          std::span<uint8_t, kPayloadSize> payload) {
  return ReadPayload(Command::kReadParams, offset, length, payload);
}

CommandResult CommandProtocol::WriteParams(uint16_t offset, std::span<const uint8_t> bytes) {
  if (bytes.empty()) {
    return CommandResult::kInvalidArgument;
  }
  return WritePayload(Command::kWriteParams, offset, bytes);
}

CommandResult CommandProtocol::ReadKeyMatrix(int profile, std::span<uint8_t> matrix) {
  if (!ValidProfile(profile)) {
    return CommandResult::kBadProfile;
  }
  const MatrixSizes sizes = GetMatrixSizes();
  if (matrix.size() < sizes.transfer_bytes) {
    return CommandResult::kInvalidArgument;
  }
  return ReadArea(Command::kReadKeyMatrix, size_t{sizes.profile_stride} * profile,
                  matrix.first(sizes.transfer_bytes));
}

CommandResult CommandProtocol::WriteKeyMatrix(int profile, std::span<const uint8_t> matrix) {
  if (!ValidProfile(profile)) {
    return CommandResult::kBadProfile;
  }
  const MatrixSizes sizes = GetMatrixSizes();
  if (matrix.size() < sizes.transfer_bytes) {
    return CommandResult::kInvalidArgument;
  }
  return WriteArea(Command::kWriteKeyMatrix, size_t{sizes.profile_stride} * profile,
                   matrix.first(sizes.transfer_bytes));
}

CommandResult CommandProtocol::ReadMacroArea(std::span<uint8_t> area) {
  return ReadArea(Command::kReadMacroArea, 0, area);
}

CommandResult CommandProtocol::WriteMacroArea(std::span<const uint8_t> area) {
  return WriteArea(Command::kWriteMacroArea, 0, area);
}

CommandResult CommandProtocol::ReadDefaultMatrix(std::span<uint8_t> matrix) {
  const MatrixSizes sizes = GetMatrixSizes();
  if (matrix.size() < sizes.transfer_bytes) {
    return CommandResult::kInvalidArgument;
  }
  return ReadArea(Command::kReadDefaultMatrix, 0, matrix.first(sizes.transfer_bytes));
}

CommandResult CommandProtocol::ReadColours(uint16_t offset, uint8_t length,
                                           std::span<uint8_t, kPayloadSize> payload) {
  return ReadPayload(Command::kReadColours, offset, length, payload);
}

CommandResult CommandProtocol::WriteColours(uint16_t offset, std::span<const uint8_t> bytes) {
  return WritePayload(Command::kWriteColours, offset, bytes);
}

CommandResult CommandProtocol::TestCommand() {
  return SimpleCommand(Command::kTestCommand);
}

CommandResult CommandProtocol::Unnamed11() {
  return SimpleCommand(Command::kUnnamed11);
}

CommandResult CommandProtocol::Unnamed12() {
  if (!IsConnected()) {
    return CommandResult::kNoAnswer;
  }
  std::this_thread::sleep_for(kSettleDelay);
  return SimpleCommand(Command::kUnnamed12);
}

CommandResult CommandProtocol::Unnamed14() {
  return SimpleCommand(Command::kUnnamed14);
}

// The boot loader takes a bare request: no checksum, both marker bytes set.
CommandResult CommandProtocol::EnterBootLoader() {
  Report request{};
  request[0] = kCommandReportId;
  request[kCommandByte] = kBootLoaderMarker;
  request[kLengthByte] = kBootLoaderMarker;
  return SendCommandNoAnswer(request);
}

}  // namespace kelvoran::device
