// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for driving the simulated keyboard the way the host does: requests
// built byte by byte and carried over a HidConnection of the backend.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim::testing {

using Bytes = std::vector<uint8_t>;
using Report64 = std::array<uint8_t, 64>;

inline constexpr uint8_t kCmdBegin = 1;
inline constexpr uint8_t kCmdEnd = 2;
inline constexpr uint8_t kCmdReadInfo = 3;
inline constexpr uint8_t kCmdWriteInfo = 4;
inline constexpr uint8_t kCmdReadParams = 5;
inline constexpr uint8_t kCmdWriteParams = 6;
inline constexpr uint8_t kCmdReadMatrix = 7;
inline constexpr uint8_t kCmdWriteMatrix = 8;
inline constexpr uint8_t kCmdReadMacros = 9;
inline constexpr uint8_t kCmdWriteMacros = 10;
inline constexpr uint8_t kCmdTest = 13;
inline constexpr uint8_t kCmdReadDefaultMatrix = 15;
inline constexpr uint8_t kCmdReadColours = 16;
inline constexpr uint8_t kCmdWriteColours = 17;
inline constexpr uint8_t kCmdBootLoader = 0xEE;

// Report ID 4, checksum of bytes 3..63 at 1..2 (little-endian), command,
// length, offset (little-endian), status 0, then the payload.
Report64 BuildRequest(uint8_t command, uint8_t length, uint16_t offset,
                      std::span<const uint8_t> payload = {});
// The boot-loader request: ID 4, 0xEE twice, no checksum.
Report64 BuildBootLoaderRequest();

uint16_t SumOfBytes3To63(std::span<const uint8_t, 64> report);
inline uint8_t StatusOf(const Report64& answer) {
  return answer[7];
}
inline uint16_t OffsetOf(const Report64& answer) {
  return static_cast<uint16_t>(answer[5] | (answer[6] << 8));
}
inline std::span<const uint8_t> PayloadOf(const Report64& answer, size_t length = 56) {
  return std::span<const uint8_t>(answer).subspan(8, length);
}

// Generous bounds: a safety net against hanging, never a speed check.
inline constexpr std::chrono::milliseconds kTransferTimeout{2000};
inline constexpr std::chrono::seconds kHangGuard{5};

// The vendor interface opened for reading and writing.
class VendorLink {
 public:
  explicit VendorLink(SimulatedHidBackend& backend);

  // One request and its answer; nullopt when the write fails or no answer
  // comes within `timeout`.
  std::optional<Report64> Transact(const Report64& request,
                                   std::chrono::milliseconds timeout = kTransferTimeout);
  // The answer's status, or -1 without an answer.
  int Status(const Report64& request);

  // Multi-report transfers in pieces of 56 bytes (the last one shorter), at
  // area offsets `base`, `base` + 56, ...; every offset sent is appended to
  // `offsets` when given. False on a missing answer or an error status.
  bool ReadChunked(uint8_t command, uint16_t base, size_t total, Bytes& out,
                   std::vector<uint16_t>* offsets = nullptr);
  bool WriteChunked(uint8_t command, uint16_t base, std::span<const uint8_t> bytes);

  device::HidConnection& connection() { return *connection_; }

 private:
  std::unique_ptr<device::HidConnection> connection_;
};

// A consumer-control connection for reading notifications.
std::unique_ptr<device::HidConnection> OpenConsumer(SimulatedHidBackend& backend);
// The next notification value, or nullopt when none arrives within `timeout`.
std::optional<uint16_t> NextNotification(device::HidConnection& consumer,
                                         std::chrono::milliseconds timeout = kTransferTimeout);

// Every area of the keyboard, for "nothing else changed" checks.
std::vector<Bytes> SnapshotAreas(const SimulatedKeyboard& keyboard);

// Returns once `count` transfers wait inside the backend (false after the
// hang guard).
bool AwaitWaitingTransfers(const SimulatedHidBackend& backend, size_t count);

// A private temporary folder, removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace kelvoran::sim::testing
