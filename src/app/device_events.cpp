// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/device_events.h"

#include <condition_variable>
#include <memory>
#include <mutex>

#include "app/private_messages.h"
#include "ui/main/device_tasks.h"

namespace kelvoran::app {

namespace {

// Set once on the window thread, waited for on a device thread.
class Latch {
 public:
  // The flag is set under the mutex, so a waiter cannot miss it. A Wait that starts after Open
  // sees the predicate true and returns without blocking.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    wake_.notify_all();
  }
  // False when the wait was cut short by `stop`.
  bool Wait(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    // The stop_token overload of wait returns the predicate's value, so it is false only when a
    // stop was requested before Open.
    return wake_.wait(lock, stop, [this] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any wake_;
  bool open_ = false;
};

}  // namespace

DeviceEventBridge::DeviceEventBridge(AppShell& shell, MainWindowController& controller,
                                     ui::MainWindow& window,
                                     std::function<void(const QString& text)> inform,
                                     bool start_in_tray)
    : shell_(shell),
      controller_(controller),
      window_(window),
      inform_(std::move(inform)),
      auto_show_(start_in_tray) {}

// The lambda runs later on shell_'s thread. IsExiting is checked when it runs, not when it is
// queued, so calls queued just before exit are dropped. It captures `this`, so the bridge must
// still exist when the call runs.
void DeviceEventBridge::Queue(std::function<void()> call) {
  QMetaObject::invokeMethod(
      &shell_,
      [this, call = std::move(call)] {
        if (!shell_.IsExiting()) {
          call();
        }
      },
      Qt::QueuedConnection);
}

// Nothing is shown when `inform_` is empty or the program is exiting.
void DeviceEventBridge::DefaultMatrixUnreadable(std::stop_token stop) {
  ui::CallOnThreadOf(&shell_, stop, [this] {
    if (!shell_.IsExiting() && inform_) {
      inform_(window_.TextFor("MAIN_DEFAULT_MATRIX_PROMPT"));
    }
  });
}

// The latch is shared because the queued lambda and the idle callback hold it too. They may run
// after this function has returned, when the wait was cut short by `stop`.
void DeviceEventBridge::ReloadProfileStore(std::stop_token stop) {
  auto reloaded = std::make_shared<Latch>();
  const bool queued = ui::CallOnThreadOf(&shell_, stop, [this, reloaded] {
    if (shell_.IsExiting()) {
      // Opens the latch at once when exiting, so the device thread is not kept waiting for a
      // reload that will never run.
      reloaded->Open();
      return;
    }
    // The controller is marked connected before the reload message is handled.
    controller_.SetKeyboardConnected(true);
    shell_.HandleMessage(MakeMessage(kUmProfileReload));
    // The reload runs on the window's device worker; the link waits for it.
    window_.WhenDeviceIdle([reloaded] { reloaded->Open(); });
  });
  // The wait is skipped when the call was not queued, since then nothing would ever open the
  // latch.
  if (queued) {
    reloaded->Wait(stop);
  }
}

// Unlike the reload, nothing waits here: the device thread goes on once the call is handed over.
void DeviceEventBridge::CloseEditors(std::stop_token stop) {
  ui::CallOnThreadOf(&shell_, stop, [this] {
    if (shell_.IsExiting()) {
      return;
    }
    controller_.SetKeyboardConnected(false);
    shell_.HandleMessage(MakeMessage(kUmCloseEditors));
  });
}

void DeviceEventBridge::HideMainWindow() {
  Queue([this] { controller_.HideMainWindow(); });
}

// The tray hears every change. The window is asked to open only on the first call ever, and only
// if that call says connected. A first call with false shows nothing, now or later.
void DeviceEventBridge::ShowConnection(bool connected) {
  shell_.Tray().PostConnection(connected);
  if (auto_show_.OnConnection(connected)) {
    shell_.PostMessage(MakeMessage(kUmOpen));
  }
}

// A failed first search stops the automatic showing; a successful one leaves the decision to the
// first connection.
void DeviceEventBridge::FirstSearchDone(bool found) {
  auto_show_.OnFirstSearchDone(found);
}

void DeviceEventBridge::TrayNotificationOverride(bool on) {
  shell_.OnKeyboardNotification(on ? device::kNotifyTrayOverrideOn
                                   : device::kNotifyTrayOverrideOff);
}

void DeviceEventBridge::LightingChanged() {
  Queue([this] { window_.ReloadLighting(); });
}

void DeviceEventBridge::KeyboardReset() {
  Queue([this] { window_.OnKeyboardReset(); });
}

}  // namespace kelvoran::app
