// SPDX-License-Identifier: GPL-3.0-or-later
// The seam between the HID logic and the operating system. The Linux hidraw
// backend, the simulated keyboard and test fakes all implement these two
// interfaces; nothing above this layer opens a device node itself.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace kelvoran::device {

struct HidAttributes {
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t version = 0;
};

// One present HID interface as the backend lists it. The IDs are what the
// system reports without opening the node (0 when it cannot tell).
struct HidInterfaceEntry {
  std::string path;
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

// Neither read nor write asks for no access at all: an existence check.
struct HidOpenMode {
  bool read = false;
  bool write = false;
  bool exclusive = false;
};

enum class TransferStatus { kOk, kTimedOut, kCancelled, kFailed };

enum class NodeLockResult { kLocked, kBusy, kUnsupported };

struct TransferResult {
  TransferStatus status = TransferStatus::kFailed;
  size_t bytes = 0;
  bool ok() const { return status == TransferStatus::kOk; }
};

// A negative time-out waits until a report moves, the node fails or Cancel().
inline constexpr std::chrono::milliseconds kWaitForever{-1};

// One opened interface node. Read and Write are called by one thread at a time;
// Cancel may be called from any thread while they wait.
class HidConnection {
 public:
  virtual ~HidConnection() = default;

  virtual HidAttributes Attributes() const = 0;
  // The raw report descriptor, exactly as the device declares it.
  virtual std::vector<uint8_t> ReportDescriptor() const = 0;

  // Reads one input report into `buffer` (report ID first when the device
  // numbers its reports). Never touches `buffer` after returning.
  virtual TransferResult Read(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
  // Writes one output report; its first byte is the report ID.
  virtual TransferResult Write(std::span<const uint8_t> report,
                               std::chrono::milliseconds timeout) = 0;
  // Wakes a transfer waiting on another thread; it and every later transfer
  // on this connection return kCancelled. Used when the interface is closed.
  virtual void Cancel() = 0;

  // A lock on the node itself, held until UnlockNode, which excludes every
  // other opener of the node whoever they run as: unlike the lock files, no
  // folder decides whether two programs meet. Never waits. kUnsupported:
  // the node offers no such lock (nothing is held).
  virtual NodeLockResult TryLockNode() { return NodeLockResult::kUnsupported; }
  virtual void UnlockNode() {}
};

// Holds a connection's node lock (HidConnection::TryLockNode) and lets go
// of it when destroyed. Keeps the connection alive until then.
class NodeLock {
 public:
  NodeLock() = default;
  explicit NodeLock(std::shared_ptr<HidConnection> connection)
      : connection_(std::move(connection)) {}
  NodeLock(NodeLock&& other) noexcept = default;
  NodeLock& operator=(NodeLock&& other) noexcept {
    if (this != &other) {
      Reset();
      connection_ = std::move(other.connection_);
    }
    return *this;
  }
  NodeLock(const NodeLock&) = delete;
  NodeLock& operator=(const NodeLock&) = delete;
  ~NodeLock() { Reset(); }

  bool Held() const { return connection_ != nullptr; }
  void Reset() {
    if (connection_) {
      std::exchange(connection_, nullptr)->UnlockNode();
    }
  }

 private:
  std::shared_ptr<HidConnection> connection_;
};

// Tells when interfaces may have come or gone, so that a thread waiting for
// the keyboard sleeps until something happens instead of looking again and
// again. A change made after the watch was created and not yet reported is
// reported by the next Wait; a report may also be for another device.
class HidChangeWatch {
 public:
  virtual ~HidChangeWatch() = default;
  // True when interfaces may have changed; false when `timeout` passed (a
  // negative one never does) or `stop` was requested.
  virtual bool Wait(std::chrono::milliseconds timeout, std::stop_token stop) = 0;
};

class HidBackend {
 public:
  virtual ~HidBackend() = default;

  // nullptr when the backend cannot watch; callers then look again after a
  // pause of their own.
  virtual std::unique_ptr<HidChangeWatch> WatchChanges() { return nullptr; }

  // Every present HID interface in the system's order; nullopt when the
  // listing itself fails (an unreadable entry is skipped, not a failure).
  virtual std::optional<std::vector<HidInterfaceEntry>> ListInterfaces() = 0;

  // Opens one interface; nullptr with `error` set when the node is gone,
  // access is refused or its attributes or descriptor cannot be read.
  virtual std::unique_ptr<HidConnection> Open(const std::string& path, HidOpenMode mode,
                                              std::error_code& error) = 0;
};

}  // namespace kelvoran::device
