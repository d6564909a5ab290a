// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/command_protocol.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "device/hid_device.h"

namespace kelvoran::device {
namespace {

using std::chrono::milliseconds;

// A silent keyboard costs at most kAttempts × (write + read) per report.
constexpr int kAttempts = 4;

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

constexpr uint8_t kBootLoaderMarker = 0xEE;
// Area offsets are 16 bits: no transfer may reach past 0xFFFF.
constexpr size_t kAddressSpace = 0x10000;

CommandResult MapStatus(const Report& answer) {
  switch (answer[kStatusByte]) {
    case kStatusRejected:
      return CommandResult::kRejected;
    case kStatusOutOfRange:
      return CommandResult::kOutOfRange;
    default:
      return CommandResult::kSuccess;
  }
}

std::span<const uint8_t, kPayloadSize> PayloadOf(const Report& report) {
  return std::span<const uint8_t, kReportSize>(report).subspan<kPayloadStart, kPayloadSize>();
}

// Whether a request may change what the store keeps of the keyboard: the
// key matrices and the macro area. Unknown commands count, to be safe.
bool MayChangeKeys(const Report& request) {
  switch (static_cast<Command>(request[kCommandByte])) {
    case Command::kBeginWrite:
    case Command::kEndWrite:
    case Command::kReadDeviceInfo:
    case Command::kWriteDeviceInfo:
    case Command::kReadParams:
    case Command::kWriteParams:
    case Command::kReadKeyMatrix:
    case Command::kReadMacroArea:
    case Command::kReadDefaultMatrix:
    case Command::kReadColours:
    case Command::kWriteColours:
      return false;
    default:
      return true;
  }
}

bool ValidProfile(int profile) {
  return profile >= 0 && profile < kProfileCount;
}

}  // namespace

milliseconds PauseBefore(std::span<const uint8_t, kReportSize> request) {
  switch (static_cast<Command>(request[kCommandByte])) {
    case Command::kEndWrite:
    case Command::kUnnamed12:
      return kSettleDelay;
    default:
      return milliseconds{0};
  }
}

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

bool AnswerMatches(const Report& request, std::span<const uint8_t> answer, bool numbered_reports) {
  // A shorter report is another collection's (a notification on the same
  // node) or no answer at all.
  if (answer.size() != kReportSize) {
    return false;
  }
  if (numbered_reports && answer[0] != kCommandReportId) {
    return false;
  }
  return answer[kCommandByte] == request[kCommandByte] &&
         answer[kLengthByte] == request[kLengthByte] && answer[kOffsetLow] == request[kOffsetLow] &&
         answer[kOffsetHigh] == request[kOffsetHigh];
}

TransferFrame::TransferFrame(CommandProtocol* owner, std::unique_lock<std::recursive_mutex> lock)
    : owner_(owner), lock_(std::move(lock)), result_(CommandResult::kSuccess) {}

TransferFrame::TransferFrame(TransferFrame&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      lock_(std::move(other.lock_)),
      result_(other.result_) {}

TransferFrame& TransferFrame::operator=(TransferFrame&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = std::exchange(other.owner_, nullptr);
    lock_ = std::move(other.lock_);
    result_ = other.result_;
  }
  return *this;
}

TransferFrame::~TransferFrame() {
  Release();
}

void TransferFrame::Release() {
  if (owner_ != nullptr) {
    std::exchange(owner_, nullptr)->EndFrame();
  }
  if (lock_.owns_lock()) {
    lock_.unlock();
  }
}

CommandProtocol::CommandProtocol(HidDevice& vendor, DeviceLockFactory locks)
    : vendor_(vendor), locks_(std::move(locks)) {}

TransferFrame CommandProtocol::BeginFrame() {
  if (!IsConnected()) {
    return TransferFrame(CommandResult::kNoAnswer);
  }
  std::unique_lock lock(frame_mutex_);
  if (frame_depth_ == 0) {
    // The outermost frame of this process takes the other programs' lock,
    // unless it is still kept from the last frame on the same open node.
    const uint64_t open_serial = vendor_.OpenSerial();
    if (!lock_kept_ || lock_open_serial_ != open_serial) {
      device_lock_.Release();
      lock_kept_ = false;
      DeviceLock device = locks_.Acquire(vendor_.Path(), &vendor_, lock_file_);
      if (device.Busy()) {
        return TransferFrame(CommandResult::kDeviceBusy);
      }
      if (device.GetState() == DeviceLock::State::kUnavailable) {
        WarnUnlocked();
      }
      device_lock_ = std::move(device);
      lock_open_serial_ = open_serial;
    }
    frames_begun_.fetch_add(1, std::memory_order_relaxed);
    // Read when first asked for: most frames (a single read) never are.
    frame_write_count_.reset();
    frame_count_known_ = false;
    frame_counted_ = false;
  }
  ++frame_depth_;
  return TransferFrame(this, std::move(lock));
}

// Under frame_mutex_.
void CommandProtocol::WarnUnlocked() {
  if (unlocked_warned_ || !unlocked_warning_) {
    return;
  }
  unlocked_warned_ = true;
  unlocked_warning_("cannot lock the keyboard (its node takes no lock and " +
                    locks_.LockFilePath(vendor_.Path()).parent_path().string() +
                    " is missing or not a private folder of this user): transfers run "
                    "unlocked, and another program's requests may mix with these");
}

// Runs on the frame's thread, with frame_mutex_ still held by the frame.
void CommandProtocol::EndFrame() {
  if (--frame_depth_ == 0) {
    frame_write_count_.reset();
    KeepDeviceLock();
  }
}

void CommandProtocol::KeepDeviceLock() {
  if (device_lock_.GetState() != DeviceLock::State::kHeld) {
    device_lock_.Release();
    return;
  }
  if (lock_kept_) {
    return;  // the lingering thread already watches it
  }
  if (!lingering_.joinable()) {
    try {
      lingering_ = std::jthread([this](std::stop_token stop) { ReleaseIdleLock(stop); });
    } catch (const std::system_error&) {
      device_lock_.Release();  // no thread to let go of it later: now
      return;
    }
  }
  lock_kept_ = true;
  {
    std::lock_guard linger(linger_mutex_);
    linger_armed_ = true;
  }
  linger_wake_.notify_one();
}

void CommandProtocol::ReleaseIdleLock(std::stop_token stop) {
  std::unique_lock lock(linger_mutex_);
  while (linger_wake_.wait(lock, stop, [this] { return linger_armed_; })) {
    // A frame that begins while this sleeps keeps the lock for another round.
    const uint64_t seen = frames_begun_.load(std::memory_order_relaxed);
    linger_wake_.wait_for(lock, stop, kLockLinger, [] { return false; });
    if (stop.stop_requested()) {
      break;
    }
    if (frames_begun_.load(std::memory_order_relaxed) != seen) {
      continue;
    }
    // Only tried: a frame open now (a long one) keeps it for another round.
    const std::unique_lock frame(frame_mutex_, std::try_to_lock);
    if (!frame.owns_lock()) {
      continue;
    }
    // Owning the frame lock means no frame is open: every frame, nested ones
    // too, holds it from BeginFrame until EndFrame has run.
    if (lock_kept_) {
      device_lock_.Release();
      lock_kept_ = false;
    }
    linger_armed_ = false;
  }
}

void CommandProtocol::CloseLockFile() {
  std::jthread lingering;
  {
    std::lock_guard lock(frame_mutex_);
    if (frame_depth_ != 0) {
      return;
    }
    device_lock_.Release();  // it may borrow the file
    lock_kept_ = false;
    lock_file_ = KeptLockFile();
    lingering = std::move(lingering_);
  }
  // Joined outside the frame lock, which it takes; the next kept lock starts
  // another.
}

std::optional<uint64_t> CommandProtocol::FrameWriteCount() {
  std::lock_guard lock(frame_mutex_);
  if (frame_depth_ == 0) {
    return std::nullopt;
  }
  if (!frame_count_known_) {
    frame_count_known_ = true;
    frame_write_count_ = device_lock_.WriteCount();
    if (!frame_write_count_) {
      // No count yet, or a garbled one: start afresh. A fresh start value
      // matches nothing another program remembers, so all of them write in
      // full next time, as they must after a garbled count.
      frame_write_count_ = device_lock_.BumpWriteCount();
    }
  }
  return frame_write_count_;
}

std::optional<uint64_t> CommandProtocol::PeekWriteCount() const {
  return locks_.PeekWriteCount(vendor_.Path());
}

void CommandProtocol::CountWrite(const Report& request) {
  if (frame_counted_ || !MayChangeKeys(request)) {
    return;
  }
  // Counted before the request goes: a write that fails half-way has still
  // changed the keyboard.
  frame_write_count_ = device_lock_.BumpWriteCount();
  frame_count_known_ = true;
  frame_counted_ = true;
}

void CommandProtocol::Discard(DiscardReason reason, std::span<const uint8_t> report) {
  discarded_.fetch_add(1);
  if (discard_trace_) {
    discard_trace_(reason, report);
  }
}

// hidraw queues every input report for every open file, whoever asked for
// it: answers that came after we stopped waiting, and answers to another
// program's requests. None of them can be ours, so they go before we ask.
void CommandProtocol::DrainStale() {
  Report stale{};
  for (size_t i = 0; i < kMaxDrainedReports; ++i) {
    const TransferResult read = vendor_.ReadReport(stale, std::chrono::milliseconds::zero());
    if (!read.ok()) {
      return;
    }
    Discard(DiscardReason::kStale, std::span<const uint8_t>(stale).first(read.bytes));
  }
}

bool CommandProtocol::ReadAnswer(const Report& request, bool numbered, Report& answer) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = Clock::now() + timings_.read;
  milliseconds timeout = timings_.read;
  for (;;) {
    Report incoming{};
    const TransferResult read = vendor_.ReadReport(incoming, timeout);
    if (!read.ok()) {
      return false;
    }
    const std::span<const uint8_t> bytes = std::span<const uint8_t>(incoming).first(read.bytes);
    if (AnswerMatches(request, bytes, numbered)) {
      answer = incoming;
      return true;
    }
    Discard(DiscardReason::kUnmatched, bytes);
    const Clock::duration left = deadline - Clock::now();
    if (left <= Clock::duration::zero()) {
      return false;
    }
    timeout = std::chrono::ceil<milliseconds>(left);
  }
}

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

// The whole exchange, retries included, holds the frame (its own, or the
// caller's on this thread) and the transport lock, so that no other request
// of this or another process can come between a request and its answer.
// Answers are still matched: a late answer to an earlier attempt, or one to
// a program that does not take the lock, may be queued all the same.
CommandResult CommandProtocol::Exchange(const Report& request, Report& answer) {
  const TransferFrame frame = BeginFrame();
  if (frame.Result() != CommandResult::kSuccess) {
    return frame.Result();
  }
  std::lock_guard lock(transport_mutex_);
  const bool numbered = vendor_.Capabilities().uses_report_ids;
  CountWrite(request);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    DrainStale();
    if (!vendor_.WriteReport(request, timings_.write).ok()) {
      return CommandResult::kWriteFailed;
    }
    Trace(true, request);
    if (ReadAnswer(request, numbered, answer)) {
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
  const TransferFrame frame = BeginFrame();
  if (frame.Result() != CommandResult::kSuccess) {
    return frame.Result();
  }
  std::lock_guard lock(transport_mutex_);
  CountWrite(report);
  if (!vendor_.WriteReport(report, timings_.write).ok()) {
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
