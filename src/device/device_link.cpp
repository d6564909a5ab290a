// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_link.h"

#include <cstdio>
#include <utility>

namespace kelvoran::device {

void WarnOnStandardError(const std::string& text) {
  std::fprintf(stderr, "kelvoran: warning: %s\n", text.c_str());
}

DeviceLink::DeviceLink(HidBackend& backend, DeviceLinkEvents& events, DeviceLinkOptions options)
    : backend_(backend),
      events_(events),
      vendor_(backend),
      consumer_(backend),
      protocol_(vendor_),
      listener_(consumer_, options.listener_retry,
                [this](uint16_t value) { OnNotification(value); }),
      monitor_(backend_, vendor_, protocol_, options.presence,
               PresenceHooks{[this](bool connected, std::stop_token stop) {
                               OnConnectionChange(connected, std::move(stop));
                             },
                             [this](bool found) { events_.FirstSearchDone(found); }}) {
  protocol_.SetUnlockedWarning(std::move(options.unlocked_warning));
}

DeviceLink::~DeviceLink() {
  Stop();
}

void DeviceLink::Start() {
  listener_.Start();
  monitor_.Start();
}

void DeviceLink::Stop() {
  monitor_.Stop();
  listener_.Stop();
}

// Runs the application's side of a change once per change. A stop in the
// middle leaves the last state as it was, so the next run reports it again.
void DeviceLink::OnConnectionChange(bool connected, std::stop_token stop) {
  if (connected == last_state_.load() || stop.stop_requested()) {
    return;
  }
  if (!(connected ? OnArrival(stop) : OnRemoval(stop))) {
    return;
  }
  // Known before it is told: whoever hears of the change sees it in LastState.
  last_state_.store(connected);
  events_.ShowConnection(connected);
}

bool DeviceLink::OnArrival(std::stop_token stop) {
  ReadKeyboardFacts(stop);
  if (stop.stop_requested()) {
    return false;
  }
  events_.ReloadProfileStore(stop);
  return !stop.stop_requested();
}

bool DeviceLink::OnRemoval(std::stop_token stop) {
  cached_profile_.store(-1);
  events_.CloseEditors(stop);
  if (stop.stop_requested()) {
    return false;
  }
  events_.HideMainWindow();
  return true;
}

// A failed read keeps what the link already has (nothing, or the last facts
// read); a failed matrix read tells the user.
void DeviceLink::ReadKeyboardFacts(std::stop_token stop) {
  const KeyboardFacts facts = device::ReadKeyboardFacts(protocol_);
  facts_.Take(facts);
  if (!facts.default_matrix && !stop.stop_requested()) {
    events_.DefaultMatrixUnreadable(stop);
  }
}

void DeviceLink::OnNotification(uint16_t value) {
  switch (ActionOf(value)) {
    case NotificationAction::kTrayOverrideOn:
      events_.TrayNotificationOverride(true);
      break;
    case NotificationAction::kTrayOverrideOff:
      events_.TrayNotificationOverride(false);
      break;
    case NotificationAction::kLightingChanged:
      events_.LightingChanged();
      break;
    case NotificationAction::kKeyboardReset:
      events_.KeyboardReset();
      break;
    case NotificationAction::kNone:
      break;
  }
}

}  // namespace kelvoran::device
