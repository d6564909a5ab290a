// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows the main window opens (key editor, profile manager,
// update launcher, JSON menu) may use of it: their texts, a parent for their
// dialogs, the prompter for their boxes, the store, device work on the worker, and the
// repaints that follow their changes. The main window implements it; a
// window under test gets a small fake instead of a main window.
// Window thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <string_view>

#include "model/prompter.h"
#include "ui/main/device_tasks.h"
#include "ui/main/store_access.h"

class QMenu;
class QWidget;

namespace kelvoran::ui {

class SkinButton;

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // ---- Texts and boxes ----
  // The language text of `key` ("#Error" when missing).
  virtual QString TextFor(std::string_view key) const = 0;
  // The parent of a window's dialogs and file choosers.
  virtual QWidget* DialogParent() = 0;
  virtual model::Prompter& Prompter() = 0;

  // ---- The store and the keyboard ----
  // Quick reads only on the window thread (store_access.h).
  virtual StoreAccess& Store() = 0;
  // Runs `work` with the store on the device worker, then `done` here once
  // no device work is pending, so a box it shows finds the window ready.
  virtual void RunStoreJob(std::function<void(StoreAccess& store)> work,
                           std::function<void()> done) = 0;
  // Runs `job` on the device worker, then `done` here.
  virtual void RunDeviceJob(DeviceJob job, std::function<void()> done) = 0;
  // Device work is pending: a window starts none of its own then.
  virtual bool DeviceBusy() const = 0;

  // ---- What the main window shows ----
  virtual void RefreshKeyButtons() = 0;
  virtual void RefreshGKeyButtons() = 0;
  // Re-reads what the keyboard shows: its profile, lighting and name.
  virtual void ShowKeyboardState() = 0;
  virtual void ReloadLighting() = 0;
  // A key button by its id in the key table; null for any other id.
  virtual SkinButton* KeyButton(uint16_t button_id) = 0;
  // The button menu, for windows that add entries to it; may be null.
  virtual QMenu* ButtonMenu() const = 0;
};

}  // namespace kelvoran::ui
