// The profile store's memory and file side; the keyboard side is in
// store_sync.cpp.
#include "model/profile_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>
#include <utility>

#include "device/keyboard_facts.h"
#include "model/lighting_files.h"
#include "text/atomic_file.h"
#include "text/unique_fd.h"

namespace kelvoran::model {
namespace {

namespace fs = std::filesystem;

// Stands in for a missing observer or host.
StoreObserver& NoObserver() {
  static StoreObserver observer;
  return observer;
}

StoreHost& NoHost() {
  static StoreHost host;
  return host;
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

}  // namespace

StoreStatus StoreHost::RunApply(ProfileStore& store) {
  return store.Apply();
}

StoreStatus StoreStatus::Failure(std::string reason) {
  StoreStatus status;
  status.reason_ = reason.empty() ? std::string("unknown failure") : std::move(reason);
  return status;
}

ProfileStore::ProfileStore(KeyboardAccess& keyboard, text::AppPaths paths, text::Texts texts,
                           StorePrompt& prompt)
    : keyboard_(keyboard),
      paths_(std::move(paths)),
      texts_(std::move(texts)),
      prompt_(prompt),
      working_(EmptyStore()) {}

void ProfileStore::SetObserver(StoreObserver* observer) {
  observer_ = observer;
}

void ProfileStore::SetHost(StoreHost* host) {
  host_ = host;
}

StoreObserver& ProfileStore::Observer() const {
  return observer_ ? *observer_ : NoObserver();
}

StoreHost& ProfileStore::Host() const {
  return host_ ? *host_ : NoHost();
}

std::string ProfileStore::Text(std::string_view key) const {
  return texts_.Text(key);
}

void ProfileStore::NotifyKeyButtons() {
  auto lock = LockStore();
  Observer().KeyButtonsChanged();
}

std::unique_lock<std::recursive_mutex> ProfileStore::LockStore() const {
  return std::unique_lock(store_mutex_);
}

StoreData ProfileStore::Data() const {
  auto lock = LockStore();
  return working_;
}

void ProfileStore::Read(const std::function<void(const StoreData&)>& reader) const {
  auto lock = LockStore();
  reader(working_);
}

void ProfileStore::Edit(const std::function<void(StoreData&)>& editor) {
  {
    auto lock = LockStore();
    editor(working_);
  }
  MarkEdited();
}

void ProfileStore::MarkEdited() {
  {
    auto lock = LockStore();
    ++generation_;
    // A failed save still leaves the edits in memory with Apply on; the next
    // edit or Apply saves again.
    if (keeps_edits_in_file_)
      (void)SaveWorkingFileMarked(true);
  }
  apply_pending_.store(true);
  Observer().ApplyEnabledChanged(true);
}

void ProfileStore::TransferTaken(uint64_t generation) {
  {
    auto lock = LockStore();
    if (generation != generation_)
      return;
    ClearWorkingFileMark();
  }
  apply_pending_.store(false);
  Observer().ApplyEnabledChanged(false);
}

KeyAssignment ProfileStore::Assignment(int profile, size_t record) const {
  if (profile < 0 || profile >= kStoreProfileCount || record >= kRecordsPerProfile)
    return {};
  auto lock = LockStore();
  return working_.profiles[static_cast<size_t>(profile)][record];
}

MacroList ProfileStore::Macros() const {
  auto lock = LockStore();
  return working_.macros;
}

size_t ProfileStore::MacroCapacity() const {
  return keyboard_.MacroCapacity();
}

void ProfileStore::SetApplyPending(bool pending) {
  if (pending) {
    MarkEdited();
    return;
  }
  apply_pending_.store(false);
  Observer().ApplyEnabledChanged(false);
}

fs::path ProfileStore::WorkingFile() const {
  // Without a per-user folder there is no working file, rather than one in
  // whatever the current folder happens to be.
  if (paths_.user_folder.empty())
    return {};
  return paths_.user_folder / kWorkingFileName;
}

void ProfileStore::CreateEmptyStore() {
  auto lock = LockStore();
  working_ = EmptyStore();
}

void ProfileStore::ShowFormatError(const ProfileFileRead& read, const fs::path& path) {
  if (read.format == ProfileFormat::kBadHeader || read.format == ProfileFormat::kTruncated)
    prompt_.Inform(
        texts_.FormatText("PROFILE_FORMAT_ERROR", path.string(), texts_.CurrentLanguageSlot()));
}

ProfileFileCheck ProfileStore::ValidateProfileFile(const fs::path& path) {
  ProfileFileRead read = ReadProfileFile(path);
  ShowFormatError(read, path);
  return read.check;
}

StoreStatus ProfileStore::LoadStoreFromFile(const fs::path& path) {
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

StoreStatus ProfileStore::SaveStoreToFile(const fs::path& path) {
  return FromFileStatus(text::WriteFileAtomically(path, EncodeStore()));
}

std::string ProfileStore::EncodeStore() {
  auto lock = LockStore();
  return EncodeProfileFile(working_);
}

StoreStatus ProfileStore::SaveWorkingFile() {
  return SaveWorkingFileMarked(ApplyPending());
}

StoreStatus ProfileStore::SaveWorkingFileMarked(bool edits_pending) {
  auto lock = LockStore();
  const fs::path file = WorkingFile();
  std::error_code error;
  if (file.empty() || !fs::exists(file, error)) {
    if (error)
      return StoreStatus::Failure("cannot look at " + file.string() + ": " + error.message());
    return {};
  }
  return WriteWorkingFile(edits_pending && keeps_edits_in_file_);
}

StoreStatus ProfileStore::WriteWorkingFile(bool marked) {
  auto lock = LockStore();
  const fs::path file = WorkingFile();
  saved_file_.reset();
  if (text::FileStatus written =
          text::WriteFileAtomically(file, EncodeProfileFile(working_, marked));
      !written) {
    return FromFileStatus(written);
  }
  struct stat info {};
  if (::stat(file.c_str(), &info) == 0) {
    saved_file_ =
        SavedFile{generation_, marked, static_cast<uint64_t>(info.st_dev),
                  static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_size)};
  }
  return {};
}

bool ProfileStore::WorkingFileHolds(bool marked) const {
  auto lock = LockStore();
  if (!saved_file_ || saved_file_->generation != generation_ || saved_file_->marked != marked)
    return false;
  struct stat info {};
  return ::stat(WorkingFile().c_str(), &info) == 0 && IsSavedFile(info, *saved_file_);
}

void ProfileStore::ClearWorkingFileMark() {
  auto lock = LockStore();
  if (WorkingFileHolds(false))
    return;
  if (WorkingFileHolds(true) && ClearMarkInPlace(WorkingFile(), *saved_file_)) {
    saved_file_->marked = false;
    // The store's own header follows, as an unmarked save would leave it.
    working_.file_header[kEditMarkOffset] = 0;
    working_.file_header[kFileHeaderSize - 1] = FileHeaderChecksum(working_.file_header);
    return;
  }
  // A failed save leaves the mark on: the next start offers to apply again.
  (void)SaveWorkingFileMarked(false);
}

bool ProfileStore::TakeMarkedWorkingFile() {
  if (!keeps_edits_in_file_)
    return false;
  ProfileFileRead read = ReadProfileFile(WorkingFile());
  if (read.check != ProfileFileCheck::kValid || !MarksEditsPending(read.bytes))
    return false;
  std::optional<StoreData> data = DecodeProfileFile(read.bytes);
  if (!data)
    return false;
  {
    auto lock = LockStore();
    working_ = std::move(*data);
    ++generation_;
    NotifyKeyButtons();
  }
  // The file was read from the keyboard before it was edited.
  keyboard_state_known_.store(true);
  apply_pending_.store(true);
  Observer().ApplyEnabledChanged(true);
  return true;
}

StoreStatus ProfileStore::EnsureUserFolder() {
  return FromFileStatus(model::EnsureUserFolder(paths_).status);
}

StoreStatus ProfileStore::Backup(const fs::path& path) {
  return SaveStoreToFile(path);
}

StoreStatus ProfileStore::Restore(const fs::path& path) {
  ProfileFileRead read = ReadProfileFile(path);
  ShowFormatError(read, path);
  std::optional<StoreData> data;
  if (read.check == ProfileFileCheck::kValid)
    data = DecodeProfileFile(read.bytes);
  if (!data) {
    prompt_.Inform(Text("MAIN_PROMPT_INPORT"));
    return StoreStatus::Failure(read.reason.empty() ? "cannot restore " + path.string()
                                                    : read.reason);
  }

  StoreStatus saved;
  {
    auto lock = LockStore();
    working_ = std::move(*data);
    // Chosen on purpose: this store may be written to the keyboard.
    keyboard_state_known_.store(true);
    ++generation_;
    saved = SaveWorkingFileMarked(true);
    NotifyKeyButtons();
  }
  apply_pending_.store(true);
  Observer().ApplyEnabledChanged(true);
  // The store now differs from the keyboard until the keyboard takes it.
  // Whoever restores a backup wants every area sent, whatever is known.
  ForgetKeyboardBytes();
  StoreStatus written = WriteAll(true);
  return saved ? written : saved;
}

void ProfileStore::ResetKeyboardProfileAssignments() {
  {
    auto lock = LockStore();
    for (int profile = 0; profile < device::kProfileCount; ++profile)
      model::ResetProfileAssignments(working_.profiles[static_cast<size_t>(profile)]);
    NotifyKeyButtons();
  }
  MarkEdited();
}

void ProfileStore::FollowKeyboardProfileReset() {
  const bool had_edits = ApplyPending();
  {
    auto lock = LockStore();
    for (int profile = 0; profile < device::kProfileCount; ++profile) {
      const auto index = static_cast<size_t>(profile);
      if (keyboard_copy_)
        model::ResetProfileAssignments(keyboard_copy_->profiles[index]);
      if (!had_edits)
        model::ResetProfileAssignments(working_.profiles[index]);
    }
    NotifyKeyButtons();
  }
  if (had_edits) {
    RequestAllProfiles();
    MarkEdited();
    return;
  }
  // The store and the keyboard agree again: nothing to apply.
  auto lock = LockStore();
  ++generation_;
  (void)SaveWorkingFileMarked(false);
}

bool ProfileStore::ResetProfileAssignments(int profile) {
  if (profile < 0 || profile >= kStoreProfileCount)
    return false;
  {
    auto lock = LockStore();
    model::ResetProfileAssignments(working_.profiles[static_cast<size_t>(profile)]);
    NotifyKeyButtons();
  }
  MarkEdited();
  return true;
}

}  // namespace kelvoran::model
