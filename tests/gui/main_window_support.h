// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for the main window's tests: scripted message boxes, a profile
// store stand-in that records what the window asks of it and on which
// thread, the simulated keyboard's command transport, and the built skin and
// language file.
#pragma once

#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/command_protocol.h"
#include "device/hid_device.h"
#include "model/keyboard_access.h"
#include "sim/simulated_hid_backend.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_texts.h"
#include "ui/main/main_window.h"
#include "ui/main/store_access.h"

namespace kelvoran::ui::testing {

// The default skin and language file the build draws into bin/.
std::filesystem::path BuiltSkinLayout();
std::filesystem::path BuiltLanguageFile();
// The three sections of the built language file.
MainTexts BuiltTexts();
// One text of section "TEXT" of the built language file.
QString BuiltText(std::string_view key);

// Answers questions and file choosers from queues; records every message.
class ScriptedPrompter final : public MainPrompter {
 public:
  void Inform(const std::string& text) override;
  // Recorded among the messages too, and in Warnings().
  void Warn(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  // Answers from QueueChoice in turn, No when none is queued.
  Choice AskYesNoCancel(const std::string& text) override;
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) override;
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) override;

  // Thread-safe, as the store may ask from its worker through the window.
  std::vector<QString> Messages() const;
  std::vector<QString> Warnings() const;
  std::vector<QString> Questions() const;
  void QueueAnswer(bool yes);
  void QueueChoice(Choice choice);
  void QueueFile(std::optional<std::filesystem::path> file);

  // Runs as a message box would open (set before the boxes come).
  std::function<void()> on_message;

 private:
  mutable std::mutex mutex_;
  std::vector<QString> messages_;
  std::vector<QString> warnings_;
  std::vector<QString> questions_;
  std::deque<bool> answers_;    // empty: No
  std::deque<Choice> choices_;  // empty: No
  std::deque<std::optional<std::filesystem::path>> files_;
};

// A store that keeps assignments in memory and records its calls.
class FakeStore final : public StoreAccess {
 public:
  struct Call {
    std::string name;
    int argument = 0;
    bool on_window_thread = false;
  };

  explicit FakeStore(QThread* window_thread) : window_thread_(window_thread) {}

  model::ProfileAssignments Assignments(int profile) override;
  std::vector<MacroLabel> MacroLabels() override;
  int KnownCurrentProfile() const override { return current_.load(); }
  std::filesystem::path WorkingProfileFile() const override { return "/tmp/$Profile0"; }
  int CurrentProfile() override;
  void ReloadFromDevice(bool keep_apply) override;
  bool SaveAndWrite() override;
  bool ActivateProfile(int profile) override;
  bool SetCurrentProfile(int profile) override;
  // Records "reset" for every profile, runs `lighting` when a protocol is
  // set, then "write" (its Apply) and "activate" 0 as the real one does.
  bool RestoreDefaults(const model::ProfileLightingReset& lighting) override;
  // Records "reset" for every profile (pending stays as it was: the store
  // follows the keyboard) and answers the profile set with
  // SetProfileAfterReset (-1 until then).
  int FollowKeyboardReset() override;
  // Records "activate" as ActivateProfile does.
  bool ActivateAfterKeyboardReset(int profile) override;
  bool Backup(const std::filesystem::path& file) override;
  bool Restore(const std::filesystem::path& file) override;
  // Record "export-json" and "import-json" and fail: no store behind them.
  exchange::ExchangeResult ExportJson(const std::filesystem::path& file) override;
  exchange::ExchangeResult ImportJson(const std::filesystem::path& file) override;
  bool ApplyPending() const override { return pending_.load(); }
  void SetApplyPending(bool pending) override;
  // Records "keep"; fails with "disk full" after FailKeeping().
  bool KeepEdits(std::string& error) override;
  void FailKeeping() { keep_fails_.store(true); }

  void SetAssignment(int profile, uint16_t record, model::KeyAssignment assignment);
  void SetMacros(std::vector<MacroLabel> macros);
  void SetCurrent(int profile) { current_.store(profile); }
  void SetProfileAfterReset(int profile) { profile_after_reset_.store(profile); }
  // The protocol RestoreDefaults hands to its lighting part (none: not run).
  void SetProtocol(device::CommandProtocol* protocol) { protocol_ = protocol; }
  void SetResults(bool write_ok, bool activate_ok, bool restore_ok);
  // SaveAndWrite waits until Release() (for the busy-indicator checks).
  void HoldWrites();
  void Release();
  // Calls so far (copied), and how many had `name`.
  std::vector<Call> Calls() const;
  int Count(const std::string& name) const;
  // The store's observer: told of every change of the pending flag, on the
  // thread that made it (set before use).
  std::function<void(bool)> on_apply_changed;

 private:
  void Record(const std::string& name, int argument);
  void ResetRecords(int profile);

  QThread* window_thread_;
  device::CommandProtocol* protocol_ = nullptr;
  std::atomic<int> profile_after_reset_{-1};
  mutable std::mutex mutex_;
  std::condition_variable release_;
  bool hold_ = false;
  std::array<model::ProfileAssignments, 3> records_{};
  std::vector<MacroLabel> macros_;
  std::vector<Call> calls_;
  std::atomic<int> current_{-1};
  std::atomic<bool> pending_{false};
  std::atomic<bool> keep_fails_{false};
  bool write_ok_ = true;
  bool activate_ok_ = true;
  bool restore_ok_ = true;
};

// The command transport to a simulated keyboard, opened as the presence
// monitor would, with the factory matrix and macro capacity it reports.
class SimKeyboard final {
 public:
  explicit SimKeyboard(sim::KeyboardOptions options = {});
  ~SimKeyboard();

  model::KeyboardAccess& Access() { return access_; }
  model::KeyMatrix DefaultMatrix() const { return access_.DefaultMatrix(); }
  sim::SimulatedHidBackend& Backend() { return backend_; }
  sim::SimulatedKeyboard& Keyboard() { return backend_.Keyboard(); }

 private:
  sim::SimulatedHidBackend backend_;
  device::HidDevice vendor_;
  device::CommandProtocol protocol_;
  model::DirectKeyboard access_;
};

// Runs the event loop until `done` holds or `timeout` passes; its value.
bool WaitFor(const std::function<bool()>& done, int timeout_ms = 5000);
// Until the window has no device work pending.
bool WaitForIdle(const MainWindow& window, int timeout_ms = 5000);

}  // namespace kelvoran::ui::testing
