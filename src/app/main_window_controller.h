// SPDX-License-Identifier: GPL-3.0-or-later
// What the application shell needs of the main window. The shell owns start-up,
// the tray, the about box, the private messages and the orderly exit; the main
// window (its picture, buttons and editors) implements this interface.
// Everything here is called on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/main/window_command.h"

class QWidget;

namespace kelvoran::app {

using ui::WindowCommand;

// The window hands every command it does not carry out itself to the shell
// through this.
using CommandSink = std::function<void(WindowCommand command)>;

class MainWindowController {
 public:
  virtual ~MainWindowController() = default;

  // Called once by the shell before anything else.
  virtual void SetCommandSink(CommandSink sink) = 0;

  // The top-level window: parent of the shell's message boxes.
  virtual QWidget* Window() = 0;

  // Device presence as the presence monitor last reported it; gates WindowCommand::kOpen.
  virtual bool IsKeyboardConnected() const = 0;
  virtual void SetKeyboardConnected(bool connected) = 0;

  // Give the window a taskbar button, show it in normal size and raise it.
  virtual void ShowMainWindow() = 0;
  virtual void HideMainWindow() = 0;
  virtual void MinimizeMainWindow() = 0;
  virtual bool IsMainWindowVisible() const = 0;

  // Reload the profile store from the keyboard (UM_PROFILE_RELOAD, before
  // ShowKeyboardState).
  virtual void ReloadFromDevice() = 0;
  // Redisplay profile buttons, lighting panel and key buttons.
  virtual void ShowKeyboardState() = 0;
  // UM_GKEY_REFRESH: mark the G-key buttons that carry an assignment.
  virtual void RefreshGKeyButtons() = 0;
  // UM_LANGUAGE: re-read every text for `slot`.
  virtual void ApplyLanguage(uint32_t slot) = 0;

  // Close the key editor and the profile manager without applying, and give the
  // focus back to the main window. The about box is the shell's.
  virtual void CloseEditors() = 0;
  // Apply pending key and macro changes (WindowCommand::kOk); false when that failed.
  virtual bool ApplyChanges() = 0;
  virtual void SetApplyEnabled(bool enabled) = 0;
  // Edits the keyboard has not got yet.
  virtual bool HasUnappliedEdits() const = 0;
  // Runs `callback` once the window's device work (an Apply) is done.
  virtual void WhenDeviceIdle(std::function<void()> callback) = 0;
  // Saves unapplied edits to the working file for the next start; false,
  // with `error` set, when that failed. True when there are none.
  virtual bool KeepUnappliedEdits(std::string& error) = 0;
  // Last step of the orderly exit: release the working and snapshot stores.
  virtual void FreeStores() = 0;
};

}  // namespace kelvoran::app
