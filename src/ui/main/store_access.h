// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window and its presenter need of the profile store.
// Threads (see the map in main_presenter.h): the quick functions take the
// store lock only for a copy, which the store never holds across a keyboard
// transfer or a prompt, so the window thread may call them at any time, even
// while the device worker is writing. The functions that talk to the
// keyboard run on the device worker only; they may wait for the window
// thread (a prompt), so the window thread never waits for them.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "exchange/keyboard_exchange.h"
#include "model/key_matrix.h"
#include "model/keyboard_operations.h"
#include "model/pending_changes.h"
#include "ui/main/key_tooltip.h"

namespace kelvoran::ui {

class StoreAccess {
 public:
  virtual ~StoreAccess() = default;

  // ---- Quick; any thread (copies taken under the store lock) ----
  virtual model::ProfileAssignments Assignments(int profile) = 0;
  virtual std::vector<MacroLabel> MacroLabels() = 0;
  // The keyboard's active profile as last read or set; -1 when unknown.
  // Never asks the keyboard.
  virtual int KnownCurrentProfile() const = 0;
  // The per-user file that mirrors the keyboard (it holds every profile).
  virtual std::filesystem::path WorkingProfileFile() const = 0;
  // Changes the keyboard has not got yet. This flag is the only record of
  // them: the Apply button mirrors it through the store's observer.
  virtual bool ApplyPending() const = 0;
  virtual void SetApplyPending(bool pending) = 0;
  // Saves pending edits to the working file, marked as not on the keyboard
  // yet, for the next start (the exit). True when nothing is pending or they
  // were saved; otherwise `error` says why. Takes the store lock only.
  virtual bool KeepEdits(std::string& error) = 0;
  // The store's history of edits (model::WorkingStore): the name of the step
  // Undo or Redo would take, empty when none; true when one was taken.
  virtual std::string UndoName() const { return {}; }
  virtual std::string RedoName() const { return {}; }
  virtual bool Undo() { return false; }
  virtual bool Redo() { return false; }

  // ---- May talk to the keyboard or ask the user: device worker only ----
  // The active profile, read from the keyboard when not known; -1 on failure.
  virtual int CurrentProfile() = 0;
  // Reads every key matrix and the macros into the store (an empty store when
  // that fails). Unless `keep_apply`, Apply ends up disabled.
  virtual void ReloadFromDevice(bool keep_apply) = 0;
  // Saves the working profile file and writes the current profile's matrix
  // and the macros; true when the keyboard took them (the store then turns
  // Apply off itself unless something was edited meanwhile). A failure has
  // been told to the user.
  virtual bool SaveAndWrite() = 0;
  // Makes `profile` the keyboard's active profile; may ask about pending
  // changes first and may refuse (false).
  virtual bool ActivateProfile(int profile) = 0;
  // The same after the keyboard's own reset: the question about pending
  // changes says the keyboard was reset.
  virtual bool ActivateAfterKeyboardReset(int profile) = 0;
  // Makes `profile` (0..2) active without asking about pending changes;
  // false when the keyboard did not take it.
  virtual bool SetCurrentProfile(int profile) = 0;
  // Factory settings for every profile (assignments, matrices, parameter
  // blocks and `lighting`'s part), then Apply and profile 1 active; true when
  // every step succeeded. A failure has been told to the user.
  virtual bool RestoreDefaults(const model::ProfileLightingReset& lighting) = 0;
  // The keyboard reset itself: the store follows it, keeping unapplied edits;
  // returns the keyboard's active profile, -1 when unreadable.
  virtual int FollowKeyboardReset() = 0;
  // The working store into a profile file; false on failure.
  virtual bool Backup(const std::filesystem::path& file) = 0;
  // A profile file into the store, the working file and all three profiles
  // of the keyboard; true when the keyboard took it. An invalid file changes
  // nothing and the store tells the user so.
  virtual bool Restore(const std::filesystem::path& file) = 0;

  // Another program wrote the keyboard since the store knew it, and that was
  // not followed or said yet: a look at a small file, nothing sent. Any
  // thread; false when there is no keyboard.
  virtual bool OtherWritesToFollow() const { return false; }
  // What Apply would change: the store against what the keyboard holds, in
  // `lookup`'s words (model/pending_changes.h). Quick: copies under the
  // locks, nothing sent; empty while the keyboard was never read.
  virtual model::PendingChanges PendingChanges(const model::TextLookup& /*lookup*/) { return {}; }
  // Puts back what the keyboard holds for one line, as an ordinary edit of
  // the store; false when the line no longer applies. Quick.
  virtual bool RevertChange(const model::PendingChange& /*change*/) { return false; }
  // Worker: follows that write (model::KeyboardMirror::FollowOtherWrites);
  // true when the store now shows what the keyboard holds.
  virtual bool FollowOtherWrites() { return false; }
  // The settings of every profile into a JSON export file, and back into the
  // store, the keyboard and the colour-set files (exchange/keyboard_exchange.h).
  virtual exchange::ExchangeResult ExportJson(const std::filesystem::path& file) = 0;
  virtual exchange::ExchangeResult ImportJson(const std::filesystem::path& file) = 0;
};

// The outcome of an export or import without a store to run it on.
inline exchange::ExchangeResult NoStoreExchange() {
  exchange::ExchangeResult result;
  result.status = model::StoreStatus::Failure("no keyboard store");
  return result;
}

// No keyboard and no store attached: every key shows its default, nothing is
// pending, and every operation fails without sending anything.
class NoStore final : public StoreAccess {
 public:
  model::ProfileAssignments Assignments(int /*profile*/) override { return {}; }
  std::vector<MacroLabel> MacroLabels() override { return {}; }
  int KnownCurrentProfile() const override { return -1; }
  std::filesystem::path WorkingProfileFile() const override { return {}; }
  bool ApplyPending() const override { return false; }
  void SetApplyPending(bool /*pending*/) override {}
  bool KeepEdits(std::string& /*error*/) override { return true; }
  int CurrentProfile() override { return -1; }
  void ReloadFromDevice(bool /*keep_apply*/) override {}
  bool SaveAndWrite() override { return false; }
  bool ActivateProfile(int /*profile*/) override { return false; }
  bool ActivateAfterKeyboardReset(int /*profile*/) override { return false; }
  bool SetCurrentProfile(int /*profile*/) override { return false; }
  bool RestoreDefaults(const model::ProfileLightingReset& /*lighting*/) override { return false; }
  int FollowKeyboardReset() override { return -1; }
  bool Backup(const std::filesystem::path& /*file*/) override { return false; }
  bool Restore(const std::filesystem::path& /*file*/) override { return false; }
  exchange::ExchangeResult ExportJson(const std::filesystem::path& /*file*/) override {
    return NoStoreExchange();
  }
  exchange::ExchangeResult ImportJson(const std::filesystem::path& /*file*/) override {
    return NoStoreExchange();
  }
};

}  // namespace kelvoran::ui
