// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/working_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <system_error>
#include <utility>

#include "model/lighting_files.h"
#include "text/atomic_file.h"
#include "text/unique_fd.h"

namespace kelvoran::model {
namespace {

namespace fs = std::filesystem;

StoreObserver& NoObserver() {
  static StoreObserver observer;
  return observer;
}

StoreStatus FromFileStatus(const text::FileStatus& status) {
  return status ? StoreStatus() : StoreStatus::Failure(status.message());
}

// Header byte 30: edits pending; byte 31: the header's checksum.
constexpr off_t kEditMarkOffset = 30;
constexpr size_t kEditMarkBytes = 2;

template <typename Saved>
bool IsSavedFile(const struct stat& info, const Saved& saved) {
  return S_ISREG(info.st_mode) && static_cast<uint64_t>(info.st_dev) == saved.device &&
         static_cast<uint64_t>(info.st_ino) == saved.inode &&
         static_cast<uint64_t>(info.st_size) == saved.size;
}

// Turns the edits-pending mark of the file this store saved off in place:
// two header bytes instead of the whole file. Not synced: should a crash
// lose it, the file still holds the same store marked, and the next start
// only offers to apply what the keyboard already has. False, with the file
// untouched, when it is not the saved file or not marked.
template <typename Saved>
bool ClearMarkInPlace(const fs::path& path, const Saved& saved) {
  text::UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !IsSavedFile(info, saved))
    return false;
  std::array<uint8_t, kFileHeaderSize> header{};
  if (::pread(fd.Get(), header.data(), header.size(), 0) != static_cast<ssize_t>(header.size()) ||
      !MarksEditsPending(header) || header[kFileHeaderSize - 1] != FileHeaderChecksum(header)) {
    return false;
  }
  header[kEditMarkOffset] = 0;
  header[kFileHeaderSize - 1] = FileHeaderChecksum(header);
  return ::pwrite(fd.Get(), header.data() + kEditMarkOffset, kEditMarkBytes, kEditMarkOffset) ==
         static_cast<ssize_t>(kEditMarkBytes);
}

// Only a store that keeps its edits in the file ever marks it, so a marked
// file seen by one that does not is another program's.
bool HoldsOtherEdits(const fs::path& file) {
  const ProfileFileRead read = ReadProfileFile(file);
  return read.check == ProfileFileCheck::kValid && MarksEditsPending(read.bytes);
}

}  // namespace

StoreStatus StoreStatus::Failure(std::string reason) {
  StoreStatus status;
  status.reason_ = reason.empty() ? std::string("unknown failure") : std::move(reason);
  return status;
}

WorkingStore::WorkingStore(text::AppPaths paths, text::Texts texts, Prompter& prompt)
    : paths_(std::move(paths)), texts_(std::move(texts)), prompt_(prompt), working_(EmptyStore()) {}

StoreObserver& WorkingStore::Observer() const {
  return observer_ ? *observer_ : NoObserver();
}

std::unique_lock<std::recursive_mutex> WorkingStore::LockStore() const {
  return std::unique_lock(store_mutex_);
}

void WorkingStore::NotifyKeyButtons() {
  auto lock = LockStore();
  Observer().KeyButtonsChanged();
}

StoreData WorkingStore::Data() const {
  auto lock = LockStore();
  return working_;
}

void WorkingStore::Read(const std::function<void(const StoreData&)>& reader) const {
  auto lock = LockStore();
  reader(working_);
}

void WorkingStore::Edit(const std::function<void(StoreData&)>& editor, std::string name) {
  {
    auto lock = LockStore();
    const StoreData before = working_;
    editor(working_);
    RecordStep(before, std::move(name));
  }
  MarkEdited();
}

void WorkingStore::RecordStep(const StoreData& before, std::string name) {
  auto lock = LockStore();
  std::optional<EditStep> step = DiffStores(before, working_);
  if (!step)
    return;
  step->name = name.empty() ? NameStep(*step, before, working_,
                                       [this](std::string_view key) { return texts_.Text(key); })
                            : std::move(name);
  history_.Push(std::move(*step));
}

WorkingStore::StepResult WorkingStore::Undo() {
  EditHistory::Result result;
  {
    auto lock = LockStore();
    result = history_.Undo(working_);
  }
  return FinishStep(result);
}

WorkingStore::StepResult WorkingStore::Redo() {
  EditHistory::Result result;
  {
    auto lock = LockStore();
    result = history_.Redo(working_);
  }
  return FinishStep(result);
}

WorkingStore::StepResult WorkingStore::FinishStep(const EditHistory::Result& result) {
  if (result.outcome == EditHistory::Outcome::kOutOfStep)
    prompt_.Warn(texts_.Text("HISTORY_OUT_OF_STEP"));
  if (result.outcome != EditHistory::Outcome::kDone)
    return {};
  // Whatever the keyboard holds, the store moved: Apply decides what to send.
  MarkEdited();
  NotifyKeyButtons();
  return {true, result.name};
}

std::string WorkingStore::UndoName() const {
  auto lock = LockStore();
  return history_.UndoName();
}

std::string WorkingStore::RedoName() const {
  auto lock = LockStore();
  return history_.RedoName();
}

uint64_t WorkingStore::HistoryMark() const {
  auto lock = LockStore();
  return history_.TopId();
}

void WorkingStore::UndoTo(uint64_t mark) {
  while (HistoryMark() > mark) {
    if (!Undo().done)
      return;
  }
}

bool WorkingStore::ReplaceFromKeyboard(StoreData data, bool repaint) {
  auto lock = LockStore();
  // The headers follow from the rest; only a change of keys, texts or macros
  // leaves the history behind.
  const bool differs = working_.profiles != data.profiles || working_.strings != data.strings ||
                       working_.macros != data.macros;
  Replace([&](StoreData& working) { working = std::move(data); }, repaint);
  if (!differs || history_.Empty())
    return false;
  history_.Clear();
  return true;
}

void WorkingStore::TellHistoryCleared() {
  prompt_.Inform(texts_.Text("HISTORY_CLEARED"));
}

size_t WorkingStore::HistoryBytes() const {
  auto lock = LockStore();
  return history_.Bytes();
}

size_t WorkingStore::HistorySteps() const {
  auto lock = LockStore();
  return history_.UndoCount() + history_.RedoCount();
}

void WorkingStore::Replace(const std::function<void(StoreData&)>& change, bool repaint) {
  auto lock = LockStore();
  change(working_);
  ++generation_;
  if (repaint)
    NotifyKeyButtons();
}

uint64_t WorkingStore::Generation() const {
  auto lock = LockStore();
  return generation_;
}

void WorkingStore::MarkEdited() {
  {
    auto lock = LockStore();
    ++generation_;
    // A failed save still leaves the edits in memory with Apply on; the next
    // edit or Apply saves again.
    if (keeps_edits_in_file_ && !RequestSave())
      (void)SaveWorkingFileMarked(true);
  }
  SetPendingFlag(true);
}

bool WorkingStore::RequestSave() {
  if (!save_request_)
    return false;
  if (!save_queued_)
    save_queued_ = save_request_();
  return save_queued_;
}

StoreStatus WorkingStore::SavePendingEdits() {
  std::optional<PendingSave> save;
  {
    auto lock = LockStore();
    // Edits from here on ask for a save of their own.
    save_queued_ = false;
    if (!writes_file_ || !keeps_edits_in_file_ ||
        (saved_file_ && saved_file_->generation == generation_)) {
      return {};
    }
    fs::path file = WorkingFile();
    std::error_code error;
    if (file.empty() || !fs::exists(file, error)) {
      if (error)
        return StoreStatus::Failure("cannot look at " + file.string() + ": " + error.message());
      return {};
    }
    save = BeginSave(std::move(file), true);
  }
  return FinishSave(std::move(*save));
}

WorkingStore::PendingSave WorkingStore::BeginSave(fs::path file, bool marked) {
  auto lock = LockStore();
  return PendingSave{std::move(file), working_, marked, ++save_number_, generation_};
}

StoreStatus WorkingStore::FinishSave(PendingSave save) {
  const std::string bytes = EncodeProfileFile(save.copy, save.marked);
  // Lets go of the macros' shared bytes before the disk: an edit meanwhile
  // need not copy them.
  save.copy = StoreData();
  StoreStatus status;
  const std::optional<Written> written = WriteNumbered(save.file, bytes, save.number, status);
  auto lock = LockStore();
  if (save.number >= saved_number_)
    unsaved_reason_ = status.reason();
  if (save.number > saved_number_) {
    if (written) {
      saved_file_ =
          SavedFile{save.generation, save.marked, written->device, written->inode, written->size};
      saved_number_ = save.number;
    } else {
      // Failed, passed over, or written but not found again: whatever the
      // file holds now, it is not known to be ours.
      saved_file_.reset();
    }
  }
  return status;
}

std::optional<WorkingStore::Written> WorkingStore::WriteNumbered(const fs::path& file,
                                                                 const std::string& bytes,
                                                                 uint64_t number,
                                                                 StoreStatus& status) {
  std::lock_guard lock(file_mutex_);
  if (number < written_number_)
    return std::nullopt;  // a later store is on disk already
  if (text::FileStatus saved = text::WriteFileAtomically(file, bytes); !saved) {
    status = FromFileStatus(saved);
    return std::nullopt;
  }
  written_number_ = number;
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0)
    return std::nullopt;
  return Written{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                 static_cast<uint64_t>(info.st_size)};
}

void WorkingStore::SetPendingFlag(bool pending) {
  apply_pending_.store(pending);
  Observer().ApplyEnabledChanged(pending);
}

void WorkingStore::TransferTaken(uint64_t generation) {
  {
    auto lock = LockStore();
    if (generation != generation_)
      return;
    ClearWorkingFileMark();
  }
  SetPendingFlag(false);
}

KeyAssignment WorkingStore::Assignment(int profile, size_t record) const {
  if (profile < 0 || profile >= kStoreProfileCount || record >= kRecordsPerProfile)
    return {};
  auto lock = LockStore();
  return working_.profiles[static_cast<size_t>(profile)][record];
}

MacroList WorkingStore::Macros() const {
  auto lock = LockStore();
  return working_.macros;
}

void WorkingStore::SetApplyPending(bool pending) {
  if (pending) {
    MarkEdited();
    return;
  }
  SetPendingFlag(false);
}

fs::path WorkingStore::WorkingFile() const {
  // Without a per-user folder there is no working file, rather than one in
  // whatever the current folder happens to be.
  if (paths_.user_folder.empty())
    return {};
  return paths_.user_folder / kWorkingFileName;
}

void WorkingStore::CreateEmptyStore() {
  auto lock = LockStore();
  working_ = EmptyStore();
}

void WorkingStore::ShowFormatError(const ProfileFileRead& read, const fs::path& path) {
  if (read.format == ProfileFormat::kBadHeader || read.format == ProfileFormat::kTruncated)
    prompt_.Inform(
        texts_.FormatText("PROFILE_FORMAT_ERROR", path.string(), texts_.CurrentLanguageSlot()));
}

ProfileFileCheck WorkingStore::ValidateProfileFile(const fs::path& path) {
  ProfileFileRead read = ReadProfileFile(path);
  ShowFormatError(read, path);
  return read.check;
}

StoreStatus WorkingStore::LoadStoreFromFile(const fs::path& path) {
  ProfileFileRead read = ReadProfileFile(path);
  std::optional<StoreData> data;
  if (read.check == ProfileFileCheck::kValid)
    data = DecodeProfileFile(read.bytes);
  auto lock = LockStore();
  if (!data) {
    working_ = EmptyStore();
    return StoreStatus::Failure(read.reason.empty() ? "cannot load " + path.string() : read.reason);
  }
  working_ = std::move(*data);
  return {};
}

StoreStatus WorkingStore::SaveStoreToFile(const fs::path& path) {
  return FromFileStatus(text::WriteFileAtomically(path, EncodeStore()));
}

std::string WorkingStore::EncodeStore() const {
  auto lock = LockStore();
  return EncodeProfileFile(working_);
}

StoreStatus WorkingStore::SaveWorkingFile() {
  return SaveWorkingFileMarked(ApplyPending());
}

StoreStatus WorkingStore::SaveWorkingFileMarked(bool edits_pending) {
  const fs::path file = WorkingFile();
  std::error_code error;
  if (file.empty() || !fs::exists(file, error)) {
    if (error)
      return StoreStatus::Failure("cannot look at " + file.string() + ": " + error.message());
    return {};
  }
  return WriteWorkingFile(edits_pending && keeps_edits_in_file_);
}

StoreStatus WorkingStore::WriteWorkingFile(bool marked) {
  if (!writes_file_)
    return {};
  const fs::path file = WorkingFile();
  if (!keeps_edits_in_file_ && HoldsOtherEdits(file))
    return StoreStatus::Failure(file.string() + " holds edits not applied to the keyboard yet");
  return FinishSave(BeginSave(file, marked));
}

std::string WorkingStore::WorkingFileNotSaved() const {
  auto lock = LockStore();
  return unsaved_reason_;
}

bool WorkingStore::WorkingFileHolds(bool marked) const {
  auto lock = LockStore();
  if (!saved_file_ || saved_file_->generation != generation_ || saved_file_->marked != marked)
    return false;
  struct stat info {};
  return ::stat(WorkingFile().c_str(), &info) == 0 && IsSavedFile(info, *saved_file_);
}

void WorkingStore::ClearWorkingFileMark() {
  auto lock = LockStore();
  if (WorkingFileHolds(false))
    return;
  bool cleared = false;
  if (WorkingFileHolds(true)) {
    std::lock_guard file_lock(file_mutex_);
    cleared = ClearMarkInPlace(WorkingFile(), *saved_file_);
    // A deferred save begun before this must not bring the mark back.
    if (cleared)
      written_number_ = saved_number_ = ++save_number_;
  }
  if (cleared) {
    saved_file_->marked = false;
    return;
  }
  // A failed save leaves the mark on: the next start offers to apply again.
  (void)SaveWorkingFileMarked(false);
}

bool WorkingStore::TakeMarkedWorkingFile() {
  if (!keeps_edits_in_file_)
    return false;
  ProfileFileRead read = ReadProfileFile(WorkingFile());
  if (read.check != ProfileFileCheck::kValid || !MarksEditsPending(read.bytes))
    return false;
  std::optional<StoreData> data = DecodeProfileFile(read.bytes);
  if (!data)
    return false;
  Replace([&](StoreData& working) { working = std::move(*data); });
  SetPendingFlag(true);
  return true;
}

StoreStatus WorkingStore::EnsureUserFolder() {
  if (!writes_file_)
    return {};
  return FromFileStatus(model::EnsureUserFolder(paths_).status);
}

}  // namespace kelvoran::model
