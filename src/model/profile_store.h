// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store: the working store (working_store.h: the data, its lock,
// the working file and the file functions) and the keyboard mirror
// (keyboard_mirror.h: what the keyboard holds, WriteAll and the reads), kept
// together under the names both front ends and the exchange call. The
// profile switch and the other operations over both are in
// keyboard_operations.h; the store asks no window anything.
//
// The store reaches the user only through Prompter (messages) and
// StoreObserver (what the main window shows).
//
// Threads: any thread may read or edit the working store; each such call
// takes the store lock for a short copy or change (and the file write that
// records it) only. No call holds the store lock or the mirror lock across a
// keyboard transfer or a prompt, so a window thread reading assignments never
// waits for the keyboard. Operations that talk to the keyboard (WriteAll,
// Apply, Restore, ReloadFromDevice, ReadDeviceToFile, SetCurrentProfile,
// GetCurrentProfile) run on one thread at a time: the device worker in the
// application, the main thread in the command-line tool. Frames on the
// keyboard are begun only there. Lock order: store lock, mirror lock,
// transfer frame, transport lock.
//
// Nothing lost: edits are saved to the working profile file as they are made,
// marked as not yet on the keyboard; they survive a failed Apply, a failed
// reload, an unplug and a restart until the keyboard has taken them.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>

#include "model/keyboard_access.h"
#include "model/keyboard_mirror.h"
#include "model/working_store.h"

namespace kelvoran::model {

class ProfileStore {
 public:
  // `keyboard` and `prompt` must outlive the store. `paths` carries the
  // per-user folder (text::BuildUserPaths) and the colour-set template;
  // `texts` gives the messages. The store starts empty (CreateEmptyStore).
  ProfileStore(KeyboardAccess& keyboard, text::AppPaths paths, text::Texts texts, Prompter& prompt);
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // Whether edits are saved to the working file as they are made (marked as
  // not yet on the keyboard) and taken back from it after a restart: what a
  // long-running program wants. A one-shot tool that reads, changes and
  // writes in one run says false: its edits live only as long as the run.
  // Set before use.
  void SetKeepsEditsInWorkingFile(bool keeps) { working_.SetKeepsEditsInWorkingFile(keeps); }
  void SetWritesWorkingFile(bool writes) { working_.SetWritesWorkingFile(writes); }
  // Edits ask for their save instead of making it (WorkingStore).
  void SetSaveRequest(WorkingStore::SaveRequest request) {
    working_.SetSaveRequest(std::move(request));
  }
  StoreStatus SavePendingEdits() { return working_.SavePendingEdits(); }
  // The working file holds the store as it is now, with this mark.
  bool WorkingFileHolds(bool marked) const { return working_.WorkingFileHolds(marked); }

  // Whether every write of key matrices and macros is read back and compared
  // (the default). Without it success means only that the keyboard answered
  // every write, and the next write sends every area again.
  void SetVerifiesWrites(bool verifies) { mirror_.SetVerifiesWrites(verifies); }
  bool VerifiesWrites() const { return mirror_.VerifiesWrites(); }

  // Null for none. Set before use; not guarded.
  void SetObserver(StoreObserver* observer) { working_.SetObserver(observer); }

  // The two parts, for the operations over both.
  WorkingStore& Working() { return working_; }
  KeyboardMirror& Mirror() { return mirror_; }

  // ---- The working store ----

  // Holds the store lock; take it around a read-modify-write of several
  // calls. Re-entrant on the same thread.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockStore() const {
    return working_.LockStore();
  }
  // A copy of the whole store.
  StoreData Data() const { return working_.Data(); }
  // Runs `reader` on the store under the store lock.
  void Read(const std::function<void(const StoreData&)>& reader) const { working_.Read(reader); }
  // Runs `editor` on the store under the store lock, then enables Apply.
  // What it changed is one step of the history (WorkingStore::Edit).
  void Edit(const std::function<void(StoreData&)>& editor, std::string name = {}) {
    working_.Edit(editor, std::move(name));
  }
  // Record `record` (0..511) of `profile` (0..3); a default record when out
  // of range.
  KeyAssignment Assignment(int profile, size_t record) const {
    return working_.Assignment(profile, record);
  }
  MacroList Macros() const { return working_.Macros(); }
  // The keyboard's macro area in bytes; 0 while unknown.
  size_t MacroCapacity() const { return mirror_.MacroCapacity(); }

  // The store differs from the keyboard: mirrored by the Apply button.
  bool ApplyPending() const { return working_.ApplyPending(); }
  // true: the store holds edits (saved to the working file, marked as not
  // on the keyboard yet); false: the user dropped them or the keyboard has
  // them.
  void SetApplyPending(bool pending) { working_.SetApplyPending(pending); }
  // The store was read from this keyboard (or restored from a file on
  // purpose): only such a store may be written to it. A store that was never
  // read would erase what the keyboard holds.
  bool KeyboardStateKnown() const { return mirror_.KeyboardStateKnown(); }
  // The keyboard was written around the store (a reset of its own, a
  // factory matrix sent directly): the next write sends every area again.
  void ForgetKeyboardBytes() { mirror_.ForgetKeyboardBytes(); }
  // A read-back that differed: shows "STORE_VERIFY_MATRIX_FAILED" or
  // "STORE_VERIFY_MACROS_FAILED", forgets what the keyboard holds and returns
  // the failure to report.
  StoreStatus WriteNotKept(const WriteMismatch& mismatch) { return mirror_.WriteNotKept(mismatch); }
  // Makes the next successful WriteAll send the key matrices of all three
  // profiles (set when a macro that keys still play is deleted).
  void RequestAllProfiles() { mirror_.RequestAllProfiles(); }
  bool AllProfilesRequested() const { return mirror_.AllProfilesRequested(); }

  // <per-user folder>/$Profile0; empty when no per-user folder is known.
  std::filesystem::path WorkingFile() const { return working_.WorkingFile(); }

  // ---- Files ----

  // Replaces the store by a new, empty one (no macros, no texts, profile 0's
  // G-key ids). WriteEmptyProfileFile writes the same as a file.
  void CreateEmptyStore() { working_.CreateEmptyStore(); }
  // 1 valid, 0 invalid or missing, -2 cannot be opened, -3 out of memory. A
  // file with a bad header or shorter than its header says shows
  // "PROFILE_FORMAT_ERROR" with the path; one shorter than any profile
  // file shows nothing.
  ProfileFileCheck ValidateProfileFile(const std::filesystem::path& path) {
    return working_.ValidateProfileFile(path);
  }
  // Replaces the store by the file's contents. A file that is missing or not
  // a valid profile file leaves a new, empty store. Shows nothing.
  StoreStatus LoadStoreFromFile(const std::filesystem::path& path) {
    return working_.LoadStoreFromFile(path);
  }
  // Writes the store atomically; the store's file header and the values of
  // its text records are brought up to date on the way.
  StoreStatus SaveStoreToFile(const std::filesystem::path& path) {
    return working_.SaveStoreToFile(path);
  }
  // The bytes SaveStoreToFile writes.
  std::string EncodeStore() { return working_.EncodeStore(); }
  // SaveStoreToFile to the working profile file, but only when that file
  // exists; without it there is nothing to do (success).
  StoreStatus SaveWorkingFile() { return working_.SaveWorkingFile(); }
  // Why the last save of the working file failed; empty once one succeeded.
  std::string WorkingFileNotSaved() const { return working_.WorkingFileNotSaved(); }
  // Writes the working file, creating it (see WorkingStore).
  StoreStatus WriteWorkingFile(bool marked) { return working_.WriteWorkingFile(marked); }
  // Creates the per-user folder when it is missing and copies the colour-set
  // template to the colour-set file of each profile. An existing folder is
  // left alone, even when files are missing from it.
  StoreStatus EnsureUserFolder() { return working_.EnsureUserFolder(); }
  // The file side of the backup command: SaveStoreToFile.
  StoreStatus Backup(const std::filesystem::path& path) { return SaveStoreToFile(path); }
  // The file side of the restore command: a valid file replaces the store,
  // is saved as the working file (a failed save does not stop the rest; see
  // WorkingFileNotSaved) and written to the keyboard (all profiles);
  // the key buttons are repainted and Apply stays enabled only when the
  // keyboard did not take it. An invalid file shows "MAIN_PROMPT_INPORT"
  // (after "PROFILE_FORMAT_ERROR" when its header is the problem) and
  // changes neither the store nor the keyboard.
  StoreStatus Restore(const std::filesystem::path& path);

  // ---- The keyboard ----

  // The keyboard's active profile 0..2, from the cache or read from its
  // information block; -1 when it cannot be read (or names no profile).
  int GetCurrentProfile() { return mirror_.GetCurrentProfile(); }
  // Always asks the keyboard (it may have switched by itself) and keeps the
  // answer; -1 when it cannot be read.
  int ReadCurrentProfile() { return mirror_.ReadCurrentProfile(); }
  // The cached active profile only, without asking the keyboard; -1 when
  // unknown. Any thread.
  int KnownCurrentProfile() const { return mirror_.KnownCurrentProfile(); }
  // Makes `profile` (0..2) the keyboard's active profile. False, with the
  // cached profile forgotten, when the keyboard does not take it; false and
  // nothing sent for a profile out of range.
  bool SetCurrentProfile(int profile) { return mirror_.SetCurrentProfile(profile); }
  // Sends the macro area and the key matrix of the current profile (or all
  // three when `all_profiles` or the all-profiles request says so) in one
  // framed transfer, then reads them back (unless verification is off). Of
  // these areas only those that differ from what the keyboard is known to
  // hold (read at arrival or verified since) are sent; when that is not
  // known, all of them are. Nothing is sent, after "EXTRA_MACRO_TOO_LONG", when
  // the macros do not fit the keyboard even without their names, nor when
  // the current profile cannot be read. Names left out for lack of room are
  // reported with "EXTRA_PROFILE_SPACE_TIGHT". Success only when every
  // command of the transfer succeeded; then the all-profiles request is
  // cleared.
  StoreStatus WriteAll(bool all_profiles) { return mirror_.WriteAll(all_profiles); }
  // Reads the key matrices of the three profiles and the macro area into a
  // new profile file at `path`. Fails, writing nothing, when the keyboard
  // cannot be read or its macro area is damaged.
  StoreStatus ReadDeviceToFile(const std::filesystem::path& path) {
    return mirror_.ReadDeviceToFile(path);
  }
  // When the keyboard arrives: the store becomes what the keyboard holds
  // (and the working profile file its copy); the key buttons are repainted
  // and, unless `keep_apply`, Apply is disabled. Edits not yet applied win
  // over the keyboard: kept in memory, or taken from a working file marked
  // as holding them (after a restart), with Apply on. A keyboard that cannot
  // be read leaves the store and the working file as they were and says so
  // once ("STORE_RELOAD_FAILED") until a reload succeeds.
  StoreStatus ReloadFromDevice(bool keep_apply) { return mirror_.ReloadFromDevice(keep_apply); }
  // The Apply command: when changes are pending, checks that the macros fit
  // (nothing saved or sent otherwise), saves the working file and writes the
  // current profile (or all three). The result is the keyboard's: a working
  // file that cannot be saved does not stop the write (WorkingFileNotSaved
  // tells). Apply is disabled when the keyboard took it and nothing was
  // edited meanwhile.
  StoreStatus Apply(bool all_profiles = false) { return mirror_.Apply(all_profiles); }
  // Returns `profile`'s (0..3) key buttons and G keys to their factory
  // functions, repaints and enables Apply. False for a profile out of range.
  bool ResetProfileAssignments(int profile);
  // The keyboard's three profiles back to their factory functions, as one
  // edit (Apply on).
  void ResetKeyboardProfileAssignments();
  // The keyboard returned its three profiles to their factory functions by
  // itself. Without unapplied edits the store follows it and nothing is
  // pending; with some, they stay (the keyboard's copy is reset) and the next
  // Apply writes all three profiles, so none is lost to the reset.
  void FollowKeyboardProfileReset();

 private:
  WorkingStore working_;
  KeyboardMirror mirror_;
};

}  // namespace kelvoran::model
