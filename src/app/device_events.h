// SPDX-License-Identifier: GPL-3.0-or-later
// The device link's calls into the application, turned into work on the
// window thread: queued calls for what may just be asked, waits (that give
// up when the link stops) for what the link must see done first.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <stop_token>

#include "app/app_shell.h"
#include "app/auto_show.h"
#include "app/main_window_controller.h"
#include "device/device_link.h"
#include "ui/main/main_window.h"

namespace kelvoran::app {

class DeviceEventBridge final : public device::DeviceLinkEvents {
 public:
  // `inform` shows one message with an OK button (window thread).
  DeviceEventBridge(AppShell& shell, MainWindowController& controller, ui::MainWindow& window,
                    std::function<void(const QString& text)> inform, bool start_in_tray);

  void DefaultMatrixUnreadable(std::stop_token stop) override;
  void ReloadProfileStore(std::stop_token stop) override;
  void CloseEditors(std::stop_token stop) override;
  void HideMainWindow() override;
  void ShowConnection(bool connected) override;
  void FirstSearchDone(bool found) override;
  void TrayNotificationOverride(bool on) override;
  void LightingChanged() override;
  void KeyboardReset() override;

  // The window showed itself, or never will.
  bool AutoShowDone() const { return auto_show_.Done(); }
  // Before the link starts: the window stays hidden at the first connection.
  void SetAutoShowDone() { auto_show_.SetDone(); }

 private:
  // Queues `call` for the window thread unless the program is exiting.
  void Queue(std::function<void()> call);

  AppShell& shell_;
  MainWindowController& controller_;
  ui::MainWindow& window_;
  std::function<void(const QString& text)> inform_;
  AutoShow auto_show_;
};

}  // namespace kelvoran::app
