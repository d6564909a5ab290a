// SPDX-License-Identifier: GPL-3.0-or-later
// One HID interface of the keyboard, open or closed, over the OS seam: the
// list of present interfaces with a cursor, the open connection with its
// attributes and parsed capabilities, single-report transfers with time-outs,
// and the decoded input data items.
//
// Threads: one thread at a time uses a HidDevice, except that
// CloseHidInterface (and OpenHidInterface, which closes first) may run on
// another thread while a transfer waits. A transfer holds its own reference
// to the connection, so closing cancels it and the connection goes away
// when the transfer returns, never under it. The owner must still outlive
// every call into the object.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/hid_backend.h"
#include "device/input_items.h"
#include "device/report_descriptor.h"

namespace kelvoran::device {

// What OpenHidInterface asks for. Neither read nor write asks for no access
// at all: an existence check. `overlapped` is kept for callers that ask;
// transfers here always wait with a time-out and a cancel signal.
struct HidOpenRequest {
  bool read = false;
  bool write = false;
  bool overlapped = false;
  bool exclusive = false;
};

struct HidCapabilities {
  uint16_t usage_page = 0;  // of the first top-level collection
  uint16_t usage = 0;
  // The node numbers its reports: the first byte of each is its report ID.
  bool uses_report_ids = false;
  size_t input_report_length = 0;  // report ID byte included when reports are numbered
  size_t output_report_length = 0;
  size_t feature_report_length = 0;
  size_t input_button_caps = 0;
  size_t input_value_caps = 0;
  size_t output_button_caps = 0;
  size_t output_value_caps = 0;
  size_t feature_button_caps = 0;
  size_t feature_value_caps = 0;
};

class HidDevice {
 public:
  explicit HidDevice(HidBackend& backend);
  ~HidDevice();
  HidDevice(const HidDevice&) = delete;
  HidDevice& operator=(const HidDevice&) = delete;

  HidBackend& Backend() const { return backend_; }

  // Replaces the path list with every present HID interface, in the
  // backend's order, and resets the cursor. False (list empty) when the
  // listing itself fails; no interfaces at all is success.
  bool EnumerateHidInterfaces();
  // The path at the cursor, advancing it; nullopt once the list is done.
  std::optional<std::string> NextPath();
  // Like NextPath, with the IDs the listing gave for the path.
  std::optional<HidInterfaceEntry> NextEntry();
  size_t PathCount() const;
  // Frees the path list; an open interface stays open.
  void FreePathList();

  // Closes whatever was open, then opens `path` and reads its attributes and
  // capabilities. On failure the device is closed, LastError() says why and
  // false is returned.
  bool OpenHidInterface(const std::string& path, const HidOpenRequest& request);
  // Cancels a transfer waiting on another thread and closes. Safe to call
  // when closed.
  void CloseHidInterface();
  // The handle check: an interface is open.
  bool IsOpen() const;
  // Changes with every open and close: what was taken for one open
  // interface (its node lock) is not that of the next, even at one path.
  uint64_t OpenSerial() const { return open_serial_.load(std::memory_order_acquire); }

  // One report in or out. Fails at once when closed; a time-out or a close
  // from another thread ends the transfer with failure and 0 bytes. The
  // buffer is never touched after the call has returned.
  TransferResult ReadReport(std::span<uint8_t> buffer, std::chrono::milliseconds timeout);
  TransferResult WriteReport(std::span<const uint8_t> report, std::chrono::milliseconds timeout);

  // Tries once for the open node's own lock (HidConnection::TryLockNode);
  // `lock` holds it on kLocked. kUnsupported when closed.
  NodeLockResult TryLockNode(NodeLock& lock);

  // Updates the input data items from one input report (report ID first when
  // reports are numbered); returns the number of items the report carried.
  size_t DecodeInputReport(std::span<const uint8_t> report);
  // Copies of the items as last decoded (empty when closed).
  std::vector<InputDataItem> InputDataItems() const;

  // Of the open interface; empty values when closed.
  std::string Path() const;
  HidOpenRequest OpenRequest() const;
  HidAttributes Attributes() const;
  HidCapabilities Capabilities() const;
  // Every top-level collection of the open node with its report IDs (one
  // hidraw node may hold several); empty when closed.
  std::vector<TopLevelCollection> Collections() const;
  // The top-level collection with `usage`, if the open node has it.
  std::optional<TopLevelCollection> FindCollection(CollectionUsage usage) const;
  std::optional<ReportDescriptor> Descriptor() const;
  // Why the last OpenHidInterface failed (empty after success).
  std::error_code LastError() const;

 private:
  struct OpenState {
    std::shared_ptr<HidConnection> connection;
    std::string path;
    HidOpenRequest request;
    HidAttributes attributes;
    ReportDescriptor descriptor;
    std::vector<InputDataItem> input_items;
  };

  std::shared_ptr<HidConnection> Connection() const;
  // Takes the open state out under the lock and cancels its transfers.
  std::optional<OpenState> Detach();

  HidBackend& backend_;
  // The path list belongs to the one thread that searches.
  std::vector<HidInterfaceEntry> entries_;
  size_t cursor_ = 0;
  // Guards the open state against a close from another thread.
  mutable std::mutex mutex_;
  std::optional<OpenState> open_;
  std::atomic<uint64_t> open_serial_{0};
  std::error_code last_error_;
};

}  // namespace kelvoran::device
