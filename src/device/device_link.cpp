#include "device/device_link.h"

#include <array>
#include <utility>

namespace kelvoran::device {

DeviceLink::DeviceLink(HidBackend& backend, DeviceLinkEvents& events, DeviceLinkOptions options)
    : backend_(backend),
      events_(events),
      vendor_(backend),
      consumer_(backend),
      protocol_(vendor_),
      default_matrix_(model::BuiltInDefaultMatrix()),
      auto_show_done_(options.auto_show_done),
      listener_(consumer_, options.listener_retry,
                [this](uint16_t value) { OnNotification(value); }),
      monitor_(backend_, vendor_, protocol_, options.presence,
               PresenceHooks{[this](bool connected, std::stop_token stop) {
                               OnConnectionChange(connected, std::move(stop));
                             },
                             [this](bool found) { OnFirstSearchDone(found); }}) {}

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

model::KeyMatrix DeviceLink::DefaultMatrix() const {
  std::lock_guard lock(default_matrix_mutex_);
  return default_matrix_;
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
  const int icon = connected ? kTrayIconConnected : kTrayIconDisconnected;
  tray_state_icon_.store(icon);
  events_.SetTrayIcon(icon);
  last_state_.store(connected);
  if (!auto_show_done_.exchange(true) && connected) {
    events_.PostOpen();
  }
}

// The first search found nothing: a keyboard plugged in later does not open
// the window by itself.
void DeviceLink::OnFirstSearchDone(bool found) {
  if (!found) {
    auto_show_done_.store(true);
  }
}

bool DeviceLink::OnArrival(std::stop_token stop) {
  ReadDefaultMatrix(stop);
  ReadMacroCapacity();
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

// A failed read keeps the matrix the link already has (the built-in one, or
// the last one read) and tells the user.
void DeviceLink::ReadDefaultMatrix(std::stop_token stop) {
  model::KeyMatrix matrix{};
  if (protocol_.ReadDefaultMatrix(matrix) == CommandResult::kSuccess) {
    std::lock_guard lock(default_matrix_mutex_);
    default_matrix_ = matrix;
    return;
  }
  if (!stop.stop_requested()) {
    events_.ShowDefaultMatrixPrompt(stop);
  }
}

// A failed read leaves the capacity as it was.
void DeviceLink::ReadMacroCapacity() {
  std::array<uint8_t, kDeviceInfoSize> info{};
  if (protocol_.ReadDeviceInfo(info) == CommandResult::kSuccess) {
    macro_capacity_.store(size_t{info[kInfoMacroCapacityByte]} * kMacroCapacityUnit);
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
