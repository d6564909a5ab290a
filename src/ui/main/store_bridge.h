// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store behind the main window: the window's StoreAccess over a
// model::ProfileStore and its KeyboardOperations, and the store's prompt and
// observer answered by the window. The keyboard work runs on the window's
// device worker (threads and locks: main_presenter.h). What it needs of the
// user or of the windows (a message, the switch's question, whether the key
// editor is open) is carried over to the window thread and waited for there,
// given up when the worker is stopped; the store holds none of its locks
// while it waits. What it reports (repaints, the Apply flag) is queued, never
// awaited.
#pragma once

#include <atomic>
#include <optional>
#include <string>

#include "model/keyboard_access.h"
#include "model/keyboard_operations.h"
#include "model/profile_store.h"
#include "ui/main/editor_seams.h"
#include "ui/main/main_prompter.h"
#include "ui/main/main_window.h"
#include "ui/main/store_access.h"

namespace kelvoran::ui {

class ProfileStoreBridge final : public StoreAccess,
                                 public model::Prompter,
                                 public model::StoreObserver {
 public:
  // Registers itself as the store's observer; everything passed
  // must outlive it. The store must have been built with this bridge as
  // its prompt (see Prompt()).
  ProfileStoreBridge(model::KeyboardAccess& keyboard, MainWindow& window, MainPrompter& prompter,
                     KeyEditorLauncher& key_editor, ProfileManagerLauncher& profile_manager);
  ~ProfileStoreBridge() override;

  // The store comes second: it needs the bridge as its prompt first.
  void Attach(model::ProfileStore& store);
  model::Prompter& Prompt() { return *this; }
  // A save the edits asked for ended (model::DeferredSaver): a disk that did
  // not take the working file is told once, the edits being in memory only.
  void EditsSaved();

  // StoreAccess; the quick functions on any thread, the rest on the worker.
  model::ProfileAssignments Assignments(int profile) override;
  std::vector<MacroLabel> MacroLabels() override;
  int KnownCurrentProfile() const override { return keyboard_.CachedProfile(); }
  std::filesystem::path WorkingProfileFile() const override;
  bool ApplyPending() const override;
  void SetApplyPending(bool pending) override;
  bool KeepEdits(std::string& error) override;
  std::string UndoName() const override;
  std::string RedoName() const override;
  bool Undo() override;
  bool Redo() override;
  int CurrentProfile() override;
  void ReloadFromDevice(bool keep_apply) override;
  bool SaveAndWrite() override;
  bool ActivateProfile(int profile) override;
  bool ActivateAfterKeyboardReset(int profile) override;
  bool SetCurrentProfile(int profile) override;
  bool RestoreDefaults(const model::ProfileLightingReset& lighting) override;
  int FollowKeyboardReset() override;
  bool Backup(const std::filesystem::path& file) override;
  bool Restore(const std::filesystem::path& file) override;
  bool OtherWritesToFollow() const override;
  bool FollowOtherWrites() override;
  model::PendingChanges PendingChanges(const model::TextLookup& lookup) override;
  bool RevertChange(const model::PendingChange& change) override;
  exchange::ExchangeResult ExportJson(const std::filesystem::path& file) override;
  exchange::ExchangeResult ImportJson(const std::filesystem::path& file) override;

  // model::Prompter.
  void Inform(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  Choice AskYesNoCancel(const std::string& text) override;

  // model::StoreObserver.
  void KeyButtonsChanged() override;
  void ApplyEnabledChanged(bool enabled) override;

 private:
  // The profile switch: the windows asked on the window thread, the
  // question and messages shown there, the keyboard work here.
  bool SwitchProfile(int profile, bool after_keyboard_reset);
  model::SwitchContext AskWindows() const;
  // Over the attached store.
  exchange::ExchangeSetup SetupForExchange() const;

  model::KeyboardAccess& keyboard_;
  MainWindow& window_;
  MainPrompter& prompter_;
  KeyEditorLauncher& key_editor_;
  ProfileManagerLauncher& profile_manager_;
  // A failure the store did not tell the user about itself is told here,
  // and then a working file the disk did not take.
  bool Reported(const model::StoreStatus& status, int informs_before);
  void TellUnsavedWorkingFile(bool on_keyboard);
  // The message for a working file the disk did not take; nothing once told
  // or when the last save worked.
  std::optional<std::string> UnsavedWorkingFileText(bool on_keyboard);

  model::ProfileStore* store_ = nullptr;
  // Messages the store has shown; any thread.
  std::atomic<int> informs_{0};
  // The disk's trouble with the working file was told; again only after a
  // save has worked. The device worker's and the window thread's.
  std::atomic<bool> unsaved_told_{false};
  // Apply and the profile switch as the command-line tool runs them; set by
  // Attach.
  std::optional<model::KeyboardOperations> operations_;
};

}  // namespace kelvoran::ui
