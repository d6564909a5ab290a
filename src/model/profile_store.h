// The profile store: the key assignments of all profiles, the macro list and
// the texts that the editors change, kept apart from the keyboard until Apply
// sends them. It reads the keyboard into the working profile file, writes the
// store to the keyboard in one framed transfer, switches the active profile,
// and saves, validates, backs up and restores profile files.
//
// The store reaches the user only through the interfaces below: StorePrompt
// for messages and questions, StoreObserver for what the main window shows,
// StoreHost for the windows that profile switching asks about.
//
// Threads: any thread may read or edit the working store; each call takes
// the store lock for a short copy or change only. The lock is never held
// across a keyboard transfer, a file write of a transfer's outcome or a
// prompt, so a window thread reading assignments never waits for the
// keyboard. Operations that talk to the keyboard (WriteAll, Apply, Restore,
// ReloadFromDevice, ActivateProfile, GetCurrentProfile) run on one thread at
// a time: the device worker in the application, the main thread in the
// command-line tool. Frames on the keyboard are begun only there.
//
// Nothing lost: edits are saved to the working profile file as they are made,
// marked as not yet on the keyboard; they survive a failed Apply, a failed
// reload, an unplug and a restart until the keyboard has taken them.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "device/keyboard_facts.h"
#include "model/key_matrix.h"
#include "model/keyboard_access.h"
#include "model/macros.h"
#include "model/profile_file.h"
#include "model/write_check.h"
#include "text/app_paths.h"
#include "text/language.h"

namespace kelvoran::model {

class ProfileStore;

// Messages and questions for the user: message boxes in the GUI, printed
// lines and options in the command-line tool, scripted answers in tests.
class StorePrompt {
 public:
  virtual ~StorePrompt() = default;
  // A message with an OK button, in front of other windows.
  virtual void Inform(const std::string& text) = 0;
  // A Yes/No question with No preselected; true only for Yes.
  virtual bool AskYesNo(const std::string& text) = 0;
};

// What the main window shows of the store. Called on the thread that changed
// the store, often with the store lock held: an observer may read the store
// (the lock is re-entrant) but must not wait for another thread that takes
// it.
class StoreObserver {
 public:
  virtual ~StoreObserver() = default;
  // Repaint every key button from the active profile's records.
  virtual void KeyButtonsChanged() {}
  // The Apply button: enabled while the store holds changes the keyboard
  // has not got yet.
  virtual void ApplyEnabledChanged(bool /*enabled*/) {}
};

// Success, or failure with a reason for logs and the command-line tool (the
// user-facing messages go through StorePrompt).
class StoreStatus {
 public:
  StoreStatus() = default;
  static StoreStatus Failure(std::string reason);

  bool ok() const { return reason_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// The windows around the store that a profile switch asks about. The
// defaults stand for no editor and no profile manager, with Apply run
// directly.
class StoreHost {
 public:
  virtual ~StoreHost() = default;
  virtual bool KeyEditorOpen() const { return false; }
  virtual bool ProfileManagerHasUnappliedChanges() const { return false; }
  // After a switch without a question: when the profile manager is open,
  // select row `profile` in its list and disable its apply button.
  virtual void ProfileManagerSwitched(int /*profile*/) {}
  // Runs the Apply command as the main window does (busy indicator and all)
  // and returns its outcome once it has finished.
  virtual StoreStatus RunApply(ProfileStore& store);
  // Show the current profile's name again.
  virtual void RefreshProfileDisplay() {}
};

enum class ActivateResult {
  kSwitched,        // the keyboard now runs the profile
  kRefused,         // the key editor is open: nothing happened
  kKeyboardFailed,  // asked and repainted, but the keyboard did not switch
  kApplyFailed,     // the pending changes could not be applied: no switch,
                    // the changes and Apply stay
};

// The working profile file in the per-user folder; it holds all profiles.
inline constexpr std::string_view kWorkingFileName = "$Profile0";

class ProfileStore {
 public:
  // `keyboard` and `prompt` must outlive the store. `paths` carries the
  // per-user folder (text::BuildUserPaths) and the colour-set template;
  // `texts` gives the messages. The store starts empty (CreateEmptyStore).
  ProfileStore(KeyboardAccess& keyboard, text::AppPaths paths, text::Texts texts,
               StorePrompt& prompt);
  ProfileStore(const ProfileStore&) = delete;
  ProfileStore& operator=(const ProfileStore&) = delete;

  // Whether edits are saved to the working file as they are made (marked as
  // not yet on the keyboard) and taken back from it after a restart: what a
  // long-running program wants. A one-shot tool that reads, changes and
  // writes in one run says false: its edits live only as long as the run.
  // Set before use.
  void SetKeepsEditsInWorkingFile(bool keeps) { keeps_edits_in_file_ = keeps; }

  // Whether every write of key matrices and macros is read back and compared
  // (the default). Without it success means only that the keyboard answered
  // every write, and the next write sends every area again.
  void SetVerifiesWrites(bool verifies) { verifies_writes_.store(verifies); }
  bool VerifiesWrites() const { return verifies_writes_.load(); }

  // Null for none. Set them before use; they are not guarded.
  void SetObserver(StoreObserver* observer);
  void SetHost(StoreHost* host);

  // ---- The working store ----

  // Holds the store lock; take it around a read-modify-write of several
  // calls. Re-entrant on the same thread.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockStore() const;
  // A copy of the whole store.
  StoreData Data() const;
  // Runs `reader` on the store under the store lock.
  void Read(const std::function<void(const StoreData&)>& reader) const;
  // Runs `editor` on the store under the store lock, then enables Apply.
  void Edit(const std::function<void(StoreData&)>& editor);
  // Record `record` (0..511) of `profile` (0..3); a default record when out
  // of range.
  KeyAssignment Assignment(int profile, size_t record) const;
  MacroList Macros() const;
  // The keyboard's macro area in bytes; 0 while unknown.
  size_t MacroCapacity() const;

  // The store differs from the keyboard: mirrored by the Apply button.
  bool ApplyPending() const { return apply_pending_.load(); }
  // true: the store holds edits (saved to the working file, marked as not
  // on the keyboard yet); false: the user dropped them or the keyboard has
  // them.
  void SetApplyPending(bool pending);
  // The store was read from this keyboard (or restored from a file on
  // purpose): only such a store may be written to it. A store that was never
  // read would erase what the keyboard holds.
  bool KeyboardStateKnown() const { return keyboard_state_known_.load(); }
  // The keyboard was written around the store (a reset of its own, a
  // factory matrix sent directly): the next write sends every area again.
  void ForgetKeyboardBytes();
  // A read-back that differed: shows "STORE_VERIFY_MATRIX_FAILED" or
  // "STORE_VERIFY_MACROS_FAILED", forgets what the keyboard holds and returns
  // the failure to report.
  StoreStatus WriteNotKept(const WriteMismatch& mismatch);
  // Makes the next successful WriteAll send the key matrices of all three
  // profiles (set when a macro that keys still play is deleted).
  void RequestAllProfiles() { all_profiles_request_.store(true); }
  bool AllProfilesRequested() const { return all_profiles_request_.load(); }

  // <per-user folder>/$Profile0; empty when no per-user folder is known.
  std::filesystem::path WorkingFile() const;

  // ---- Files ----

  // Replaces the store by a new, empty one (no macros, no texts, profile 0's
  // G-key ids). WriteEmptyProfileFile writes the same as a file.
  void CreateEmptyStore();
  // 1 valid, 0 invalid or missing, -2 cannot be opened, -3 out of memory. A
  // file with a bad header or shorter than its header says shows
  // "PROFILE_FORMAT_ERROR" with the path; one shorter than any profile
  // file shows nothing.
  ProfileFileCheck ValidateProfileFile(const std::filesystem::path& path);
  // Replaces the store by the file's contents. A file that is missing or not
  // a valid profile file leaves a new, empty store. Shows nothing.
  StoreStatus LoadStoreFromFile(const std::filesystem::path& path);
  // Writes the store atomically; the store's file header and the values of
  // its text records are brought up to date on the way.
  StoreStatus SaveStoreToFile(const std::filesystem::path& path);
  // The bytes SaveStoreToFile writes.
  std::string EncodeStore();
  // SaveStoreToFile to the working profile file, but only when that file
  // exists; without it there is nothing to do (success).
  StoreStatus SaveWorkingFile();
  // Creates the per-user folder when it is missing and copies the colour-set
  // template to the colour-set file of each profile. An existing folder is
  // left alone, even when files are missing from it.
  StoreStatus EnsureUserFolder();
  // The file side of the backup command: SaveStoreToFile.
  StoreStatus Backup(const std::filesystem::path& path);
  // The file side of the restore command: a valid file replaces the store,
  // is saved as the working file and written to the keyboard (all profiles);
  // the key buttons are repainted and Apply stays enabled only when the
  // keyboard did not take it. An invalid file shows "MAIN_PROMPT_INPORT"
  // (after "PROFILE_FORMAT_ERROR" when its header is the problem) and
  // changes neither the store nor the keyboard.
  StoreStatus Restore(const std::filesystem::path& path);

  // ---- The keyboard ----

  // The keyboard's active profile 0..2, from the cache or read from its
  // information block; -1 when it cannot be read (or names no profile).
  int GetCurrentProfile();
  // Always asks the keyboard (it may have switched by itself) and keeps the
  // answer; -1 when it cannot be read.
  int ReadCurrentProfile();
  // The cached active profile only, without asking the keyboard; -1 when
  // unknown. Any thread.
  int KnownCurrentProfile() const;
  // Makes `profile` (0..2) the keyboard's active profile. False, with the
  // cached profile forgotten, when the keyboard does not take it; false and
  // nothing sent for a profile out of range.
  bool SetCurrentProfile(int profile);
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
  StoreStatus WriteAll(bool all_profiles);
  // Reads the key matrices of the three profiles and the macro area into a
  // new profile file at `path`. Fails, writing nothing, when the keyboard
  // cannot be read or its macro area is damaged.
  StoreStatus ReadDeviceToFile(const std::filesystem::path& path);
  // When the keyboard arrives: the store becomes what the keyboard holds
  // (and the working profile file its copy); the key buttons are repainted
  // and, unless `keep_apply`, Apply is disabled. Edits not yet applied win
  // over the keyboard: kept in memory, or taken from a working file marked
  // as holding them (after a restart), with Apply on. A keyboard that cannot
  // be read leaves the store and the working file as they were and says so
  // once ("STORE_RELOAD_FAILED") until a reload succeeds.
  StoreStatus ReloadFromDevice(bool keep_apply);
  // The Apply command: when changes are pending, checks that the macros fit
  // (nothing saved or sent otherwise), saves the working file and writes the
  // current profile (or all three). Apply is disabled when the keyboard took
  // it and nothing was edited meanwhile.
  StoreStatus Apply(bool all_profiles = false);
  // Switches the keyboard to `profile` (0..2; anything else is 0). Refused,
  // after "PROFILE_SEELCT_PROMPT2", while the key editor is open. With
  // changes pending, asks "PROFILE_SELECT_PROMPT": Yes applies them (a
  // failed Apply stops the switch after "PROFILE_SWITCH_APPLY_FAILED"), No
  // drops them for what the keyboard holds. Repaints the key buttons.
  // `question` names the language text of that question.
  ActivateResult ActivateProfile(int profile, std::string_view question = "PROFILE_SELECT_PROMPT");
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
  // The keyboard's side of WriteAll, prepared under the locks.
  struct Transfer;
  struct KeyboardBytes;

  StoreObserver& Observer() const;
  StoreHost& Host() const;
  std::string Text(std::string_view key) const;
  void NotifyKeyButtons();
  // "PROFILE_FORMAT_ERROR" for a file whose header is the problem.
  void ShowFormatError(const ProfileFileRead& read, const std::filesystem::path& path);
  // Reads the keyboard's three matrices and macro area; `bytes`, when given,
  // gets them as read.
  StoreStatus ReadDeviceData(StoreData& data, KeyboardBytes* bytes = nullptr);
  StoreStatus PrepareTransfer(bool all_profiles, Transfer& transfer);
  // Sends and, when verifying, reads back; a read-back that differs fills
  // `mismatch` and fails.
  // When another program wrote the keyboard since its bytes were known,
  // every area left out goes after all.
  StoreStatus SendTransfer(Transfer& transfer, std::optional<WriteMismatch>& mismatch);
  // Leaves out of `transfer` the areas the keyboard is known to hold already.
  void DropKnownAreas(Transfer& transfer);
  // The keyboard now holds what `transfer` sent.
  void TakeKnownAreas(const Transfer& transfer);
  // An edit happened: Apply on, the working file saved with the edit mark.
  void MarkEdited();
  // The working file as the store now is; `edits_pending` marks it as
  // holding edits the keyboard has not got. Only when the file exists.
  StoreStatus SaveWorkingFileMarked(bool edits_pending);
  // Writes the working file (store lock held) and remembers what it holds.
  StoreStatus WriteWorkingFile(bool marked);
  // The working file still holds the store as it is now, with this mark, as
  // this store saved it.
  bool WorkingFileHolds(bool marked) const;
  // The keyboard took the store: the working file's mark goes off.
  void ClearWorkingFileMark();
  // The keyboard took the store as it was at `generation`: Apply goes off
  // unless the store was edited since.
  void TransferTaken(uint64_t generation);
  // Drops the edits for what the keyboard holds (the last store read from or
  // written to it, or a fresh read).
  StoreStatus DiscardEdits();
  // After a restart: the working file still holds edits the keyboard has not
  // got. Loads them; false when there are none.
  bool TakeMarkedWorkingFile();

  KeyboardAccess& keyboard_;
  const text::AppPaths paths_;
  const text::Texts texts_;
  StorePrompt& prompt_;
  StoreObserver* observer_ = nullptr;
  StoreHost* host_ = nullptr;

  // Lock order: store_mutex_, then snapshot_mutex_, then the transport lock
  // inside CommandProtocol. Both are re-entrant: Apply and Restore call
  // WriteAll with the store lock held, and WriteAll takes both again.
  mutable std::recursive_mutex store_mutex_;
  mutable std::recursive_mutex snapshot_mutex_;
  StoreData working_;  // guarded by store_mutex_
  // Counts edits of working_; guarded by store_mutex_.
  uint64_t generation_ = 0;
  StoreData snapshot_;  // guarded by snapshot_mutex_: what the last WriteAll sent
  // What the keyboard holds as far as this store knows: the last store read
  // from it or written to it whole. Guarded by snapshot_mutex_.
  std::optional<StoreData> keyboard_copy_;
  // The keyboard's areas byte for byte, as read at arrival or verified after
  // a write; nothing when unknown. Guarded by snapshot_mutex_.
  struct KeyboardBytes {
    MacroArea area;
    std::array<std::optional<KeyMatrix>, device::kProfileCount> matrices;
    // The lock file's write counter when these bytes were true; another
    // program's write changes it. Unknown: the bytes are not trusted.
    std::optional<uint64_t> write_count;
  };
  std::optional<KeyboardBytes> keyboard_bytes_;

  // The working file as this store last wrote it: the edit count and the
  // mark it holds, and which file it was (any atomic save, ours or another
  // program's, makes a new one). Guarded by store_mutex_.
  struct SavedFile {
    uint64_t generation = 0;
    bool marked = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
  };
  std::optional<SavedFile> saved_file_;

  bool keeps_edits_in_file_ = true;
  std::atomic<bool> verifies_writes_{true};
  std::atomic<bool> apply_pending_{false};
  std::atomic<bool> keyboard_state_known_{false};
  // "STORE_RELOAD_FAILED" was shown and no reload has succeeded since.
  std::atomic<bool> reload_failure_told_{false};
  std::atomic<bool> all_profiles_request_{false};
  // The switch question is on screen (its message loop may run another
  // switch).
  std::atomic<bool> asking_switch_{false};
};

}  // namespace kelvoran::model
