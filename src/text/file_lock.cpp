// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>
#include <thread>

namespace kelvoran::text {
namespace {

constexpr std::chrono::milliseconds kRetryPause{5};

}  // namespace

std::filesystem::path LockFileOf(const std::filesystem::path& file) {
  std::filesystem::path lock = file;
  lock += ".lock";
  return lock;
}

FileLock FileLock::Acquire(const std::filesystem::path& file, std::chrono::milliseconds wait) {
  FileLock lock;
  // O_NOFOLLOW makes open fail when the lock path is a symbolic link. When open fails, the
  // returned lock is neither held nor failed, so the caller goes on without a lock.
  UniqueFd fd(::open(LockFileOf(file).c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd.Valid())
    return lock;
  // The deadline is fixed once before the loop, so EINTR retries and pauses do not extend it; a
  // zero wait still gets one attempt.
  const auto deadline = std::chrono::steady_clock::now() + wait;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      lock.fd_ = std::move(fd);
      return lock;
    }
    if (errno == EINTR)
      continue;
    // Any error other than contention returns an unheld lock with no failure status.
    if (errno != EWOULDBLOCK)
      return lock;
    if (std::chrono::steady_clock::now() >= deadline) {
      lock.status_ = FileStatus::Failure("another program kept " + file.string() +
                                         " busy; nothing was changed, try again");
      return lock;
    }
    // A non-blocking flock is polled because a blocking flock has no timeout.
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace kelvoran::text
