// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/shared_state_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "text/atomic_file.h"

namespace kelvoran::sim {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// The lock file is created, when missing, readable and writable by its owner only; nothing is ever
// read from or written to it, it is only flocked.
constexpr mode_t kLockFileMode = 0600;
// Pauses between lock attempts double from 1 ms and stop growing at 10 ms (1, 2, 4, 8, 10, 10
// ms…), and each is cut short by the caller's deadline.
constexpr milliseconds kFirstRetryPause{1};
constexpr milliseconds kLongestRetryPause{10};

// Compared to the nanosecond, so two saves within the same second still differ.
bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

// All five fields must match. A save renames a new file over the path, so even an equal size and
// equal times come with another inode.
bool SharedStateFile::Identity::operator==(const Identity& other) const {
  return device == other.device && inode == other.inode && size == other.size &&
         SameTime(modified, other.modified) && SameTime(changed, other.changed);
}

SharedStateFile::SharedStateFile(std::filesystem::path path,
                                 std::shared_ptr<SimulatedKeyboard> keyboard)
    : path_(std::move(path)), keyboard_(std::move(keyboard)) {}

// For example, "state.bin" gives "state.bin.lock". Appending with += keeps the extension rather
// than replacing it.
std::filesystem::path SharedStateFile::LockPath() const {
  std::filesystem::path lock = path_;
  lock += ".lock";
  return lock;
}

// Any stat failure gives nullopt, which every caller here treats as "no file".
std::optional<SharedStateFile::Identity> SharedStateFile::CurrentIdentity() const {
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    return std::nullopt;
  }
  return Identity{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

// Only the first error is kept until TakeError or Access's kUnsupported branch clears it, so a
// later failure cannot hide the first cause.
void SharedStateFile::Remember(const std::string& error) {
  if (error_.empty()) {
    error_ = error;
  }
}

void SharedStateFile::SyncIn() {
  const std::optional<Identity> now = CurrentIdentity();
  // A missing file leaves seen_ unset, so the first file to appear is read at the next lock.
  if (!now || (seen_ && *seen_ == *now)) {
    return;  // unchanged, or no file yet: the memory stands
  }
  const text::FileBytes file = text::ReadFileBytes(path_, MaxStateFileSize());
  KeyboardMemory loaded;
  std::string error = file.status.message();
  if (error.empty() &&
      !DecodeState(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.bytes.data()),
                                            file.bytes.size()),
                   loaded, error)) {
    // Only decode errors get the path prefix; a read error's message is used as it is.
    error = path_.string() + ": " + error;
  }
  if (!error.empty()) {
    // Keep the user's file as it is rather than replace it; told once.
    if (!frozen_) {
      Remember(error);
    }
    // seen_ is not updated here, so every later lock reads the file again. Once it decodes,
    // frozen_ is cleared and the file's memory replaces the keyboard's.
    frozen_ = true;
    return;
  }
  keyboard_->ReplaceMemory(loaded);
  // synced_ equals what the keyboard now holds, so an Unlock straight after writes nothing.
  synced_ = std::move(loaded);
  seen_ = now;
  frozen_ = false;
}

void SharedStateFile::SyncOut() {
  if (frozen_) {
    return;
  }
  KeyboardMemory memory = keyboard_->Memory();
  if (synced_ && *synced_ == memory) {
    return;
  }
  const std::vector<uint8_t> image = EncodeState(memory);
  const text::FileStatus written = text::WriteFileAtomically(
      path_, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  if (!written) {
    Remember(written.message());
    return;
  }
  // The identity of our own save is recorded so the next SyncIn does not read it back. If stat
  // fails, seen_ becomes nullopt and the file is read again.
  seen_ = CurrentIdentity();
  synced_ = std::move(memory);
}

device::NodeLockResult SharedStateFile::TryLock(text::UniqueFd& fd) {
  std::lock_guard lock(mutex_);
  if (!fd.Valid()) {
    fd.Reset(::open(LockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kLockFileMode));
    if (!fd.Valid()) {
      Remember("cannot open " + LockPath().string() + ": " + std::strerror(errno));
      return device::NodeLockResult::kUnsupported;
    }
  }
  for (;;) {
    // flock locks belong to the open file, so a second descriptor of this process also gets
    // EWOULDBLOCK. Only EINTR is retried.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      break;
    }
    if (errno == EWOULDBLOCK) {
      return device::NodeLockResult::kBusy;
    }
    if (errno != EINTR) {
      Remember("cannot lock " + LockPath().string() + ": " + std::strerror(errno));
      return device::NodeLockResult::kUnsupported;
    }
  }
  held_ = true;
  SyncIn();
  return device::NodeLockResult::kLocked;
}

void SharedStateFile::Unlock(text::UniqueFd& fd) {
  std::lock_guard lock(mutex_);
  // The save happens before the flock is dropped, so the next program to lock reads this memory.
  SyncOut();
  held_ = false;
  ::flock(fd.Get(), LOCK_UN);
}

StateFileResult SharedStateFile::Access(const std::function<void()>& action,
                                        std::chrono::milliseconds wait) {
  const steady_clock::time_point deadline = steady_clock::now() + wait;
  milliseconds pause = kFirstRetryPause;
  text::UniqueFd fd;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // Another connection of this process holds the file lock, so the action runs at once and
      // that connection's Unlock saves the change.
      if (held_) {
        action();
        return StateFileResult{true, {}};
      }
    }
    switch (TryLock(fd)) {
      case device::NodeLockResult::kLocked: {
        // Written back and let go even when the action throws.
        struct Release {
          SharedStateFile& self;
          text::UniqueFd& fd;
          ~Release() { self.Unlock(fd); }
        } release{*this, fd};
        std::lock_guard lock(mutex_);
        action();
        return StateFileResult{true, {}};
      }
      case device::NodeLockResult::kUnsupported: {
        // The reason TryLock met (a missing folder, say) is the useful part.
        std::lock_guard lock(mutex_);
        std::string reason = error_.empty() ? "cannot lock " + LockPath().string() : error_;
        // Cleared so TakeError does not report the same reason again on the next success.
        error_.clear();
        return StateFileResult{false, "cannot lock the simulated keyboard's state file: " + reason};
      }
      case device::NodeLockResult::kBusy:
        break;
    }
    const steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) {
      return StateFileResult{false, "the simulated keyboard's state file " + path_.string() +
                                        " stayed locked by another program"};
    }
    std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
    // Pause doubles after each busy attempt, capped at kLongestRetryPause.
    pause = std::min(pause * 2, kLongestRetryPause);
  }
}

StateFileResult SharedStateFile::TakeError(StateFileResult result) {
  std::lock_guard lock(mutex_);
  // Failures keep their own message; only a success is turned into the remembered error.
  if (result && !error_.empty()) {
    result = StateFileResult{false, error_};
  }
  error_.clear();
  return result;
}

StateFileResult SharedStateFile::Load() {
  // What is there now is the starting point: nothing to write back yet.
  return TakeError(Access([this] {
    // synced_ is still empty only when SyncIn read no file, so the keyboard's memory counts as
    // already saved.
    if (!synced_) {
      synced_ = keyboard_->Memory();
    }
  }));
}

StateFileResult SharedStateFile::Flush() {
  return TakeError(Access([this] {
    // When no file exists, clearing synced_ makes the Unlock inside Access write one even though
    // nothing changed.
    if (!CurrentIdentity()) {
      synced_.reset();  // written whatever it holds
    }
  }));
}

}  // namespace kelvoran::sim
