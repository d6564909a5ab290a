// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's 64-byte request/answer protocol on its vendor interface.
// Every function returns a CommandResult; callers treat anything but kSuccess
// as failure. Implemented in command_protocol.cpp.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "device/device_lock.h"
#include "device/keyboard_facts.h"

namespace kelvoran::device {

class HidDevice;

// Values are the numbers the rest of the system (and its scripts) know.
enum class CommandResult : int {
  kSuccess = 1,
  kNoAnswer = 0,  // not connected (nothing sent), or no answer in any attempt
  kWriteFailed = -1,
  kRejected = -102,    // the answer's status was kStatusRejected
  kOutOfRange = -103,  // the answer's status was kStatusOutOfRange
  kBadProfile = -201,  // key-matrix profile index 3 or more; nothing sent
  // A caller's length or area does not fit the report or the 16-bit offsets;
  // nothing sent.
  kInvalidArgument = -202,
  // Another program (the tray application or another kelvoranctl) held the
  // keyboard's device lock for the whole kDeviceLockWait; nothing sent. Front
  // ends say "another program is using the keyboard".
  kDeviceBusy = -203,
};

inline constexpr size_t kReportSize = 64;
inline constexpr size_t kPayloadSize = 56;
inline constexpr uint8_t kCommandReportId = 4;

using Report = std::array<uint8_t, kReportSize>;

// The status byte of an answer. Any value but the two refusals is success.
inline constexpr uint8_t kStatusOk = 0x00;
inline constexpr uint8_t kStatusOutOfRange = 0xFE;  // offset or length outside the area
inline constexpr uint8_t kStatusRejected = 0xFF;    // unknown command or bad checksum

enum class Command : uint8_t {
  kBeginWrite = 1,
  kEndWrite = 2,
  kReadDeviceInfo = 3,
  kWriteDeviceInfo = 4,
  kReadParams = 5,
  kWriteParams = 6,
  kReadKeyMatrix = 7,
  kWriteKeyMatrix = 8,
  kReadMacroArea = 9,
  kWriteMacroArea = 10,
  kUnnamed11 = 11,
  kUnnamed12 = 12,
  kTestCommand = 13,
  kUnnamed14 = 14,
  kReadDefaultMatrix = 15,
  kReadColours = 16,
  kWriteColours = 17,
  kEnterBootLoader = 0xEE,
};

// Set on every connection; 512, 512, 144 for the supported keyboard.
struct MatrixSizes {
  uint16_t transfer_bytes = 512;
  uint16_t profile_stride = 512;
  uint16_t entries = 144;
};

// Field layout of a request; the checksum is filled in by BuildCommandReport.
struct CommandFields {
  Command command{};
  uint8_t length = 0;
  uint16_t offset = 0;
};

// 16-bit sum of bytes 3..63.
uint16_t CommandChecksum(std::span<const uint8_t, kReportSize> report);

// The keyboard needs this pause after the last write before the end of a
// write frame (and before command 12); the link waits it out before sending.
inline constexpr std::chrono::milliseconds kSettleDelay{10};
// The pause the link takes before sending this request: kSettleDelay or none.
std::chrono::milliseconds PauseBefore(std::span<const uint8_t, kReportSize> request);

// A request: report ID, fields, payload (at most 56 bytes), checksum last.
// `carry` holds the previous report of a multi-report transfer, whose payload
// bytes beyond the new length are kept.
Report BuildCommandReport(const CommandFields& fields, std::span<const uint8_t> payload,
                          const Report* carry = nullptr);

// Called for every report moved: sent == true for requests.
using ReportTrace = std::function<void(bool sent, std::span<const uint8_t, kReportSize>)>;

enum class DiscardReason {
  kStale,      // queued before the request went out: drained unread
  kUnmatched,  // read while waiting, but not the answer to this request
};
// Called for every input report the transport read and threw away.
using DiscardTrace = std::function<void(DiscardReason, std::span<const uint8_t> report)>;

// The most reports drained before one request: hidraw keeps at most 64
// reports per open file (HIDRAW_BUFFER_SIZE), so more are never queued.
inline constexpr size_t kMaxDrainedReports = 64;

// True when `answer` (`bytes` long as read) is the keyboard's answer to
// `request`: a whole report, the command report ID first when the node
// numbers its reports, and the command, length and offset the keyboard
// echoes from its request.
bool AnswerMatches(const Report& request, std::span<const uint8_t> answer, bool numbered_reports);

class CommandProtocol;

// A held framed transfer (see "The single-writer rule" below). Move-only; the
// frame ends when it is destroyed, on the thread that began it.
class [[nodiscard]] TransferFrame {
 public:
  TransferFrame() = default;
  TransferFrame(TransferFrame&& other) noexcept;
  TransferFrame& operator=(TransferFrame&& other) noexcept;
  TransferFrame(const TransferFrame&) = delete;
  TransferFrame& operator=(const TransferFrame&) = delete;
  ~TransferFrame();

  // kSuccess while held; kDeviceBusy when another program kept the keyboard
  // (nothing may be sent: commands would wait for the lock once more);
  // kNoAnswer when the keyboard is not connected.
  CommandResult Result() const { return result_; }
  bool Held() const { return owner_ != nullptr; }
  // Ends the frame early; safe to call twice.
  void Release();

 private:
  friend class CommandProtocol;
  TransferFrame(CommandProtocol* owner, std::unique_lock<std::recursive_mutex> lock);
  explicit TransferFrame(CommandResult result) : result_(result) {}

  CommandProtocol* owner_ = nullptr;
  std::unique_lock<std::recursive_mutex> lock_;
  CommandResult result_ = CommandResult::kNoAnswer;
};

// The command transport over the vendor interface. Thread-safe.
//
// The single-writer rule. One framed transfer (BeginWrite, the writes,
// EndWrite; or any sequence of exchanges that must not be split) belongs to
// one thread of one process from its first report to its last:
// - Whoever sends a begin command first takes a TransferFrame with
//   BeginFrame() on the thread that sends the whole frame, and keeps it until
//   after the end command. Any thread may begin a frame; it must not hand
//   the frame to another thread or wait inside it for a thread that sends
//   commands (that thread would wait for the frame).
// - The frame holds the frame lock: in this process a re-entrant mutex
//   (other threads' commands wait for the frame to end; commands and nested
//   frames on the same thread go through), across processes the per-device
//   lock file (DeviceLockFactory), kept open for the link's life. A single
//   exchange outside a frame is a frame of its own.
// - The other programs' lock outlives the outermost frame by kLockLinger:
//   exchanges in a row take it once, not once each (every lock and unlock is
//   a system call, dearer than a whole exchange with the simulator). A
//   helper thread lets it go once no frame has begun for that long, so
//   another program waits at most a few milliseconds more.
// - Lock order: the store lock, then the mirror lock (model/), then the
//   frame lock, then the transport lock innermost (held for one exchange's
//   reports). Never take the store or mirror lock inside a frame.
// - When another program keeps the keyboard's lock past kDeviceLockWait, the
//   frame (or the single exchange) fails with kDeviceBusy and sends nothing.
// - The first request of a frame that may change the key matrices or the
//   macro area (anything but reads, begin and end, the information block,
//   lighting parameters and colours) bumps the write counter in the lock
//   file, so other programs learn that the keyboard was written.
// How long one attempt of an exchange waits for its write and its answer.
// How long the other programs' lock is kept after the last frame ended.
inline constexpr std::chrono::milliseconds kLockLinger{2};

struct ExchangeTimings {
  std::chrono::milliseconds write{1000};
  std::chrono::milliseconds read{300};
};

class CommandProtocol {
 public:
  // `locks` makes the cross-process lock files: the user's runtime
  // directory unless a test gives its own.
  explicit CommandProtocol(HidDevice& vendor, DeviceLockFactory locks = DeviceLockFactory());

  // Begins a frame (above). Not connected: an empty frame with kNoAnswer.
  // Waits for other threads' frames without bound, and for other programs'
  // for at most the lock factory's wait.
  TransferFrame BeginFrame();
  // The lock file's write counter as this thread's frame sees it, its own
  // writes counted; nullopt outside a frame, or when the count is unknown
  // (no lock file, an empty or garbled one). Call on the frame's thread.
  std::optional<uint64_t> FrameWriteCount();
  // The write counter outside any frame, unlocked (DeviceLockFactory::
  // PeekWriteCount): only a hint that another program wrote. Any thread.
  std::optional<uint64_t> PeekWriteCount() const;

  // Lets go of the other programs' lock kept after the last frame, ends the
  // thread that would have let go of it, and closes the lock file kept open
  // between frames (the next frame opens it again); the link's end, so that
  // it leaves no descriptor or thread behind. Waits for other threads'
  // frames; does nothing inside one.
  void CloseLockFile();

  // The connected flag: written by the presence monitor, read by every sender.
  void SetConnected(bool connected) { connected_.store(connected); }
  bool IsConnected() const { return connected_.load(); }

  void SetMatrixSizes(MatrixSizes sizes);
  MatrixSizes GetMatrixSizes() const;

  // The keyboard's own timings are the defaults; tests that lose many
  // answers on purpose shorten them. Set before any command is sent.
  void SetTimings(ExchangeTimings timings) { timings_ = timings; }

  // Told once, at the first frame that finds no lock to take (neither the
  // node's nor a lock file: see device_lock.h). Set before any command is
  // sent; it runs inside the frame lock and must not send commands.
  void SetUnlockedWarning(std::function<void(const std::string&)> warn) {
    unlocked_warning_ = std::move(warn);
  }

  // Must be set before any command is sent (it is not guarded by the lock).
  // It runs under the transport lock, so it must not send commands itself.
  void SetTrace(ReportTrace trace) { trace_ = std::move(trace); }
  // Same rules as SetTrace.
  void SetDiscardTrace(DiscardTrace trace) { discard_trace_ = std::move(trace); }
  // Input reports read and thrown away since construction (stale or
  // unmatched).
  size_t DiscardedReports() const { return discarded_.load(); }

  // One exchange: up to 4 attempts of a 1000 ms write and reads for 300 ms.
  // Before each attempt whatever is queued on the vendor interface is drained;
  // only an answer that matches the request (AnswerMatches) is taken, any
  // other report read is discarded and the read goes on until the 300 ms
  // have passed. `answer` receives the raw 64-byte answer; the status byte
  // is not mapped. kDeviceBusy: another program held the keyboard.
  CommandResult TransactCommand(std::span<const uint8_t> request, Report& answer);
  // One write, no answer read.
  CommandResult SendCommandNoAnswer(std::span<const uint8_t> request);

  CommandResult BeginWrite();
  CommandResult EndWrite();  // waits 10 ms before sending
  CommandResult ReadDeviceInfo(std::span<uint8_t, kDeviceInfoSize> info);
  CommandResult WriteDeviceInfo(std::span<const uint8_t, kDeviceInfoSize> info);
  // All 56 answer payload bytes are returned; the first `length` are meaningful.
  CommandResult ReadParams(uint16_t offset, uint8_t length,
                           std::span<uint8_t, kPayloadSize> payload);
  CommandResult WriteParams(uint16_t offset, std::span<const uint8_t> bytes);  // 1..56 bytes
  CommandResult ReadKeyMatrix(int profile, std::span<uint8_t> matrix);         // transfer_bytes
  CommandResult WriteKeyMatrix(int profile, std::span<const uint8_t> matrix);
  CommandResult ReadMacroArea(std::span<uint8_t> area);
  CommandResult WriteMacroArea(std::span<const uint8_t> area);
  CommandResult ReadDefaultMatrix(std::span<uint8_t> matrix);  // transfer_bytes
  CommandResult ReadColours(uint16_t offset, uint8_t length,
                            std::span<uint8_t, kPayloadSize> payload);
  CommandResult WriteColours(uint16_t offset, std::span<const uint8_t> bytes);  // up to 56
  CommandResult TestCommand();
  // Defined by the keyboard, unused here; sent as plain length-0 requests.
  CommandResult Unnamed11();
  CommandResult Unnamed12();  // waits 10 ms before sending
  CommandResult Unnamed14();
  CommandResult EnterBootLoader();

 private:
  CommandResult Exchange(const Report& request, Report& answer);
  CommandResult SimpleCommand(Command command);
  CommandResult Request(const CommandFields& fields, std::span<const uint8_t> payload,
                        Report& answer);
  // One request of at most one payload's worth at `offset`.
  CommandResult ReadPayload(Command command, uint16_t offset, uint8_t length,
                            std::span<uint8_t, kPayloadSize> payload);
  CommandResult WritePayload(Command command, uint16_t offset, std::span<const uint8_t> bytes);
  CommandResult ReadArea(Command command, size_t base, std::span<uint8_t> area);
  CommandResult WriteArea(Command command, size_t base, std::span<const uint8_t> area);
  void Trace(bool sent, const Report& report) const;
  void Discard(DiscardReason reason, std::span<const uint8_t> report);
  void DrainStale();
  // Reads until the matching answer or the read time-out.
  bool ReadAnswer(const Report& request, bool numbered, Report& answer);
  void EndFrame();
  // Under frame_mutex_, outside any frame: keeps device_lock_ for the next
  // frame and has the lingering thread let go of it later.
  void KeepDeviceLock();
  // The lingering thread: lets go of a kept device_lock_ once no frame has
  // begun for kLockLinger.
  void ReleaseIdleLock(std::stop_token stop);
  void WarnUnlocked();
  // Before `request` goes out, inside its frame: counts the frame's first
  // write of the key matrices or macros in the lock file.
  void CountWrite(const Report& request);

  friend class TransferFrame;

  HidDevice& vendor_;
  const DeviceLockFactory locks_;
  std::atomic<bool> connected_{false};
  mutable std::mutex sizes_mutex_;
  MatrixSizes sizes_;
  // The frame lock: held by a frame's thread for the whole frame.
  std::recursive_mutex frame_mutex_;
  // Guarded by frame_mutex_.
  int frame_depth_ = 0;
  // Open for the link's life; each outermost frame only locks it.
  KeptLockFile lock_file_;
  // Held in frames, and kept (lock_kept_) for a while after the last one.
  DeviceLock device_lock_;
  uint64_t lock_open_serial_ = 0;  // the vendor's OpenSerial it was taken for
  bool lock_kept_ = false;
  // Outermost frames begun: the lingering thread looks without the frame
  // lock, which it only ever tries, so that ending a frame never has a
  // waiter to wake.
  std::atomic<uint64_t> frames_begun_{0};
  std::mutex linger_mutex_;
  bool linger_armed_ = false;  // guarded by linger_mutex_
  std::condition_variable_any linger_wake_;
  std::optional<uint64_t> frame_write_count_;
  bool frame_count_known_ = false;  // frame_write_count_ was read or bumped
  bool frame_counted_ = false;      // the frame has bumped the counter
  bool unlocked_warned_ = false;
  std::function<void(const std::string&)> unlocked_warning_;
  // Innermost: one exchange's reports.
  std::mutex transport_mutex_;
  ExchangeTimings timings_;
  ReportTrace trace_;
  DiscardTrace discard_trace_;
  std::atomic<size_t> discarded_{0};
  // Last: stopped before anything it uses goes away. Started at the first
  // kept lock.
  std::jthread lingering_;
};

}  // namespace kelvoran::device
