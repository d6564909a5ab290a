// SPDX-License-Identifier: GPL-3.0-or-later
// A lock for a file that is read, changed and replaced by a rename (the
// colour-set files, the settings files): an flock on "<file>.lock" beside it,
// which a rename does not replace. Held from the read to the rename, it
// keeps two programs changing different values of one file from writing
// back each other's stale copy.
#pragma once

#include <chrono>
#include <filesystem>

#include "text/atomic_file.h"
#include "text/unique_fd.h"

namespace kelvoran::text {

// Longer than any read-change-write of these small files takes.
inline constexpr std::chrono::milliseconds kFileLockWait{5000};

class [[nodiscard]] FileLock {
 public:
  // Waits at most `wait` for another holder. A failure only when it was
  // held that long; a lock file that cannot be made (no folder, a read-only
  // one) leaves the change unlocked, and its own write says what is wrong.
  static FileLock Acquire(const std::filesystem::path& file,
                          std::chrono::milliseconds wait = kFileLockWait);

  const FileStatus& Status() const { return status_; }
  bool Held() const { return fd_.Valid(); }

 private:
  UniqueFd fd_;  // closing it lets go
  FileStatus status_;
};

// "<file>.lock".
std::filesystem::path LockFileOf(const std::filesystem::path& file);

}  // namespace kelvoran::text
