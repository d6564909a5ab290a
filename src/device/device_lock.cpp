#include "device/device_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <thread>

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

// A directory only its owner can enter and write, owned by us.
bool IsPrivateDirectory(const struct stat& info) {
  return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// Opens `path` as a directory without following a symlink in its last part,
// and keeps it only when it is ours and private.
text::UniqueFd OpenPrivateDirectory(const std::filesystem::path& path) {
  text::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat info {};
  if (!fd.Valid() || ::fstat(fd.Get(), &info) != 0 || !IsPrivateDirectory(info)) {
    return {};
  }
  return fd;
}

std::filesystem::path RuntimeDirectory() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/') {
    return runtime;
  }
  return std::filesystem::path("/tmp") / ("kelvoran-" + std::to_string(::geteuid()));
}

}  // namespace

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

text::UniqueFd DeviceLockFactory::OpenDirectory() const {
  const std::filesystem::path directory = directory_.empty() ? RuntimeDirectory() : directory_;
  // A missing directory is made private; an existing one must already be.
  // EEXIST covers a race with another process making it.
  if (::mkdir(directory.c_str(), kPrivateDirectoryMode) != 0 && errno != EEXIST) {
    return {};
  }
  return OpenPrivateDirectory(directory);
}

std::filesystem::path DeviceLockFactory::LockFilePath(std::string_view device_path) const {
  const std::filesystem::path directory = directory_.empty() ? RuntimeDirectory() : directory_;
  return directory / DeviceLockFileName(device_path);
}

DeviceLock DeviceLockFactory::Acquire(std::string_view device_path) const {
  if (device_path.empty()) {
    return {};
  }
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
  const steady_clock::time_point deadline = steady_clock::now() + wait_;
  milliseconds pause = kFirstRetryPause;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      return DeviceLock(DeviceLock::State::kHeld, std::move(fd));
    }
    if (errno == EINTR) {
      continue;
    }
    if (errno != EWOULDBLOCK) {
      return {};  // the file system offers no locks: go on unlocked
    }
    const steady_clock::time_point now = steady_clock::now();
    if (now >= deadline) {
      return DeviceLock(DeviceLock::State::kBusy, {});
    }
    std::this_thread::sleep_for(
        std::min<steady_clock::duration>(pause, deadline - now));
    pause = std::min(pause * 2, kLongestRetryPause);
  }
}

}  // namespace kelvoran::device
