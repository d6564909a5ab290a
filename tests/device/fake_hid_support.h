// SPDX-License-Identifier: GPL-3.0-or-later
// A scripted HID backend for tests: interfaces with IDs and descriptors, and
// connections that record every written report and answer from a script.
// Reads never sleep: an empty answer queue is an immediate time-out, unless
// reads are set to block until Cancel().
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/device_lock.h"
#include "device/hid_backend.h"

namespace kelvoran::device::testing {

using Bytes = std::vector<uint8_t>;

// What the far side of one interface does; shared by all its connections.
class FakeLink {
 public:
  // Answers a written report: nullopt stays silent for that request.
  using Responder = std::function<std::optional<Bytes>(const Bytes& request)>;

  void SetResponder(Responder responder);
  void SetFailWrites(bool fail);
  void SetBlockReads(bool block);  // reads wait for an answer or Cancel()
  void QueueInput(Bytes report);   // an input report the device sends by itself

  Bytes Written(size_t index) const;
  size_t WriteCount() const;
  size_t ReadCount() const;
  std::vector<std::chrono::milliseconds> WriteTimeouts() const;
  std::vector<std::chrono::milliseconds> ReadTimeouts() const;
  size_t ReadersWaiting() const;
  // 'W' per accepted write and 'R' per answered read, in order.
  std::string Operations() const;

  TransferResult Read(std::span<uint8_t> buffer, std::chrono::milliseconds timeout,
                      const bool& cancelled);
  TransferResult Write(std::span<const uint8_t> report, std::chrono::milliseconds timeout);
  void WakeAll();
  std::mutex& Mutex() const { return mutex_; }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  Responder responder_;
  bool fail_writes_ = false;
  bool block_reads_ = false;
  std::deque<Bytes> pending_;
  std::vector<Bytes> written_;
  std::vector<std::chrono::milliseconds> write_timeouts_;
  std::vector<std::chrono::milliseconds> read_timeouts_;
  size_t waiting_ = 0;
  std::string operations_;
};

class FakeBackend final : public HidBackend {
 public:
  struct Interface {
    HidInterfaceEntry entry;
    Bytes descriptor;
    std::shared_ptr<FakeLink> link = std::make_shared<FakeLink>();
    bool openable = true;
  };

  // Adds an interface and returns its link for scripting.
  std::shared_ptr<FakeLink> Add(const std::string& path, uint16_t vendor_id, uint16_t product_id,
                                Bytes descriptor);
  void SetOpenable(const std::string& path, bool openable);
  void SetListingFails(bool fails) { listing_fails_ = fails; }
  // Connections currently alive (opened and not yet destroyed).
  int LiveConnections() const;
  std::vector<HidOpenMode> OpenModes() const;

  std::optional<std::vector<HidInterfaceEntry>> ListInterfaces() override;
  std::unique_ptr<HidConnection> Open(const std::string& path, HidOpenMode mode,
                                      std::error_code& error) override;

 private:
  std::vector<Interface> interfaces_;
  bool listing_fails_ = false;
  std::shared_ptr<std::atomic<int>> live_ = std::make_shared<std::atomic<int>>(0);
  std::vector<HidOpenMode> open_modes_;
};

// Device locks in a fresh private folder of their own (under the system's
// temporary folder), so that tests never meet a running program's locks or
// each other's. The folder is left for the system to clean.
DeviceLockFactory TempLockFactory(std::chrono::milliseconds wait = kDeviceLockWait);

}  // namespace kelvoran::device::testing
