// SPDX-License-Identifier: GPL-3.0-or-later
// The presence monitor: a thread that finds the keyboard's vendor interface,
// keeps it open for the command protocol, notices when it goes away and
// reports every change of the connection state.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>

#include "device/command_protocol.h"
#include "device/device_worker.h"
#include "device/hid_backend.h"
#include "device/hid_device.h"

namespace kelvoran::device {

// Only for backends that cannot watch for changes (HidBackend::WatchChanges);
// the others wake the monitor when an interface comes or goes.
struct PresenceTimings {
  // Between existence checks while connected: how soon a removal is seen.
  std::chrono::milliseconds connected_check{100};
  // Between searches while disconnected: how soon an arrival is seen.
  std::chrono::milliseconds search_interval{1000};
};

// What the monitor reports; both run on the monitor thread.
struct PresenceHooks {
  // The connection state after each search that found the keyboard, each
  // failed existence check, and once more after the first search of a run.
  // It may block; it should give up early once `stop` is requested.
  std::function<void(bool connected, std::stop_token stop)> connection_change;
  // After the first search of a run (following the extra connection_change).
  std::function<void(bool found)> first_search_done;
};

// Owns its thread. The vendor device, the protocol and the backend must
// outlive it. Start and Stop are for one controlling thread.
class PresenceMonitor {
 public:
  PresenceMonitor(HidBackend& backend, HidDevice& vendor, CommandProtocol& protocol,
                  PresenceTimings timings, PresenceHooks hooks);
  ~PresenceMonitor();
  PresenceMonitor(const PresenceMonitor&) = delete;
  PresenceMonitor& operator=(const PresenceMonitor&) = delete;

  // Starts the thread unless it runs already (a thread that ended by itself
  // is replaced). A run begins with one probe, then searches.
  void Start();
  // Requests the stop, cancels a waiting transfer by closing the vendor
  // interface, and joins. On a stop the interface is closed and the connected
  // flag cleared. Returns once a hook in progress has returned.
  void Stop();
  WorkerState State() const { return worker_.State(); }

 private:
  WorkerState Run(std::stop_token stop);
  void Loop(std::stop_token stop);
  // false when a stop was requested.
  bool Pause(HidChangeWatch* watch, std::stop_token stop);
  void Probe();
  void CheckExistence(std::stop_token stop);
  // false when the listing failed and the thread must end.
  bool Search(std::stop_token stop, bool first);

  HidBackend& backend_;
  HidDevice& vendor_;
  CommandProtocol& protocol_;
  const PresenceTimings timings_;
  const PresenceHooks hooks_;
  // The path of the open vendor interface; monitor thread only.
  std::string vendor_path_;
  WorkerThread worker_;  // last: stopped before the rest goes
};

}  // namespace kelvoran::device
