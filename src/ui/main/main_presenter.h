// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's presenter: every flow that talks to the keyboard or the
// profile store (reload on arrival, the keyboard's state, lighting reads,
// profile switches, restore defaults, Apply, backup, restore, the keyboard's
// own reset and the lighting panel's writes). The window (main_window.h)
// only shows what this decides.
//
// ---- Threads and locks of the tray program ----
//
// Window thread (Qt's main thread)
//   Every widget and dialog, this presenter's flows up to posting their work,
//   every prompt and file chooser, the quick store reads (StoreAccess's
//   Assignments, MacroLabels, KnownCurrentProfile, ApplyPending) and the
//   store observer's repaints, which arrive queued. It takes the store lock
//   only for those copies. It never waits for the device worker or for a
//   device thread: results come back as queued calls. The one exception is
//   the exit, where DeviceTasks::Finish joins the worker after its stop
//   request has made every worker-side wait give up.
// Device worker (DeviceTasks: one std::jthread per window)
//   Every transfer the window starts, one at a time in posting order. Takes
//   the store and mirror locks for short copies and the transfer locks
//   while it sends. It reaches the window thread with CallOnThreadOf (a
//   prompt, an editor's state), giving up when stopped; it holds no store
//   or mirror lock while it waits (the store releases them before a
//   transfer, and the profile switch returns to the bridge to ask).
// Saver (model::DeferredSaver's std::jthread, owned by the tray program)
//   Writes the working file for the edits, which only ask for it, so no
//   edit waits for the disk; several edits make one save. Takes the store
//   lock only to copy the store, then encodes and writes without it; a
//   failure is posted to the window thread, which tells it.
// Presence monitor (device::DeviceLink's std::jthread)
//   Opens and closes the keyboard, reads its factory matrix and information
//   block (transfer locks only), then reaches the window thread through
//   app::DeviceEventBridge: blocking-queued calls for the arrival prompt, the
//   reload and closing the editors, and a wait for the device worker to go
//   idle after the reload. It never takes the store lock.
// Notification listener (device::DeviceLink's std::jthread)
//   Reads the keyboard's notifications and posts them (queued) to the window
//   thread: lighting changed, keyboard reset, tray notifications. No locks
//   but its own interface's.
//
// Lock order, outermost first; a thread holding one may take only those
// after it:
//   1. store lock      model::WorkingStore, the working store (short copies)
//   2. mirror lock     model::KeyboardMirror, the copy an Apply sends and
//                      what the keyboard holds
//   3. transfer frame  per device, one framed write from begin to end,
//                      shared with other processes on the same keyboard
//   4. transport lock  device::CommandProtocol, one request and its answer
// No lock is held while waiting for another thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <stop_token>
#include <vector>

#include "model/profile_params.h"
#include "ui/main/device_tasks.h"
#include "ui/main/lighting_panel.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_texts.h"
#include "ui/main/store_access.h"

class QWidget;

namespace kelvoran::model {
class KeyboardAccess;
}

namespace kelvoran::ui {

// What the presenter asks of the window. Window thread only.
class MainView {
 public:
  virtual ~MainView() = default;
  // Marks the profile button of `profile` as the active one.
  virtual void ShowActiveProfile(int profile) = 0;
  virtual void RefreshKeyButtons() = 0;
  virtual void RefreshProfileDisplay() = 0;
  // Device work started or ended: the busy indicator and the controls that
  // would start more work follow.
  virtual void ShowDeviceBusy(bool busy) = 0;
  // The parent of prompts and file choosers.
  virtual QWidget* DialogParent() = 0;
};

class MainPresenter final : public QObject {
  Q_OBJECT

 public:
  // `view`, `prompter` and `lighting` must outlive the presenter.
  MainPresenter(MainView& view, MainPrompter& prompter, LightingPanel& lighting,
                model::TextLookup texts);
  ~MainPresenter() override;

  // The keyboard and the store; either may be null (then nothing is sent and
  // every key shows its default). Set before the first device operation.
  void SetDevice(model::KeyboardAccess* keyboard, StoreAccess* store);
  void SetLighting(LightingPanel& lighting) { lighting_ = &lighting; }
  // Never null: a stand-in when none is attached.
  StoreAccess& Store() const { return *store_; }

  // ---- Flows; each returns at once, its transfer runs on the worker ----
  // The keyboard arrived: reload the store, then show its state.
  void ReloadFromDevice();
  void ShowKeyboardState();
  // The keyboard changed its lighting or profile; several calls before the
  // read starts make one read.
  void ReloadLighting();
  void SelectProfile(int profile);
  // Asks first; then factory assignments, matrices, lighting and parameter
  // blocks for all three profiles, Apply, and profile 1 shown.
  void RestoreDefaults();
  // Saves and writes pending changes. False when the worker has finished.
  bool ApplyChanges();
  void Backup();
  void Restore();
  // The keyboard returned to its factory settings.
  void OnKeyboardReset();
  // Activates the keyboard's active profile again; `done` gets whether it did.
  void ActivateCurrentProfile(std::function<void(bool activated)> done);
  // Runs a lighting panel job on the worker, then `done`.
  void RunDeviceJob(DeviceJob job, std::function<void()> done);
  // Runs `work` with the store on the worker, then `done` on the window
  // thread: the device work of the windows this one hosts.
  void RunStoreJob(std::function<void(StoreAccess& store)> work, std::function<void()> done);

  // Records pending changes in the store (the view follows its observer).
  void SetApplyPending(bool pending) { store_->SetApplyPending(pending); }
  bool ApplyPending() const { return store_->ApplyPending(); }

  // ---- Device work state ----
  bool Busy() const { return tasks_.Busy(); }
  bool Finished() const { return tasks_.Finished(); }
  std::stop_token StopToken() const { return tasks_.StopToken(); }
  // Runs `callback` once no device work is pending (at once when none is).
  void WhenIdle(std::function<void()> callback);
  // Ends the worker after the work already queued; for the exit.
  void Finish();

  // ---- What the view shows ----
  model::LightingState& Lighting() { return params_.lighting; }
  const model::LightingState& Lighting() const { return params_.lighting; }
  // The profile whose assignments the key buttons show.
  int DisplayedProfile() const;

 signals:
  // No device work is pending any more.
  void idle();

 private:
  void OnBusyChanged(bool busy);
  void ReadParams(bool startup, std::function<void()> then);
  void ActivateAndShow(int profile);
  void FinishKeyboardReset(int profile, bool activated);
  // The keyboard switched to `profile` by itself: show it.
  void FollowActiveProfile(int profile);
  void RefreshAll();
  // Idle: another program's write is followed (StoreAccess::FollowOtherWrites).
  void LookForOtherWrites();

  MainView& view_;
  MainPrompter& prompter_;
  LightingPanel* lighting_;
  model::TextLookup texts_;
  NoStore no_store_;
  StoreAccess* store_ = &no_store_;
  model::KeyboardAccess* keyboard_ = nullptr;
  model::ParamsCache params_;
  bool lighting_reload_queued_ = false;
  std::vector<std::function<void()>> idle_callbacks_;
  // Looks at the keyboard's write count now and then; window thread.
  QTimer other_writes_timer_;
  DeviceTasks tasks_;  // last: its worker ends before the rest goes
};

}  // namespace kelvoran::ui
