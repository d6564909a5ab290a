// SPDX-License-Identifier: GPL-3.0-or-later
// The working store: the key assignments of all profiles, the macro list and
// the texts that the editors change, and the working profile file that keeps
// them ($Profile0 in the per-user folder, header byte 30 marking edits the
// keyboard has not got). Also the file side: load, save, validate, back up,
// and the empty store. It knows nothing of the keyboard.
//
// Ownership and threads: owned by ProfileStore. Any thread may call it. Every
// call takes the store lock (store_mutex_, re-entrant) for a short copy or
// change and the file write that records it (with a save request set, an
// edit's save is made later, writing without the store lock); the lock is
// never held across
// a keyboard transfer or a prompt, so the window thread never waits for the
// keyboard. The store lock comes first in the lock order: store lock, then
// the mirror lock (KeyboardMirror), then a transfer frame, then the
// transport lock. The observer is called on the thread that changed the
// store, at times with the store lock held.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "model/edit_history.h"
#include "model/profile_file.h"
#include "model/prompter.h"
#include "text/app_paths.h"
#include "text/language.h"

namespace kelvoran::model {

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
// user-facing messages go through the Prompter).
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

// The working profile file in the per-user folder; it holds all profiles.
inline constexpr std::string_view kWorkingFileName = "$Profile0";

class WorkingStore {
 public:
  // `prompt` must outlive the store. The store starts empty.
  WorkingStore(text::AppPaths paths, text::Texts texts, Prompter& prompt);
  WorkingStore(const WorkingStore&) = delete;
  WorkingStore& operator=(const WorkingStore&) = delete;

  // See ProfileStore. Set before use; not guarded.
  void SetKeepsEditsInWorkingFile(bool keeps) { keeps_edits_in_file_ = keeps; }
  bool KeepsEditsInWorkingFile() const { return keeps_edits_in_file_; }
  // false: the working file and the per-user folder are left as they are
  // (a run that only reads, or one that updates the file itself at the end).
  void SetWritesWorkingFile(bool writes) { writes_file_ = writes; }
  bool WritesWorkingFile() const { return writes_file_; }
  void SetObserver(StoreObserver* observer) { observer_ = observer; }
  // Asks for SavePendingEdits to run soon on another thread; false when it
  // cannot be (that thread has ended).
  using SaveRequest = std::function<bool()>;
  // Unset (the default), an edit saves the working file itself, on the
  // editing thread. Set (the tray program, whose device worker saves), an
  // edit only asks for a save: the window thread never waits for the disk.
  // Set before use; not guarded.
  void SetSaveRequest(SaveRequest request) { save_request_ = std::move(request); }
  StoreObserver& Observer() const;

  // ---- The data ----

  // Holds the store lock; re-entrant on the same thread.
  [[nodiscard]] std::unique_lock<std::recursive_mutex> LockStore() const;
  StoreData Data() const;
  void Read(const std::function<void(const StoreData&)>& reader) const;
  // Runs `editor` under the store lock, then marks the store edited. What
  // it changed becomes one step of the history, under `name` (named from
  // the change when empty).
  void Edit(const std::function<void(StoreData&)>& editor, std::string name = {});
  // Changes the store without marking it edited (the keyboard's own data, a
  // reset the keyboard did too) and, when `repaint`, repaints. The edit
  // count still moves, so a transfer prepared before does not count as
  // having taken it.
  void Replace(const std::function<void(StoreData&)>& change, bool repaint = true);
  KeyAssignment Assignment(int profile, size_t record) const;
  MacroList Macros() const;
  // Counts the edits; a transfer remembers it to tell whether the store
  // changed while it was sent. Store lock.
  uint64_t Generation() const;
  // Repaints the key buttons (observer), under the store lock.
  void NotifyKeyButtons();

  // ---- The history of edits ----
  // Lighting is written straight to the keyboard and has no steps here.

  // Store lock held by the caller or taken: the change from `before` to the
  // store as it is now becomes a step (none when nothing changed).
  void RecordStep(const StoreData& before, std::string name = {});
  struct StepResult {
    bool done = false;
    std::string name;  // the step's
  };
  // Takes the newest step back (or forward again): Apply goes on, the key
  // buttons repaint. A store changed outside the history (another
  // program's write merged in) clears it, with "HISTORY_OUT_OF_STEP" said.
  StepResult Undo();
  StepResult Redo();
  // Empty when there is nothing to undo or redo.
  std::string UndoName() const;
  std::string RedoName() const;
  // A mark for UndoTo: the newest step now.
  uint64_t HistoryMark() const;
  // Undoes the steps made since `mark`.
  void UndoTo(uint64_t mark);
  // Store lock held by the caller or taken. The store becomes what the
  // keyboard holds; when that differs from the store, the history no longer
  // fits and is cleared. True when it was: call TellHistoryCleared once no
  // lock is held.
  bool ReplaceFromKeyboard(StoreData data, bool repaint = true);
  void TellHistoryCleared();
  size_t HistoryBytes() const;
  size_t HistorySteps() const;

  // ---- Edits the keyboard has not got ----

  bool ApplyPending() const { return apply_pending_.load(); }
  // true: MarkEdited; false: the edits were dropped or the keyboard has them.
  void SetApplyPending(bool pending);
  // Only the flag and the Apply button; the file is the caller's.
  void SetPendingFlag(bool pending);
  // An edit happened: Apply on, the working file saved with the edit mark
  // (or a save asked for: SetSaveRequest).
  void MarkEdited();
  // The save an edit asked for: the working file written, marked, with the
  // store as it is now, unless a save since the last edit did it already.
  // The edits of every request before it go in one save. The file is
  // written without the store lock held, so edits go on meanwhile; a save
  // never replaces a newer one that landed first. A failure leaves Apply on,
  // and the next save (the next edit's, Apply's, the exit's) tries again.
  StoreStatus SavePendingEdits();
  // The keyboard took the store as it was at `generation`: Apply goes off and
  // the file's mark with it, unless the store was edited since.
  void TransferTaken(uint64_t generation);

  // ---- The working file ----

  // <per-user folder>/$Profile0; empty when no per-user folder is known.
  std::filesystem::path WorkingFile() const;
  // The working file as the store is, marked as holding edits when Apply is
  // pending; only when the file exists.
  StoreStatus SaveWorkingFile();
  // The same with the mark given (and only while edits are kept in the file).
  StoreStatus SaveWorkingFileMarked(bool edits_pending);
  // Writes the working file, creating it; remembers what it holds. A store
  // that does not keep its edits there refuses to replace a file marked as
  // holding another program's edits. Like SavePendingEdits, it holds the
  // store lock only to copy the store and to record the outcome (unless the
  // caller holds it), and never replaces a save begun after it.
  StoreStatus WriteWorkingFile(bool marked);
  // The working file still holds the store as it is now, with this mark, as
  // this store saved it.
  bool WorkingFileHolds(bool marked) const;
  // Why the last write of the working file failed; empty once one succeeds.
  // The edits stay in memory and may still reach the keyboard meanwhile.
  std::string WorkingFileNotSaved() const;
  // After a restart: the working file still holds edits the keyboard has not
  // got. Loads them with Apply on; false when there are none.
  bool TakeMarkedWorkingFile();

  // ---- Files ----

  void CreateEmptyStore();
  // 1 valid, 0 invalid or missing, -2 cannot be opened, -3 out of memory. A
  // file with a bad header or shorter than its header says shows
  // "PROFILE_FORMAT_ERROR" with the path; one shorter than any profile file
  // shows nothing.
  ProfileFileCheck ValidateProfileFile(const std::filesystem::path& path);
  // "PROFILE_FORMAT_ERROR" for a file whose header is the problem.
  void ShowFormatError(const ProfileFileRead& read, const std::filesystem::path& path);
  // Replaces the store by the file's contents; a file that is missing or not
  // valid leaves a new, empty store. Shows nothing.
  StoreStatus LoadStoreFromFile(const std::filesystem::path& path);
  // Writes the store atomically.
  StoreStatus SaveStoreToFile(const std::filesystem::path& path);
  // The bytes SaveStoreToFile writes.
  std::string EncodeStore() const;
  // Creates the per-user folder when missing, with the colour-set template
  // copied for each profile; an existing folder is left alone.
  StoreStatus EnsureUserFolder();

  std::string Text(std::string_view key) const { return texts_.Text(key); }
  const text::Texts& Texts() const { return texts_; }
  const text::AppPaths& Paths() const { return paths_; }
  Prompter& Prompt() const { return prompt_; }

 private:
  // The keyboard took the store: the working file's mark goes off.
  void ClearWorkingFileMark();
  // After a step moved the store: Apply on and a repaint, or the warning.
  StepResult FinishStep(const EditHistory::Result& result);
  // Store lock held. Asks for a deferred save unless one is queued; false
  // when the edit must be saved at once.
  bool RequestSave();
  // One save of the working file: the store copied under the store lock
  // (cheap: the macros share their bytes) and numbered, so that it is
  // encoded and written without that lock.
  struct PendingSave {
    std::filesystem::path file;
    StoreData copy;
    bool marked = false;
    uint64_t number = 0;
    uint64_t generation = 0;
  };
  // Takes the store lock (or runs under the caller's).
  PendingSave BeginSave(std::filesystem::path file, bool marked);
  // Encodes and writes without the store lock, then records the outcome
  // under it unless a later save was recorded first.
  StoreStatus FinishSave(PendingSave save);
  // Writes `bytes` to the working file as save number `sequence` under the
  // file lock, unless a later save landed first; the file's identity when
  // written. Takes no store lock.
  struct Written {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
  };
  std::optional<Written> WriteNumbered(const std::filesystem::path& file, const std::string& bytes,
                                       uint64_t sequence, StoreStatus& status);

  const text::AppPaths paths_;
  const text::Texts texts_;
  Prompter& prompt_;
  StoreObserver* observer_ = nullptr;
  bool keeps_edits_in_file_ = true;
  bool writes_file_ = true;

  mutable std::recursive_mutex store_mutex_;
  StoreData working_;        // store_mutex_
  EditHistory history_;      // store_mutex_
  uint64_t generation_ = 0;  // store_mutex_
  // The working file as this store last wrote it: the edit count and the
  // mark it holds, and which file it was (any atomic save, ours or another
  // program's, makes a new one). store_mutex_.
  struct SavedFile {
    uint64_t generation = 0;
    bool marked = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
  };
  std::optional<SavedFile> saved_file_;
  std::string unsaved_reason_;  // store_mutex_
  std::atomic<bool> apply_pending_{false};

  SaveRequest save_request_;
  bool save_queued_ = false;   // store_mutex_
  uint64_t save_number_ = 0;   // store_mutex_: the last save begun
  uint64_t saved_number_ = 0;  // store_mutex_: the save saved_file_ records
  // Orders the working file's writes; taken after the store lock, or alone.
  std::mutex file_mutex_;
  uint64_t written_number_ = 0;  // file_mutex_: the save on disk
};

}  // namespace kelvoran::model
