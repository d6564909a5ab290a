// SPDX-License-Identifier: GPL-3.0-or-later
// The device link: the keyboard's vendor and consumer-control interfaces, the
// command protocol over the first, and the two threads that watch them. It
// holds the state that follows the keyboard's presence (default matrix, macro
// capacity, cached current profile, the connection last reported) and reaches the
// application only through DeviceLinkEvents.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>

#include "device/command_protocol.h"
#include "device/device_worker.h"
#include "device/hid_backend.h"
#include "device/hid_device.h"
#include "device/keyboard_facts_reader.h"
#include "device/notification_listener.h"
#include "device/presence_monitor.h"

namespace kelvoran::device {

// What the device threads ask of the application. Calls come from two
// threads at once (the presence monitor and the notification listener), never
// from the application's own thread, so an implementation must be safe for
// that. "Blocking" calls must not return before the application has done
// what they ask; the `stop` token lets a blocking call give up when the link
// is being stopped (the thread calling Stop() may be the one they wait for).
// Every other call may just queue its request and return.
class DeviceLinkEvents {
 public:
  virtual ~DeviceLinkEvents() = default;

  // ---- Presence monitor thread ----
  // Blocking: the keyboard's factory matrix could not be read and the
  // previous one stays; the user is told and confirms.
  virtual void DefaultMatrixUnreadable(std::stop_token stop) = 0;
  // Blocking: reload the profile store from the keyboard and show its state
  // (the keyboard has arrived).
  virtual void ReloadProfileStore(std::stop_token stop) = 0;
  // Blocking: close every editor and the about box without applying (the
  // keyboard has gone).
  virtual void CloseEditors(std::stop_token stop) = 0;
  // Hide the main window (the keyboard has gone).
  virtual void HideMainWindow() = 0;
  // The keyboard is there (its arrival was handled) or gone.
  virtual void ShowConnection(bool connected) = 0;
  // The first search after Start is over; a keyboard it found was reported
  // through ShowConnection before this.
  virtual void FirstSearchDone(bool found) = 0;

  // ---- Notification listener thread, in the order the keyboard sent them ----
  // The keyboard asks the tray to show its notification state (true) or
  // the connection state again (false).
  virtual void TrayNotificationOverride(bool on) = 0;
  // Re-read the parameter state and redisplay it. Several calls before the
  // application gets to them may be handled once.
  virtual void LightingChanged() = 0;
  // The keyboard returned to its factory settings: reset the key assignments
  // of every profile, follow the keyboard's active profile, reload lighting.
  virtual void KeyboardReset() = 0;
};

// "kelvoran: warning: <text>" on stderr.
void WarnOnStandardError(const std::string& text);

struct DeviceLinkOptions {
  PresenceTimings presence;
  // The listener's pause before searching again.
  std::chrono::milliseconds listener_retry{1000};
  // Told once when transfers find no lock to take (see
  // CommandProtocol::SetUnlockedWarning); a line on stderr unless replaced.
  // It runs on a device thread inside a frame: it must not wait for the user.
  std::function<void(const std::string&)> unlocked_warning = WarnOnStandardError;
};

// Owns everything of the device link; no state lives outside it. Thread
// safety: the getters and setters may be called from any thread; Start and
// Stop from one controlling thread. The backend and the events must outlive
// the link.
class DeviceLink {
 public:
  DeviceLink(HidBackend& backend, DeviceLinkEvents& events, DeviceLinkOptions options = {});
  ~DeviceLink();
  DeviceLink(const DeviceLink&) = delete;
  DeviceLink& operator=(const DeviceLink&) = delete;

  // Starts the notification listener, then the presence monitor.
  void Start();
  // Stops both threads (each ends its waiting transfer by closing its
  // interface) and waits for them. The connection state the application was
  // last told is kept: a later Start reports only what has changed since.
  void Stop();

  // The command transport; every sender uses it.
  CommandProtocol& Protocol() { return protocol_; }
  // The connected flag.
  bool IsConnected() const { return protocol_.IsConnected(); }
  // The connection state last reported to the application.
  bool LastState() const { return last_state_.load(); }

  // The keyboard's factory key matrix as last read; none until then.
  std::optional<FactoryMatrix> DefaultMatrix() const { return facts_.DefaultMatrix(); }
  // Bytes the keyboard offers for the macro area; 0 until first read.
  size_t MacroCapacity() const { return facts_.MacroCapacity(); }
  // The keyboard's active profile as last read or written; -1 when unknown.
  int CachedProfile() const { return cached_profile_.load(); }
  void SetCachedProfile(int profile) { cached_profile_.store(profile); }

  WorkerState MonitorState() const { return monitor_.State(); }
  WorkerState ListenerState() const { return listener_.State(); }

 private:
  // Presence monitor thread.
  void OnConnectionChange(bool connected, std::stop_token stop);
  // false when stopped before it could finish.
  bool OnArrival(std::stop_token stop);
  bool OnRemoval(std::stop_token stop);
  void ReadKeyboardFacts(std::stop_token stop);
  // Listener thread.
  void OnNotification(uint16_t value);

  HidBackend& backend_;
  DeviceLinkEvents& events_;
  HidDevice vendor_;
  HidDevice consumer_;
  CommandProtocol protocol_;

  KeyboardFactsHolder facts_;
  std::atomic<int> cached_profile_{-1};
  // Written by the presence monitor only.
  std::atomic<bool> last_state_{false};

  // Last: the threads stop before anything they use goes away.
  NotificationListener listener_;
  PresenceMonitor monitor_;
};

}  // namespace kelvoran::device
