// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <thread>
#include <utility>

#include "device/hid_device.h"

namespace kelvoran::device {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// flock has no time-out of its own: a non-blocking try is repeated with a
// growing pause, short at first so that a lock released between two
// exchanges of another program is taken up quickly.
constexpr milliseconds kFirstRetryPause{1};
constexpr milliseconds kLongestRetryPause{10};

constexpr mode_t kPrivateDirectoryMode = 0700;
constexpr mode_t kLockFileMode = 0600;

// A directory of ours that only we may enter and write.
bool IsPrivateDirectory(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

std::filesystem::path RuntimeDirectory() {
  return DefaultLockDirectory(std::getenv("XDG_RUNTIME_DIR"));
}

enum class FileLockResult { kLocked, kBusy, kFailed };

FileLockResult TryLockFile(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      return FileLockResult::kLocked;
    }
    if (errno == EWOULDBLOCK) {
      return FileLockResult::kBusy;
    }
    if (errno != EINTR) {
      return FileLockResult::kFailed;
    }
  }
}

constexpr std::string_view kWriteCountPrefix = "writes ";
// The longest well-formed counter text: the prefix, 20 digits, a newline.
// Reads stop there, so a file grown by someone else costs nothing.
constexpr size_t kMaxWriteCountText = 28;

// A start value unlike any count seen before the file lost its counter, so a
// program that remembers an old count cannot take it for unchanged.
uint64_t FreshWriteCount() {
  std::random_device source;
  const uint64_t high = source();
  return ((high << 32) | source()) >> 1;  // leaves room to count on
}

}  // namespace

std::string FormatWriteCount(uint64_t count) {
  return std::string(kWriteCountPrefix) + std::to_string(count) + "\n";
}

std::optional<uint64_t> ParseWriteCount(std::string_view text) {
  if (!text.starts_with(kWriteCountPrefix) || !text.ends_with('\n'))
    return std::nullopt;
  const std::string_view digits =
      text.substr(kWriteCountPrefix.size(), text.size() - kWriteCountPrefix.size() - 1);
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  uint64_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size())
    return std::nullopt;
  return count;
}

namespace {

struct CountText {
  std::optional<uint64_t> count;
  size_t length = 0;  // of what was read, at most one byte past the longest
};

CountText ReadCountText(int fd) {
  std::array<char, kMaxWriteCountText + 1> buffer{};
  ssize_t read = -1;
  do {
    read = ::pread(fd, buffer.data(), buffer.size(), 0);
  } while (read < 0 && errno == EINTR);
  if (read <= 0)
    return {};
  const auto length = static_cast<size_t>(read);
  if (length > kMaxWriteCountText)
    return {std::nullopt, length};
  return {ParseWriteCount(std::string_view(buffer.data(), length)), length};
}

std::optional<uint64_t> ReadWriteCount(int fd) {
  return ReadCountText(fd).count;
}

bool WriteCountText(int fd, std::string_view text, bool truncate) {
  ssize_t written = -1;
  do {
    written = ::pwrite(fd, text.data(), text.size(), 0);
  } while (written < 0 && errno == EINTR);
  // A shorter text than before leaves a tail: cut it, or the count would
  // read as garbled (unknown) from now on.
  return written == static_cast<ssize_t>(text.size()) &&
         (!truncate || ::ftruncate(fd, static_cast<off_t>(text.size())) == 0);
}

}  // namespace

DeviceLock::DeviceLock(DeviceLock&& other) noexcept
    : state_(std::exchange(other.state_, State::kUnavailable)),
      fd_(std::exchange(other.fd_, -1)),
      owned_(std::move(other.owned_)),
      node_(std::move(other.node_)),
      count_(std::exchange(other.count_, std::nullopt)),
      count_text_length_(std::exchange(other.count_text_length_, 0)),
      count_in_file_(std::exchange(other.count_in_file_, true)),
      counted_(std::exchange(other.counted_, false)) {}

DeviceLock& DeviceLock::operator=(DeviceLock&& other) noexcept {
  if (this != &other) {
    Release();
    state_ = std::exchange(other.state_, State::kUnavailable);
    fd_ = std::exchange(other.fd_, -1);
    owned_ = std::move(other.owned_);
    node_ = std::move(other.node_);
    count_ = std::exchange(other.count_, std::nullopt);
    count_text_length_ = std::exchange(other.count_text_length_, 0);
    count_in_file_ = std::exchange(other.count_in_file_, true);
    counted_ = std::exchange(other.counted_, false);
  }
  return *this;
}

void DeviceLock::Release() {
  if (state_ == State::kHeld && fd_ >= 0) {
    // Best effort: a count that cannot be written reads as unknown or old
    // to our own next hold, which then takes the keyboard as changed.
    if (!count_in_file_ && count_) {
      (void)WriteCountText(fd_, FormatWriteCount(*count_), false);
    }
    // A kept file stays open for the next lock: only the flock goes.
    if (!owned_.Valid()) {
      ::flock(fd_, LOCK_UN);
    }
  }
  node_.Reset();
  owned_.Reset();
  fd_ = -1;
  state_ = State::kUnavailable;
  count_.reset();
  count_text_length_ = 0;
  count_in_file_ = true;
  counted_ = false;
}

std::optional<uint64_t> DeviceLock::WriteCount() {
  if (state_ != State::kHeld)
    return std::nullopt;
  if (!count_in_file_)
    return count_;  // ours, newer than the file
  const CountText read = ReadCountText(fd_);
  count_ = read.count;
  count_text_length_ = read.length;
  return count_;
}

std::optional<uint64_t> DeviceLock::BumpWriteCount() {
  if (state_ != State::kHeld)
    return std::nullopt;
  // Read once per hold: nobody else writes the file while we hold it.
  const std::optional<uint64_t> known = count_ ? count_ : WriteCount();
  const uint64_t count = known && *known < UINT64_MAX ? *known + 1 : FreshWriteCount();
  const std::string text = FormatWriteCount(count);
  if (counted_ && count_ && text.size() >= count_text_length_) {
    count_ = count;
    count_text_length_ = text.size();
    count_in_file_ = false;
    return count;
  }
  if (!WriteCountText(fd_, text, !count_ || text.size() < count_text_length_)) {
    count_.reset();
    count_text_length_ = 0;  // unknown: the next write cuts whatever is there
    return std::nullopt;
  }
  count_ = count;
  count_text_length_ = text.size();
  count_in_file_ = true;
  counted_ = true;
  return count;
}

std::string DeviceLockFileName(std::string_view device_path) {
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a offset basis
  for (char c : device_path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;  // FNV prime
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex(16, '0');
  for (size_t i = 0; i < hex.size(); ++i) {
    hex[hex.size() - 1 - i] = kDigits[(hash >> (4 * i)) & 0xF];
  }
  return "kelvoran-device-" + hex + ".lock";
}

DeviceLockFactory::DeviceLockFactory(std::filesystem::path directory, milliseconds wait)
    : directory_(std::move(directory)), wait_(std::max(wait, milliseconds::zero())) {}

std::filesystem::path DefaultLockDirectory(const char* runtime_dir,
                                           const std::filesystem::path& temp_root) {
  if (runtime_dir != nullptr && runtime_dir[0] == '/') {
    return runtime_dir;
  }
  return temp_root / ("kelvoran-" + std::to_string(::geteuid()));
}

text::UniqueFd OpenLockDirectory(const std::filesystem::path& directory) {
  // A missing directory is made private; an existing one must already be.
  // EEXIST covers a race with another process making it; the checks below
  // then decide, on the directory actually opened (no symlink followed).
  if (::mkdir(directory.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
    return {};
  }
  text::UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !IsPrivateDirectory(info)) {
    return {};
  }
  return fd;
}

text::UniqueFd DeviceLockFactory::OpenDirectory() const {
  return OpenLockDirectory(directory_.empty() ? RuntimeDirectory() : directory_);
}

std::filesystem::path DeviceLockFactory::LockFilePath(std::string_view device_path) const {
  const std::filesystem::path directory = directory_.empty() ? RuntimeDirectory() : directory_;
  return directory / DeviceLockFileName(device_path);
}

text::UniqueFd DeviceLockFactory::OpenLockFile(std::string_view device_path) const {
  text::UniqueFd directory = OpenDirectory();
  if (!directory.Valid()) {
    return {};
  }
  // O_NOFOLLOW: a symlink planted under the name is refused, not followed.
  const std::string name = DeviceLockFileName(device_path);
  text::UniqueFd fd(::openat(directory.Get(), name.c_str(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, kLockFileMode));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_uid != ::geteuid()) {
    return {};
  }
  return fd;
}

std::optional<uint64_t> DeviceLockFactory::PeekWriteCount(std::string_view device_path) const {
  if (device_path.empty())
    return std::nullopt;
  const text::UniqueFd file = OpenLockFile(device_path);
  return file.Valid() ? ReadWriteCount(file.Get()) : std::nullopt;
}

DeviceLock DeviceLockFactory::Acquire(std::string_view device_path, HidDevice* node) const {
  // The lock opens the file for itself and closes it when released.
  KeptLockFile file;
  DeviceLock lock = Acquire(device_path, node, file);
  if (lock.HoldsFile()) {
    lock.owned_ = std::move(file.fd_);
  }
  return lock;
}

void DeviceLockFactory::RefreshKept(std::string_view device_path, KeptLockFile& kept) const {
  struct stat info {};
  if (kept.fd_.Valid() && kept.device_path_ == device_path && ::fstat(kept.fd_.Get(), &info) == 0 &&
      info.st_nlink > 0) {
    return;
  }
  kept.fd_ = OpenLockFile(device_path);
  kept.device_path_ = device_path;
}

DeviceLock DeviceLockFactory::Acquire(std::string_view device_path, HidDevice* node,
                                      KeptLockFile& kept) const {
  if (device_path.empty()) {
    return {};
  }
  // Without a usable lock file the node lock alone still keeps others out.
  RefreshKept(device_path, kept);
  const steady_clock::time_point deadline = steady_clock::now() + wait_;
  milliseconds pause = kFirstRetryPause;
  for (;;) {
    // Both are only tried, never waited for, and a half-taken pair is let go
    // before the pause: two programs that take them in any order cannot
    // hold one each for ever.
    bool busy = false;
    if (kept.fd_.Valid()) {
      const FileLockResult locked = TryLockFile(kept.fd_.Get());
      busy = locked == FileLockResult::kBusy;
      if (locked == FileLockResult::kFailed) {
        kept.fd_.Reset();  // the file system offers no locks: the node may
      }
    }
    NodeLock node_lock;
    if (!busy && node != nullptr) {
      busy = node->TryLockNode(node_lock) == NodeLockResult::kBusy;
    }
    if (!busy) {
      if (!kept.fd_.Valid() && !node_lock.Held()) {
        return {};  // nothing to lock with: go on unlocked
      }
      return DeviceLock(DeviceLock::State::kHeld, kept.fd_.Get(), std::move(node_lock));
    }
    if (kept.fd_.Valid()) {
      ::flock(kept.fd_.Get(), LOCK_UN);  // does nothing when it was not ours
    }
    const steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) {
      return DeviceLock(DeviceLock::State::kBusy, {});
    }
    std::this_thread::sleep_for(std::min<steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestRetryPause);
  }
}

}  // namespace kelvoran::device
