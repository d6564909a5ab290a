// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simulated_hid_backend.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <stop_token>
#include <utility>

#include <sys/prctl.h>

#include "sim/report_descriptors.h"

namespace kelvoran::sim {
namespace {

using Clock = std::chrono::steady_clock;
using device::TransferResult;
using device::TransferStatus;

// Byte offset of the command in a vendor output report; byte 0 is the report ID.
constexpr size_t kCommandAt = 3;
constexpr uint8_t kBootLoaderCommand = static_cast<uint8_t>(device::Command::kEnterBootLoader);
// The order in which ListInterfaces lists nodes and Open searches for a path.
constexpr std::array<SimInterface, 3> kInterfaces = {
    SimInterface::kBootKeyboard, SimInterface::kConsumer, SimInterface::kVendor};

// The last component of a node's path. The empty string is reached only for a value outside the
// enum.
std::string_view InterfaceName(SimInterface interface) {
  switch (interface) {
    case SimInterface::kBootKeyboard:
      return "keyboard";
    case SimInterface::kConsumer:
      return "consumer";
    case SimInterface::kVendor:
      return "vendor";
  }
  return "";
}

// Linux lets a timed wait end up to the thread's timer slack (50 us unless
// set) late, which would stretch every simulated bus slot by that much. A
// thread that waits for a slot asks for exact wake-ups, once: setting and
// restoring the slack around every wait cost two system calls a wait, more
// than the slack itself on a busy machine. Only the simulated keyboard's
// users (tests, benches, --simulate) get the setting.
void UseExactWakeups() {
  // The setting lasts for the thread, so each thread makes the call at most once.
  thread_local bool exact = false;
  if (!exact) {
    prctl(PR_SET_TIMERSLACK, 1UL, 0L, 0L, 0L);
    exact = true;
  }
}

struct PendingReport {
  std::vector<uint8_t> bytes;
  // The earliest time Read may hand the report over; until then the reader waits for it.
  Clock::time_point ready_at;
};

// One open connection as the hub sees it.
struct Endpoint {
  SimInterface interface;
  device::HidOpenMode mode;
  // Compared with Hub::generation. Plug increments that, so a connection opened before an unplug
  // stays dead after the next plug.
  uint64_t generation = 0;  // the plug-in it was opened in
  // Once set, nothing here clears it, so every later Read and Write on this endpoint returns
  // kCancelled.
  bool cancelled = false;
  std::deque<PendingReport> input;
  // How late the simulator itself handed over the last answer this
  // connection waited for: its own wake-up, not the host's work. The next
  // request's slot starts that much earlier, so the lateness is neither
  // charged to the host nor carried into every later slot.
  Clock::duration owed{0};
};

TransferResult Result(TransferStatus status, size_t bytes = 0) {
  return TransferResult{status, bytes};
}

// A vendor report must be exactly 64 bytes starting with ID 4. The boot keyboard accepts 1 byte,
// or 2 bytes whose first is 0. Any other report fails the write.
bool ValidOutputReport(SimInterface interface, std::span<const uint8_t> report) {
  switch (interface) {
    case SimInterface::kVendor:
      return report.size() == kVendorReportSize && report[0] == kVendorReportId;
    case SimInterface::kBootKeyboard:
      // The LED byte, with or without hidraw's leading report number 0.
      return report.size() == kBootKeyboardOutputSize ||
             (report.size() == kBootKeyboardOutputSize + 1 && report[0] == 0);
    case SimInterface::kConsumer:
      return false;  // no output reports
  }
  return false;
}

}  // namespace

// All transport state, under one mutex; waiting transfers sleep on one
// condition variable that every change wakes. Lock order: this mutex, then
// the keyboard's memory lock (the keyboard never calls back while holding it).
struct SimulatedHidBackend::Hub {
  Hub(std::shared_ptr<SimulatedKeyboard> kb, std::string serial_number, SimNodeLayout node_layout)
      : keyboard(std::move(kb)), serial(std::move(serial_number)), layout(node_layout) {}

  // The node that carries an interface's collection.
  SimInterface NodeOf(SimInterface interface) const {
    // In the combined layout the consumer collection rides on the vendor node: its reports are
    // queued for vendor-node readers, and its path is the vendor path.
    if (layout == SimNodeLayout::kVendorAndConsumerCombined &&
        interface == SimInterface::kConsumer) {
      return SimInterface::kVendor;
    }
    return interface;
  }

  std::string PathOf(SimInterface interface) const {
    return "sim://" + serial + "/" + std::string(InterfaceName(NodeOf(interface)));
  }

  bool Alive(const Endpoint& endpoint) const {
    // Needs both: being plugged now, and having been opened in the current plug-in.
    return plugged && endpoint.generation == generation;
  }

  void Record(SimInterface interface, bool to_device, std::span<const uint8_t> bytes) {
    log.push_back(ReportLogEntry{interface, to_device, {bytes.begin(), bytes.end()}});
    // Oldest entries go first; a limit of 0 keeps nothing.
    while (log.size() > log_limit) {
      log.pop_front();
    }
  }

  // Every live reader of the interface's node gets its own copy, as with
  // hidraw.
  void Deliver(SimInterface interface, const std::vector<uint8_t>& bytes,
               Clock::time_point ready_at) {
    // Recorded once, whether or not any reader takes it.
    Record(interface, false, bytes);
    const SimInterface node = NodeOf(interface);
    for (const std::shared_ptr<Endpoint>& endpoint : endpoints) {
      if (endpoint->interface == node && endpoint->mode.read && Alive(*endpoint) &&
          endpoint->input.size() < kInputQueueLimit) {
        endpoint->input.push_back(PendingReport{bytes, ready_at});
      }
    }
  }

  void Notify(uint16_t value) {
    std::lock_guard lock(mutex);
    if (!plugged) {
      return;
    }
    Clock::time_point now = Clock::now();
    // The usage goes little-endian after the ID. For example, 0x00E9 gives {3, 0xE9, 0x00},
    // followed by the release report {3, 0, 0}. A value of 0 sends only the one report.
    Deliver(
        SimInterface::kConsumer,
        {kConsumerReportId, static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)},
        now);
    if (value != 0) {
      Deliver(SimInterface::kConsumer, {kConsumerReportId, 0, 0}, now);  // released
    }
    changed.notify_all();
  }

  // The caller holds mutex. generation is left alone here, because Plug increments it. Each call
  // counts as a presence change even when already unplugged.
  void UnplugLocked() {
    plugged = false;
    ++presence_changes;
    for (const std::shared_ptr<Endpoint>& endpoint : endpoints) {
      endpoint->input.clear();
    }
    changed.notify_all();
  }

  // Waits until `until`, a cancel or the loss of the connection; the status
  // says which ended the wait (kOk: the time has come).
  TransferStatus Sleep(std::unique_lock<std::mutex>& lock, const Endpoint& endpoint,
                       Clock::time_point until) {
    UseExactWakeups();
    ++waiting_transfers;
    // The predicate ends the wait early on a cancel, an unplug or a replug, instead of only at
    // `until`.
    changed.wait_until(lock, until, [&] { return endpoint.cancelled || !Alive(endpoint); });
    --waiting_transfers;
    // A cancel wins over a dead connection.
    if (endpoint.cancelled) {
      return TransferStatus::kCancelled;
    }
    return Alive(endpoint) ? TransferStatus::kOk : TransferStatus::kFailed;
  }

  TransferResult Read(Endpoint& endpoint, std::span<uint8_t> buffer,
                      std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    const Clock::time_point asked = Clock::now();
    std::optional<Clock::time_point> deadline;
    // A negative timeout means no deadline: the read waits until a report, a cancel or an unplug.
    if (timeout >= std::chrono::milliseconds::zero()) {
      deadline = asked + timeout;
    }
    for (bool waited = false;; waited = true) {
      if (endpoint.cancelled) {
        return Result(TransferStatus::kCancelled);
      }
      if (!Alive(endpoint) || !endpoint.mode.read) {
        return Result(TransferStatus::kFailed);
      }
      // The first pass uses the request time itself, so a report already due is taken without
      // charging any lateness.
      const Clock::time_point now = waited ? Clock::now() : asked;
      if (!endpoint.input.empty() && endpoint.input.front().ready_at <= now) {
        if (waited) {
          // Example: a report ready at 2.0 ms, asked for at 1.1 ms, and woken at 2.15 ms owes 0.15
          // ms. Had the request come after the report's time, only the time since the request
          // would count.
          endpoint.owed = now - std::max(endpoint.input.front().ready_at, asked);
        }
        std::vector<uint8_t> bytes = std::move(endpoint.input.front().bytes);
        endpoint.input.pop_front();
        // A too-small buffer takes the first bytes, and the rest of the report is lost.
        size_t count = std::min(bytes.size(), buffer.size());  // hidraw truncates too
        std::copy_n(bytes.begin(), count, buffer.begin());
        return Result(TransferStatus::kOk, count);
      }
      if (deadline && now >= *deadline) {
        return Result(TransferStatus::kTimedOut);
      }
      std::optional<Clock::time_point> wake = deadline;
      if (!endpoint.input.empty()) {
        Clock::time_point ready = endpoint.input.front().ready_at;
        // Wakes at the earlier of the deadline and the head report's time; with neither, only a
        // notify ends the wait.
        wake = wake ? std::min(*wake, ready) : ready;
      }
      ++waiting_transfers;
      if (wake) {
        UseExactWakeups();
        changed.wait_until(lock, *wake);
      } else {
        changed.wait(lock);
      }
      --waiting_transfers;
    }
  }

  TransferResult Write(Endpoint& endpoint, std::span<const uint8_t> report,
                       std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    if (endpoint.cancelled) {
      return Result(TransferStatus::kCancelled);
    }
    if (!Alive(endpoint) || !endpoint.mode.write ||
        !ValidOutputReport(endpoint.interface, report)) {
      return Result(TransferStatus::kFailed);
    }
    // Boot keyboard LED reports are only recorded and accepted at once, with no latency and no
    // answer.
    if (endpoint.interface != SimInterface::kVendor) {
      Record(endpoint.interface, true, report);
      return Result(TransferStatus::kOk, report.size());
    }
    // The bus keeps its own time: the answer follows the end of the request's
    // slot, however late the writing thread wakes up from it.
    Clock::time_point sent_at = Clock::now() - std::exchange(endpoint.owed, Clock::duration{0});
    if (latency > Clock::duration::zero()) {
      // A timeout of 0 or above but below the latency sleeps only the timeout and then fails,
      // before the keyboard sees the request. A timeout of 0 with any latency times out at once.
      bool times_out = timeout >= std::chrono::milliseconds::zero() && timeout < latency;
      Clock::time_point until = sent_at + (times_out ? Clock::duration(timeout) : latency);
      // The answer's time counts from the end of the request slot. With 1 ms latency and a write
      // at t = 0, the writer returns at about 1 ms and the answer is ready at 2 ms.
      sent_at = until;
      TransferStatus waited = Sleep(lock, endpoint, until);
      if (waited != TransferStatus::kOk) {
        return Result(waited);
      }
      if (times_out) {
        return Result(TransferStatus::kTimedOut);
      }
    }
    Record(SimInterface::kVendor, true, report);
    RequestOutcome outcome = Answer(report);
    if (outcome.answer) {
      Clock::duration late{0};
      if (delayed_answers > 0) {
        // Only requests that get an answer use up a delayed answer.
        --delayed_answers;
        late = answer_delay;
      }
      const Clock::time_point ready_at = sent_at + latency + late;
      Deliver(SimInterface::kVendor, {outcome.answer->begin(), outcome.answer->end()}, ready_at);
      if (latency > Clock::duration::zero()) {
        // Woken past the answer's time: the reader will not wait, and the
        // host would pay for the oversleep.
        endpoint.owed = std::max(Clock::now() - ready_at, Clock::duration{0});
      }
    }
    if (outcome.leaves_bus) {
      // A request after which the keyboard leaves the bus unplugs it once the answer, if any, is
      // queued and then cleared with the other queues.
      UnplugLocked();
    }
    changed.notify_all();
    return Result(TransferStatus::kOk, report.size());
  }

  RequestOutcome Answer(std::span<const uint8_t> report) {
    // The boot-loader command never gets an answer, so drops and status answers are not used up by
    // it.
    bool has_answer = report[kCommandAt] != kBootLoaderCommand;
    if (has_answer && drop_answers > 0) {
      --drop_answers;
      // The keyboard still carries out a dropped request; only its answer is lost. Drops are used
      // before status answers.
      RequestOutcome outcome = keyboard->HandleRequest(report);
      outcome.answer.reset();
      return outcome;
    }
    if (has_answer && status_answers > 0) {
      --status_answers;
      // The keyboard never sees this request; a rejection with answer_status is the answer, and
      // the request never leaves the bus.
      return RequestOutcome{SimulatedKeyboard::RejectRequest(report, answer_status), false};
    }
    return keyboard->HandleRequest(report);
  }

  void Cancel(Endpoint& endpoint) {
    std::lock_guard lock(mutex);
    endpoint.cancelled = true;
    changed.notify_all();
  }

  void Detach(const Endpoint* gone) {
    std::lock_guard lock(mutex);
    // Removes the endpoint that hub functions touch by reference; SimConnection's destructor calls
    // this last.
    std::erase_if(endpoints, [gone](const auto& endpoint) { return endpoint.get() == gone; });
  }

  mutable std::mutex mutex;
  std::condition_variable changed;
  const std::shared_ptr<SimulatedKeyboard> keyboard;
  const std::string serial;
  const SimNodeLayout layout;
  bool plugged = true;
  uint64_t generation = 1;
  // Counts plugs and unplugs, for the change watches.
  uint64_t presence_changes = 0;
  std::vector<std::shared_ptr<Endpoint>> endpoints;
  Clock::duration latency{0};
  int drop_answers = 0;
  int delayed_answers = 0;
  Clock::duration answer_delay{0};
  int status_answers = 0;
  // The status sent with forced rejections until AnswerWithStatus sets another.
  uint8_t answer_status = device::kStatusOutOfRange;
  bool listing_fails = false;
  std::deque<ReportLogEntry> log;
  size_t log_limit = kDefaultLogLimit;
  // Threads now inside a timed or open-ended wait in Read or Sleep, as reported by
  // WaitingTransfers.
  size_t waiting_transfers = 0;
};

namespace {

class SimConnection final : public device::HidConnection {
 public:
  SimConnection(std::shared_ptr<SimulatedHidBackend::Hub> hub, std::shared_ptr<Endpoint> endpoint,
                SimNodeLayout layout, std::shared_ptr<SharedStateFile> shared)
      : hub_(std::move(hub)),
        endpoint_(std::move(endpoint)),
        layout_(layout),
        shared_(std::move(shared)) {}
  ~SimConnection() override {
    // The frame's changes are saved and the file lock released before the endpoint leaves the hub.
    UnlockNode();
    hub_->Detach(endpoint_.get());
  }
  SimConnection(const SimConnection&) = delete;
  SimConnection& operator=(const SimConnection&) = delete;

  device::HidAttributes Attributes() const override {
    return device::HidAttributes{kVendorId, kProductId, kDeviceVersion};
  }

  std::vector<uint8_t> ReportDescriptor() const override {
    std::span<const uint8_t> descriptor;
    switch (endpoint_->interface) {
      case SimInterface::kBootKeyboard:
        descriptor = BootKeyboardReportDescriptor();
        break;
      case SimInterface::kConsumer:
        descriptor = ConsumerReportDescriptor();
        break;
      case SimInterface::kVendor:
        // A combined vendor node reports both collections, consumer first.
        descriptor = layout_ == SimNodeLayout::kVendorAndConsumerCombined
                         ? CombinedReportDescriptor()
                         : VendorReportDescriptor();
        break;
    }
    return {descriptor.begin(), descriptor.end()};
  }

  TransferResult Read(std::span<uint8_t> buffer, std::chrono::milliseconds timeout) override {
    return hub_->Read(*endpoint_, buffer, timeout);
  }

  // A request outside this connection's node lock still finds the shared
  // memory current and leaves it saved: it takes the file's lock for itself.
  TransferResult Write(std::span<const uint8_t> report,
                       std::chrono::milliseconds timeout) override {
    // Unframed vendor requests need the shared memory current; every other write, or any write
    // under a held node lock, goes straight to the hub.
    if (!shared_ || holds_node_ || endpoint_->interface != SimInterface::kVendor) {
      return hub_->Write(*endpoint_, report, timeout);
    }
    TransferResult result = Result(TransferStatus::kTimedOut);
    const StateFileResult accessed =
        shared_->Access([&] { result = hub_->Write(*endpoint_, report, timeout); },
                        timeout < std::chrono::milliseconds::zero() ? kSharedStateWait : timeout);
    // A state file that could not be locked reads as a timeout; the hub's result is used only when
    // the action ran.
    return accessed ? result : Result(TransferStatus::kTimedOut);
  }

  void Cancel() override { hub_->Cancel(*endpoint_); }

  // Called by the one thread that sends the frame's requests.
  device::NodeLockResult TryLockNode() override {
    if (!shared_) {
      return device::NodeLockResult::kUnsupported;
    }
    if (holds_node_) {
      // A second flock through the same open file succeeds too, so re-locking is not counted.
      return device::NodeLockResult::kLocked;  // as flock on the same file
    }
    const device::NodeLockResult result = shared_->TryLock(lock_file_);
    holds_node_ = result == device::NodeLockResult::kLocked;
    return result;
  }

  void UnlockNode() override {
    if (holds_node_) {
      holds_node_ = false;
      shared_->Unlock(lock_file_);
    }
  }

 private:
  std::shared_ptr<SimulatedHidBackend::Hub> hub_;
  std::shared_ptr<Endpoint> endpoint_;
  SimNodeLayout layout_;
  std::shared_ptr<SharedStateFile> shared_;
  // This connection's own open file of the state file's lock: its own flock.
  text::UniqueFd lock_file_;
  bool holds_node_ = false;
};

class SimChangeWatch final : public device::HidChangeWatch {
 public:
  explicit SimChangeWatch(std::shared_ptr<SimulatedHidBackend::Hub> hub) : hub_(std::move(hub)) {
    std::lock_guard lock(hub_->mutex);
    // Changes before the watch is made are not reported.
    seen_ = hub_->presence_changes;
  }

  bool Wait(std::chrono::milliseconds timeout, std::stop_token stop) override {
    // Registered before the lock is taken: it runs at once when the stop came first.
    std::stop_callback on_stop(stop, [hub = hub_] {
      std::lock_guard lock(hub->mutex);
      hub->changed.notify_all();
    });
    std::unique_lock lock(hub_->mutex);
    auto done = [&] { return stop.stop_requested() || hub_->presence_changes != seen_; };
    if (timeout < std::chrono::milliseconds::zero()) {
      hub_->changed.wait(lock, done);
    } else {
      hub_->changed.wait_for(lock, timeout, done);
    }
    // Several plugs and unplugs before a wake collapse into one true.
    if (stop.stop_requested() || hub_->presence_changes == seen_) {
      return false;
    }
    seen_ = hub_->presence_changes;
    return true;
  }

 private:
  std::shared_ptr<SimulatedHidBackend::Hub> hub_;
  uint64_t seen_ = 0;
};

}  // namespace

SimulatedHidBackend::SimulatedHidBackend(std::shared_ptr<SimulatedKeyboard> keyboard,
                                         std::string serial, SimNodeLayout layout)
    : keyboard_(keyboard ? std::move(keyboard) : std::make_shared<SimulatedKeyboard>()),
      hub_(std::make_shared<Hub>(keyboard_, std::move(serial), layout)) {
  // A weak pointer avoids a cycle through the keyboard's sink back to the hub. Notifications after
  // the hub is gone are dropped.
  keyboard_->SetNotificationSink([weak = std::weak_ptr<Hub>(hub_)](uint16_t value) {
    if (std::shared_ptr<Hub> hub = weak.lock()) {
      hub->Notify(value);
    }
  });
}

SimulatedHidBackend::~SimulatedHidBackend() {
  // Clears the sink so the keyboard, which may outlive this backend, stops calling into it.
  keyboard_->SetNotificationSink(nullptr);
}

std::optional<std::vector<device::HidInterfaceEntry>> SimulatedHidBackend::ListInterfaces() {
  std::lock_guard lock(hub_->mutex);
  if (hub_->listing_fails) {
    // nullopt, unlike the empty list of an unplugged keyboard, stands for a listing that failed.
    return std::nullopt;
  }
  std::vector<device::HidInterfaceEntry> entries;
  if (hub_->plugged) {
    for (SimInterface interface : kInterfaces) {
      // In the combined layout the consumer interface is skipped, so only the keyboard and vendor
      // nodes are listed.
      if (hub_->NodeOf(interface) != interface) {
        continue;  // its collection lives on another node
      }
      entries.push_back(device::HidInterfaceEntry{hub_->PathOf(interface), kVendorId, kProductId});
    }
  }
  return entries;
}

std::unique_ptr<device::HidConnection> SimulatedHidBackend::Open(const std::string& path,
                                                                 device::HidOpenMode mode,
                                                                 std::error_code& error) {
  std::lock_guard lock(hub_->mutex);
  // In the combined layout the consumer and vendor paths are equal; either one maps to the vendor
  // node below.
  auto known = std::find_if(kInterfaces.begin(), kInterfaces.end(), [&](SimInterface interface) {
    return hub_->PathOf(interface) == path;
  });
  if (known == kInterfaces.end()) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return nullptr;
  }
  const SimInterface node = hub_->NodeOf(*known);
  // An unknown path gives "no such file" even while unplugged; only a known one gives "no such
  // device".
  if (!hub_->plugged) {
    error = std::make_error_code(std::errc::no_such_device);
    return nullptr;
  }
  // Other openers may always read; an exclusive one keeps writers out.
  for (const std::shared_ptr<Endpoint>& other : hub_->endpoints) {
    // A writer is refused beside a live exclusive opener, and an exclusive writer-or-not opener is
    // refused beside a live writer. Readers that do not write are never refused.
    if (other->interface == node && hub_->Alive(*other) &&
        ((other->mode.exclusive && mode.write) || (mode.exclusive && other->mode.write))) {
      error = std::make_error_code(std::errc::device_or_resource_busy);
      return nullptr;
    }
  }
  auto endpoint = std::make_shared<Endpoint>();
  endpoint->interface = node;
  endpoint->mode = mode;
  endpoint->generation = hub_->generation;
  hub_->endpoints.push_back(endpoint);
  error.clear();
  // shared_ is taken as it is now: connections opened before ShareStateFile never use the state
  // file.
  return std::make_unique<SimConnection>(hub_, std::move(endpoint), hub_->layout, shared_);
}

StateFileResult SimulatedHidBackend::ShareStateFile(std::filesystem::path state_file) {
  // Replaces any earlier shared file; later connections use the new one, and its Load reads the
  // file into the keyboard.
  shared_ = std::make_shared<SharedStateFile>(std::move(state_file), keyboard_);
  return shared_->Load();
}

StateFileResult SimulatedHidBackend::WithKeyboard(
    const std::function<void(SimulatedKeyboard&)>& action) {
  if (!shared_) {
    action(*keyboard_);
    return StateFileResult{true, {}};
  }
  return shared_->Access([&] { action(*keyboard_); });
}

StateFileResult SimulatedHidBackend::FlushStateFile() {
  return shared_ ? shared_->Flush() : StateFileResult{true, {}};
}

std::unique_ptr<device::HidChangeWatch> SimulatedHidBackend::WatchChanges() {
  return std::make_unique<SimChangeWatch>(hub_);
}

std::string SimulatedHidBackend::PathOf(SimInterface interface) const {
  return hub_->PathOf(interface);
}

void SimulatedHidBackend::Plug() {
  std::lock_guard lock(hub_->mutex);
  if (hub_->plugged) {
    return;
  }
  // The keyboard is power-cycled under the hub mutex, keeping the hub-then-keyboard lock order.
  keyboard_->PowerCycle();
  hub_->plugged = true;
  // Connections opened before the unplug stay dead; they must be opened again.
  ++hub_->generation;
  ++hub_->presence_changes;
  hub_->changed.notify_all();
}

void SimulatedHidBackend::Unplug() {
  std::lock_guard lock(hub_->mutex);
  hub_->UnplugLocked();
}

bool SimulatedHidBackend::IsPlugged() const {
  std::lock_guard lock(hub_->mutex);
  return hub_->plugged;
}

void SimulatedHidBackend::SetLatency(std::chrono::microseconds per_report) {
  std::lock_guard lock(hub_->mutex);
  // Negative latencies become zero, which turns off all bus timing.
  hub_->latency = std::max(per_report, std::chrono::microseconds::zero());
}

void SimulatedHidBackend::DropAnswers(int count) {
  std::lock_guard lock(hub_->mutex);
  hub_->drop_answers = std::max(count, 0);
}

void SimulatedHidBackend::DelayAnswers(int count, std::chrono::milliseconds delay) {
  std::lock_guard lock(hub_->mutex);
  hub_->delayed_answers = std::max(count, 0);
  hub_->answer_delay = std::max(delay, std::chrono::milliseconds::zero());
}

void SimulatedHidBackend::AnswerWithStatus(int count, uint8_t status) {
  std::lock_guard lock(hub_->mutex);
  hub_->status_answers = std::max(count, 0);
  hub_->answer_status = status;
}

void SimulatedHidBackend::SetListingFails(bool fails) {
  std::lock_guard lock(hub_->mutex);
  hub_->listing_fails = fails;
}

std::vector<ReportLogEntry> SimulatedHidBackend::Log() const {
  std::lock_guard lock(hub_->mutex);
  return {hub_->log.begin(), hub_->log.end()};
}

void SimulatedHidBackend::ClearLog() {
  std::lock_guard lock(hub_->mutex);
  hub_->log.clear();
}

void SimulatedHidBackend::SetLogLimit(size_t entries) {
  std::lock_guard lock(hub_->mutex);
  // The new limit trims the existing log at once, oldest entries first.
  hub_->log_limit = entries;
  while (hub_->log.size() > entries) {
    hub_->log.pop_front();
  }
}

size_t SimulatedHidBackend::WaitingTransfers() const {
  std::lock_guard lock(hub_->mutex);
  return hub_->waiting_transfers;
}

size_t SimulatedHidBackend::OpenConnectionCount() const {
  std::lock_guard lock(hub_->mutex);
  // Counts dead connections too, until they are destroyed.
  return hub_->endpoints.size();
}

}  // namespace kelvoran::sim
