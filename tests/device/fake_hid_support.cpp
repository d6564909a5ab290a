// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/fake_hid_support.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <utility>

namespace kelvoran::device::testing {
namespace {

// Handed out by FakeBackend::Open. It shares its interface's FakeLink, so every connection to one
// path sees the same input queue and written reports. From construction to destruction it counts
// itself in the backend's live counter.
class FakeConnection final : public HidConnection {
 public:
  FakeConnection(const FakeBackend::Interface& interface, std::shared_ptr<std::atomic<int>> live)
      : attributes_{interface.entry.vendor_id, interface.entry.product_id, 0x0100},
        descriptor_(interface.descriptor),
        link_(interface.link),
        live_(std::move(live)) {
    ++*live_;
  }
  ~FakeConnection() override { --*live_; }

  HidAttributes Attributes() const override { return attributes_; }
  Bytes ReportDescriptor() const override { return descriptor_; }

  // Passes its own flag by reference, so the link's wait sees a Cancel made on another thread. The
  // flag is only read under the link's mutex.
  TransferResult Read(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) override {
    return link_->Read(buffer, timeout, cancelled_);
  }
  TransferResult Write(std::span<const uint8_t> report,
                       std::chrono::milliseconds timeout) override {
    {
      // Read under the same mutex Cancel writes it with. A write after Cancel returns kCancelled
      // and is neither recorded nor answered.
      std::lock_guard lock(link_->Mutex());
      if (cancelled_) {
        return {TransferStatus::kCancelled, 0};
      }
    }
    return link_->Write(report, timeout);
  }
  // The flag is set under the link's mutex before the wake. A reader that has just checked the
  // wait condition cannot then miss the notify; it wakes, sees the flag and returns kCancelled.
  void Cancel() override {
    {
      std::lock_guard lock(link_->Mutex());
      cancelled_ = true;
    }
    link_->WakeAll();
  }

 private:
  HidAttributes attributes_;
  Bytes descriptor_;
  std::shared_ptr<FakeLink> link_;
  std::shared_ptr<std::atomic<int>> live_;
  bool cancelled_ = false;  // guarded by the link's mutex
};

}  // namespace

void FakeLink::SetResponder(Responder responder) {
  std::lock_guard lock(mutex_);
  responder_ = std::move(responder);
}

void FakeLink::SetFailWrites(bool fail) {
  std::lock_guard lock(mutex_);
  fail_writes_ = fail;
}

void FakeLink::SetBlockReads(bool block) {
  std::lock_guard lock(mutex_);
  block_reads_ = block;
}

void FakeLink::QueueInput(Bytes report) {
  {
    std::lock_guard lock(mutex_);
    pending_.push_back(std::move(report));
  }
  changed_.notify_all();
}

// An index past the end gives empty bytes instead of failing.
Bytes FakeLink::Written(size_t index) const {
  std::lock_guard lock(mutex_);
  return index < written_.size() ? written_[index] : Bytes{};
}

size_t FakeLink::WriteCount() const {
  std::lock_guard lock(mutex_);
  return written_.size();
}

// The number of Read calls, including timed-out and cancelled ones, not the number of reports
// delivered.
size_t FakeLink::ReadCount() const {
  std::lock_guard lock(mutex_);
  return read_timeouts_.size();
}

std::vector<std::chrono::milliseconds> FakeLink::WriteTimeouts() const {
  std::lock_guard lock(mutex_);
  return write_timeouts_;
}

std::vector<std::chrono::milliseconds> FakeLink::ReadTimeouts() const {
  std::lock_guard lock(mutex_);
  return read_timeouts_;
}

std::string FakeLink::Operations() const {
  std::lock_guard lock(mutex_);
  return operations_;
}

// Readers parked in Read's blocking wait; with reads not blocked this stays zero.
size_t FakeLink::ReadersWaiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

// Every call records its timeout. When reads are blocked, the wait has no time limit and ends only
// on cancel or queued input. Otherwise an empty queue returns kTimedOut at once. Cancel wins over
// pending input. A report longer than the buffer is cut: 64 bytes into a 32-byte buffer gives 32,
// and the rest is lost.
TransferResult FakeLink::Read(std::span<uint8_t> buffer, std::chrono::milliseconds timeout,
                              const bool& cancelled) {
  std::unique_lock lock(mutex_);
  read_timeouts_.push_back(timeout);
  if (block_reads_) {
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return cancelled || !pending_.empty(); });
    --waiting_;
  }
  if (cancelled) {
    return {TransferStatus::kCancelled, 0};
  }
  if (pending_.empty()) {
    return {TransferStatus::kTimedOut, 0};
  }
  Bytes report = std::move(pending_.front());
  pending_.pop_front();
  operations_ += 'R';
  const size_t n = std::min(report.size(), buffer.size());
  std::copy_n(report.begin(), n, buffer.begin());
  return {TransferStatus::kOk, n};
}

// The timeout is recorded even for a failed write. A failed write adds nothing to `written_` or
// the operations text. The responder runs under the mutex, and its answer is queued for a later
// Read.
TransferResult FakeLink::Write(std::span<const uint8_t> report, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  write_timeouts_.push_back(timeout);
  if (fail_writes_) {
    return {TransferStatus::kFailed, 0};
  }
  written_.emplace_back(report.begin(), report.end());
  operations_ += 'W';
  if (responder_) {
    if (std::optional<Bytes> answer = responder_(written_.back())) {
      pending_.push_back(std::move(*answer));
      changed_.notify_all();
    }
  }
  return {TransferStatus::kOk, report.size()};
}

void FakeLink::WakeAll() {
  changed_.notify_all();
}

// The returned link is the one stored with the entry, since copying the Interface copies its
// shared pointer. Duplicate paths are allowed: Open uses the first match, and SetOpenable changes
// every match.
std::shared_ptr<FakeLink> FakeBackend::Add(const std::string& path, uint16_t vendor_id,
                                           uint16_t product_id, Bytes descriptor) {
  Interface interface;
  interface.entry = HidInterfaceEntry{path, vendor_id, product_id};
  interface.descriptor = std::move(descriptor);
  interfaces_.push_back(interface);
  return interface.link;
}

void FakeBackend::SetOpenable(const std::string& path, bool openable) {
  for (Interface& interface : interfaces_) {
    if (interface.entry.path == path) {
      interface.openable = openable;
    }
  }
}

int FakeBackend::LiveConnections() const {
  return live_->load();
}

// Holds one mode per Open call, failed opens included.
std::vector<HidOpenMode> FakeBackend::OpenModes() const {
  return open_modes_;
}

std::optional<std::vector<HidInterfaceEntry>> FakeBackend::ListInterfaces() {
  if (listing_fails_) {
    return std::nullopt;
  }
  std::vector<HidInterfaceEntry> entries;
  for (const Interface& interface : interfaces_) {
    entries.push_back(interface.entry);
  }
  return entries;
}

// An unknown path and an unopenable one give the same no_such_device error and a null connection.
std::unique_ptr<HidConnection> FakeBackend::Open(const std::string& path, HidOpenMode mode,
                                                 std::error_code& error) {
  open_modes_.push_back(mode);
  for (const Interface& interface : interfaces_) {
    if (interface.entry.path == path) {
      if (!interface.openable) {
        break;
      }
      error.clear();
      return std::make_unique<FakeConnection>(interface, live_);
    }
  }
  error = std::make_error_code(std::errc::no_such_device);
  return nullptr;
}

// Each call makes a new folder with mkdtemp, which creates it readable by its owner only.
// Factories from different tests therefore never share lock files.
DeviceLockFactory TempLockFactory(std::chrono::milliseconds wait) {
  std::string folder = (std::filesystem::temp_directory_path() / "kelvoran-locks-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    std::abort();  // no temporary folder: no test can run
  }
  return DeviceLockFactory(folder, wait);
}

}  // namespace kelvoran::device::testing
