// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's view of the skinned main window: MainWindowController over
// ui::MainWindow. The window keeps the keyboard picture and its commands;
// this adds what the shell tracks (device presence) and the exit's last step.
#pragma once

#include <functional>

#include "app/main_window_controller.h"
#include "ui/main/main_window.h"

namespace kelvoran::app {

class MainWindowAdapter final : public MainWindowController {
 public:
  // `free_stores` releases the working and snapshot stores at exit (may be empty).
  explicit MainWindowAdapter(ui::MainWindow& window, std::function<void()> free_stores = {});

  void SetCommandSink(CommandSink sink) override;
  QWidget* Window() override { return &window_; }
  bool IsKeyboardConnected() const override { return connected_; }
  void SetKeyboardConnected(bool connected) override { connected_ = connected; }
  void ShowMainWindow() override { window_.ShowNormally(); }
  void HideMainWindow() override { window_.HideToTray(); }
  void MinimizeMainWindow() override { window_.showMinimized(); }
  bool IsMainWindowVisible() const override { return window_.isVisible(); }
  void ReloadFromDevice() override { window_.ReloadFromDevice(); }
  void ShowKeyboardState() override { window_.ShowKeyboardState(); }
  void RefreshGKeyButtons() override { window_.RefreshGKeyButtons(); }
  void ApplyLanguage(uint32_t slot) override { window_.ApplyLanguage(static_cast<int>(slot)); }
  void CloseEditors() override { window_.CloseEditors(); }
  // Starts the Apply; it completes on the device worker.
  bool ApplyChanges() override { return window_.ApplyChanges(); }
  void SetApplyEnabled(bool enabled) override { window_.SetApplyEnabled(enabled); }
  bool HasUnappliedEdits() const override { return window_.ApplyPending(); }
  void WhenDeviceIdle(std::function<void()> callback) override {
    window_.WhenDeviceIdle(std::move(callback));
  }
  bool KeepUnappliedEdits(std::string& error) override { return window_.KeepUnappliedEdits(error); }
  // Lets queued transfers finish first, so nothing is cut off half-written.
  void FreeStores() override;

 private:
  ui::MainWindow& window_;
  std::function<void()> free_stores_;
  bool connected_ = false;
};

}  // namespace kelvoran::app
