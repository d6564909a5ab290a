// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/presence_monitor.h"

#include <array>
#include <exception>
#include <system_error>
#include <utility>

#include "device/keyboard_search.h"

namespace kelvoran::device {
namespace {

// The keyboard's geometry as the protocol needs it, set on every connection.
constexpr MatrixSizes kKeyboardMatrixSizes{512, 512, 144};

}  // namespace

PresenceMonitor::PresenceMonitor(HidBackend& backend, HidDevice& vendor, CommandProtocol& protocol,
                                 PresenceTimings timings, PresenceHooks hooks)
    : backend_(backend),
      vendor_(vendor),
      protocol_(protocol),
      timings_(timings),
      hooks_(std::move(hooks)) {}

PresenceMonitor::~PresenceMonitor() {
  Stop();
}

void PresenceMonitor::Start() {
  worker_.Start([this](std::stop_token stop) { return Run(std::move(stop)); });
}

void PresenceMonitor::Stop() {
  worker_.Stop();
}

WorkerState PresenceMonitor::Run(std::stop_token stop) {
  // A command waiting for its answer ends at once when the interface closes.
  std::stop_callback cancel(stop, [this] { vendor_.CloseHidInterface(); });
  WorkerState end = WorkerState::kStopped;
  try {
    Loop(stop);
    if (!stop.stop_requested()) {
      end = WorkerState::kEnumerationFailed;
    }
  } catch (...) {
    // Nothing may leave the thread; the state tells the owner it ended.
    end = WorkerState::kFailed;
  }
  if (stop.stop_requested()) {
    protocol_.SetConnected(false);
    vendor_.CloseHidInterface();
    protocol_.CloseLockFile();
  }
  return end;
}

void PresenceMonitor::Loop(std::stop_token stop) {
  // Made before the first look, so that no change after it goes unseen.
  const std::unique_ptr<HidChangeWatch> watch = backend_.WatchChanges();
  Probe();
  bool first = true;
  while (!stop.stop_requested()) {
    if (protocol_.IsConnected()) {
      CheckExistence(stop);
    } else {
      if (!Search(stop, first)) {
        return;
      }
      first = false;
    }
    if (!Pause(watch.get(), stop)) {
      return;
    }
  }
}

// With a watch the thread sleeps until an interface comes or goes: a
// keyboard sitting there costs no wake-ups at all.
bool PresenceMonitor::Pause(HidChangeWatch* watch, std::stop_token stop) {
  if (watch != nullptr) {
    (void)watch->Wait(kWaitForever, stop);
    return !stop.stop_requested();
  }
  const auto pause = protocol_.IsConnected() ? timings_.connected_check : timings_.search_interval;
  return SleepUnlessStopped(stop, pause);
}

// One information read wakes a keyboard that has just been plugged in; its
// answer does not matter.
void PresenceMonitor::Probe() {
  if (SearchKeyboardInterface(vendor_, KeyboardInterface::kVendor) == SearchResult::kFound) {
    protocol_.SetConnected(true);
    std::array<uint8_t, kDeviceInfoSize> info{};
    protocol_.ReadDeviceInfo(info);
  }
  vendor_.CloseHidInterface();
  protocol_.SetConnected(false);
}

// Opening the node with no access rights tells whether it is still there
// without disturbing the open interface.
void PresenceMonitor::CheckExistence(std::stop_token stop) {
  std::error_code error;
  if (backend_.Open(vendor_path_, HidOpenMode{}, error) != nullptr) {
    return;
  }
  protocol_.SetConnected(false);
  // The node is gone; closing wakes any sender still waiting on it.
  vendor_.CloseHidInterface();
  hooks_.connection_change(false, stop);
}

bool PresenceMonitor::Search(std::stop_token stop, bool first) {
  const SearchResult result = SearchKeyboardInterface(vendor_, KeyboardInterface::kVendor);
  if (result == SearchResult::kEnumerationFailed) {
    return false;
  }
  if (result == SearchResult::kFound) {
    vendor_path_ = vendor_.Path();
    protocol_.SetConnected(true);
    protocol_.SetMatrixSizes(kKeyboardMatrixSizes);
    hooks_.connection_change(true, stop);
  }
  if (first) {
    hooks_.connection_change(protocol_.IsConnected(), stop);
    hooks_.first_search_done(result == SearchResult::kFound);
  }
  return true;
}

}  // namespace kelvoran::device
