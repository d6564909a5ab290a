// The keyboard's 64-byte request/answer protocol on its vendor interface.
// Every function returns a CommandResult; callers treat anything but kSuccess
// as failure. Implemented in command_protocol.cpp.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <utility>

#include "device/keyboard_facts.h"

namespace kelvoran::device {

class HidDevice;

// Values are the numbers the rest of the system (and its scripts) know.
enum class CommandResult : int {
  kSuccess = 1,
  kNoAnswer = 0,  // not connected (nothing sent), or no answer in any attempt
  kWriteFailed = -1,
  kStatusFF = -102,
  kStatusFE = -103,
  kBadProfile = -201,  // key-matrix profile index 3 or more; nothing sent
  // A caller's length or area does not fit the report or the 16-bit offsets;
  // nothing sent.
  kInvalidArgument = -202,
};

inline constexpr size_t kReportSize = 64;
inline constexpr size_t kPayloadSize = 56;
inline constexpr uint8_t kCommandReportId = 4;

using Report = std::array<uint8_t, kReportSize>;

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

// A request: report ID, fields, payload (at most 56 bytes), checksum last.
// `carry` holds the previous report of a multi-report transfer, whose payload
// bytes beyond the new length are kept.
Report BuildCommandReport(const CommandFields& fields, std::span<const uint8_t> payload,
                          const Report* carry = nullptr);

// Called for every report moved: sent == true for requests.
using ReportTrace = std::function<void(bool sent, std::span<const uint8_t, kReportSize>)>;

// The command transport over the vendor interface. Thread-safe: every
// request-and-answer exchange, with its retries, runs under the transport
// lock. Lock order: the store lock, then the snapshot lock, then this
// transport lock innermost.
class CommandProtocol {
 public:
  explicit CommandProtocol(HidDevice& vendor);

  // The connected flag: written by the presence monitor, read by every sender.
  void SetConnected(bool connected) { connected_.store(connected); }
  bool IsConnected() const { return connected_.load(); }

  void SetMatrixSizes(MatrixSizes sizes);
  MatrixSizes GetMatrixSizes() const;

  // Must be set before any command is sent (it is not guarded by the lock).
  // It runs under the transport lock, so it must not send commands itself.
  void SetTrace(ReportTrace trace) { trace_ = std::move(trace); }

  // One exchange: up to 4 attempts of a 1000 ms write and a 300 ms read.
  // `answer` receives the raw 64-byte answer; the status byte is not mapped.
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

  HidDevice& vendor_;
  std::atomic<bool> connected_{false};
  mutable std::mutex sizes_mutex_;
  MatrixSizes sizes_;
  std::mutex transport_mutex_;
  ReportTrace trace_;
};

}  // namespace kelvoran::device
