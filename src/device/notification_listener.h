// SPDX-License-Identifier: GPL-3.0-or-later
// The notification listener: a thread that reads the keyboard's
// consumer-control interface and hands on every notification value the
// keyboard reports there.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <stop_token>

#include "device/device_worker.h"
#include "device/hid_device.h"
#include "device/input_items.h"

namespace kelvoran::device {

// The values the keyboard reports; anything else (0 on release, 0x1801 to
// 0x1804) asks for nothing.
inline constexpr uint16_t kNotifyTrayOverrideOn = 0x1811;
inline constexpr uint16_t kNotifyTrayOverrideOff = 0x1810;
inline constexpr uint16_t kNotifyLightingChanged = 0x0401;
inline constexpr uint16_t kNotifyKeyboardReset = 0x0402;

enum class NotificationAction {
  kNone,
  kTrayOverrideOn,   // the tray shows the overriding state icon
  kTrayOverrideOff,  // the tray shows the connection's icon again
  kLightingChanged,  // re-read and redisplay the parameter state
  kKeyboardReset,    // the keyboard returned to its factory settings
};

NotificationAction ActionOf(uint16_t value);

// The notification value of a decoded report: the first active usage of the
// first button item the report carried; 0 when there is none.
uint16_t NotificationValueOf(std::span<const InputDataItem> items);

// Owns its thread. The consumer device must outlive it. Start and Stop are
// for one controlling thread.
class NotificationListener {
 public:
  // Called on the listener thread for every report read, in order.
  using ValueHandler = std::function<void(uint16_t value)>;

  // `retry`: the pause before searching again after a read failed, or after
  // nothing was found on a backend that cannot watch for changes.
  NotificationListener(HidDevice& consumer, std::chrono::milliseconds retry, ValueHandler handler);
  ~NotificationListener();
  NotificationListener(const NotificationListener&) = delete;
  NotificationListener& operator=(const NotificationListener&) = delete;

  // Starts the thread unless it runs already (one that ended by itself is
  // replaced).
  void Start();
  // Requests the stop, ends the waiting read by closing the interface, and
  // joins. Returns once a handler call in progress has returned.
  void Stop();
  WorkerState State() const { return worker_.State(); }

 private:
  WorkerState Run(std::stop_token stop);
  bool Loop(std::stop_token stop);  // false when the listing failed
  void ReadUntilFailure(std::stop_token stop);

  HidDevice& consumer_;
  const std::chrono::milliseconds retry_;
  const ValueHandler handler_;
  WorkerThread worker_;  // last: stopped before the rest goes
};

}  // namespace kelvoran::device
