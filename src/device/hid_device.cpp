// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_device.h"

#include <utility>

namespace kelvoran::device {
namespace {

// Flattens a parsed descriptor into the summary that Capabilities returns. It copies the top-level
// usage and the per-kind report lengths, and counts the button and value caps of each kind. For
// example, three input button entries give input_button_caps 3. Capabilities calls this while
// holding mutex_, because it reads open_.
HidCapabilities CapabilitiesOf(const ReportDescriptor& descriptor) {
  HidCapabilities caps;
  caps.usage_page = descriptor.top_level.usage_page;
  caps.usage = descriptor.top_level.usage;
  caps.uses_report_ids = descriptor.uses_report_ids;
  caps.input_report_length = descriptor.input.report_length;
  caps.output_report_length = descriptor.output.report_length;
  caps.feature_report_length = descriptor.feature.report_length;
  caps.input_button_caps = descriptor.input.buttons.size();
  caps.input_value_caps = descriptor.input.values.size();
  caps.output_button_caps = descriptor.output.buttons.size();
  caps.output_value_caps = descriptor.output.values.size();
  caps.feature_button_caps = descriptor.feature.buttons.size();
  caps.feature_value_caps = descriptor.feature.values.size();
  return caps;
}

// Every status other than ok reports 0 bytes, so a timed-out, cancelled or failed transfer never
// shows a partial count to callers.
TransferResult Settled(TransferResult result) {
  if (!result.ok()) {
    result.bytes = 0;
  }
  return result;
}

}  // namespace

HidDevice::HidDevice(HidBackend& backend) : backend_(backend) {}

// Closing here cancels a transfer that is still waiting; the connection itself outlives this
// object only as long as that transfer holds its reference.
HidDevice::~HidDevice() {
  CloseHidInterface();
}

bool HidDevice::EnumerateHidInterfaces() {
  // The old list and cursor are dropped before listing, so a failed listing leaves the list empty
  // rather than stale.
  cursor_ = 0;
  entries_.clear();
  std::optional<std::vector<HidInterfaceEntry>> listed = backend_.ListInterfaces();
  if (!listed) {
    return false;
  }
  entries_ = std::move(*listed);
  return true;
}

std::optional<HidInterfaceEntry> HidDevice::NextEntry() {
  if (cursor_ >= entries_.size()) {
    return std::nullopt;
  }
  // Hands out a copy and then advances; past the end it keeps answering nullopt until
  // EnumerateHidInterfaces resets the cursor.
  return entries_[cursor_++];
}

std::optional<std::string> HidDevice::NextPath() {
  std::optional<HidInterfaceEntry> entry = NextEntry();
  if (!entry) {
    return std::nullopt;
  }
  // The entry is already a copy, so moving its path out leaves entries_ untouched.
  return std::move(entry->path);
}

size_t HidDevice::PathCount() const {
  return entries_.size();
}

void HidDevice::FreePathList() {
  entries_.clear();
  // shrink_to_fit also gives back the capacity, not just the elements.
  entries_.shrink_to_fit();
  cursor_ = 0;
}

bool HidDevice::OpenHidInterface(const std::string& path, const HidOpenRequest& request) {
  // Closing first means a failed open leaves the device closed, with the serial already bumped for
  // the old interface.
  CloseHidInterface();
  std::error_code error;
  std::unique_ptr<HidConnection> connection =
      backend_.Open(path, HidOpenMode{request.read, request.write, request.exclusive}, error);
  if (!connection) {
    std::lock_guard lock(mutex_);
    // A backend that returns no connection without setting an error is still reported as
    // no_such_device, so LastError is never empty after a failure.
    last_error_ = error ? error : std::make_error_code(std::errc::no_such_device);
    return false;
  }
  // If parsing fails, the unique_ptr destroys the fresh connection on return, and nothing was ever
  // published.
  DescriptorParse parse = ParseReportDescriptor(connection->ReportDescriptor());
  if (!parse.descriptor) {
    std::lock_guard lock(mutex_);
    last_error_ = std::make_error_code(std::errc::bad_message);
    return false;
  }
  OpenState state;
  state.attributes = connection->Attributes();
  state.connection = std::move(connection);
  state.path = path;
  state.request = request;
  state.descriptor = std::move(*parse.descriptor);
  // The items are built once per open; DecodeInputReport then updates this vector in place.
  state.input_items = BuildInputDataItems(state.descriptor);

  std::lock_guard lock(mutex_);
  // The state is published whole under the lock, so another thread sees either no interface or a
  // complete one.
  open_ = std::move(state);
  // The serial bumps on each successful open and on each detach that found a state. For example,
  // open, close, open at one path moves it 1, 2, 3.
  open_serial_.fetch_add(1, std::memory_order_acq_rel);
  last_error_.clear();
  return true;
}

std::optional<HidDevice::OpenState> HidDevice::Detach() {
  std::optional<OpenState> state;
  {
    std::lock_guard lock(mutex_);
    // Swapping leaves open_ empty under the lock, while the old state moves into the local.
    state.swap(open_);
    if (state) {
      open_serial_.fetch_add(1, std::memory_order_acq_rel);
    }
  }
  // Cancel runs after the lock is released, so the backend call does not hold mutex_.
  if (state && state->connection) {
    state->connection->Cancel();
  }
  return state;
}

void HidDevice::CloseHidInterface() {
  // A transfer still waiting keeps its own reference; the connection is
  // destroyed by whichever side lets go last.
  Detach();
}

bool HidDevice::IsOpen() const {
  std::lock_guard lock(mutex_);
  return open_.has_value();
}

std::shared_ptr<HidConnection> HidDevice::Connection() const {
  std::lock_guard lock(mutex_);
  // The caller gets its own reference and uses it without the lock; a concurrent close can only
  // cancel it, never destroy it.
  return open_ ? open_->connection : nullptr;
}

TransferResult HidDevice::ReadReport(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) {
  std::shared_ptr<HidConnection> connection = Connection();
  if (!connection) {
    return TransferResult{TransferStatus::kFailed, 0};
  }
  return Settled(connection->Read(buffer, timeout));
}

TransferResult HidDevice::WriteReport(std::span<const uint8_t> report,
                                      std::chrono::milliseconds timeout) {
  std::shared_ptr<HidConnection> connection = Connection();
  if (!connection) {
    return TransferResult{TransferStatus::kFailed, 0};
  }
  return Settled(connection->Write(report, timeout));
}

// Only on kLocked is `lock` replaced. The NodeLock takes the connection reference, keeping it
// alive while the lock is held. On kBusy or kUnsupported, `lock` stays as it was.
NodeLockResult HidDevice::TryLockNode(NodeLock& lock) {
  std::shared_ptr<HidConnection> connection = Connection();
  if (!connection) {
    return NodeLockResult::kUnsupported;
  }
  const NodeLockResult result = connection->TryLockNode();
  if (result == NodeLockResult::kLocked) {
    lock = NodeLock(std::move(connection));
  }
  return result;
}

size_t HidDevice::DecodeInputReport(std::span<const uint8_t> report) {
  // The lock is held for the whole decode, so a close on another thread waits for it to finish.
  // When closed, this returns 0 and changes nothing.
  std::lock_guard lock(mutex_);
  if (!open_) {
    return 0;
  }
  return DecodeInputItems(open_->descriptor, report, open_->input_items);
}

std::vector<InputDataItem> HidDevice::InputDataItems() const {
  std::lock_guard lock(mutex_);
  return open_ ? open_->input_items : std::vector<InputDataItem>{};
}

std::string HidDevice::Path() const {
  std::lock_guard lock(mutex_);
  return open_ ? open_->path : std::string{};
}

HidOpenRequest HidDevice::OpenRequest() const {
  std::lock_guard lock(mutex_);
  return open_ ? open_->request : HidOpenRequest{};
}

HidAttributes HidDevice::Attributes() const {
  std::lock_guard lock(mutex_);
  return open_ ? open_->attributes : HidAttributes{};
}

HidCapabilities HidDevice::Capabilities() const {
  std::lock_guard lock(mutex_);
  return open_ ? CapabilitiesOf(open_->descriptor) : HidCapabilities{};
}

std::vector<TopLevelCollection> HidDevice::Collections() const {
  std::lock_guard lock(mutex_);
  return open_ ? open_->descriptor.collections : std::vector<TopLevelCollection>{};
}

std::optional<TopLevelCollection> HidDevice::FindCollection(CollectionUsage usage) const {
  std::lock_guard lock(mutex_);
  if (!open_) {
    return std::nullopt;
  }
  // Qualified so that it names the free function in the namespace, not this member, which would
  // otherwise hide it.
  const TopLevelCollection* found = device::FindCollection(open_->descriptor, usage);
  // Copied out so that no pointer into open_ is used after the lock is released.
  return found != nullptr ? std::optional<TopLevelCollection>(*found) : std::nullopt;
}

std::optional<ReportDescriptor> HidDevice::Descriptor() const {
  std::lock_guard lock(mutex_);
  if (!open_) {
    return std::nullopt;
  }
  return open_->descriptor;
}

std::error_code HidDevice::LastError() const {
  std::lock_guard lock(mutex_);
  // A successful open clears this; closing leaves it as it was.
  return last_error_;
}

}  // namespace kelvoran::device
