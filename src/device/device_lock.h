// The per-device lock shared by every process of this program (the tray
// application and kelvoranctl): an flock(2) on a small lock file named after
// the device path. hidraw gives every open file a copy of every input report
// and lets every opener write, so without it one process's framed transfer
// could interleave with another's, and each would read the other's answers.
//
// The lock file lives in the user's own runtime directory ($XDG_RUNTIME_DIR,
// which is 0700 and per user), or in /tmp/kelvoran-<uid> (created 0700 and
// checked to be ours and not a symlink) when that is not set. Tests inject a
// directory of their own. flock locks belong to the open file description, so
// two DeviceLockFactory users in one process exclude each other exactly like
// two processes do: tests stand in two "processes" with two protocols.
//
// The lock file also carries a write counter: "writes <decimal>\n", bumped
// under the lock by every process that changes the keyboard's key matrices or
// macros. A program that remembers the count it last saw learns that another
// program wrote in between. An empty, short or garbled file (as an older
// version leaves it) reads as unknown.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "text/unique_fd.h"

namespace kelvoran::device {

// How long a transfer waits for another program to let go of the keyboard
// before it fails with CommandResult::kDeviceBusy. A full write-all of the
// store takes about 40 reports, well under a second on a live keyboard; a
// silent one can hold a frame for 4 × 1.3 s per report, which this bound
// deliberately does not wait out.
inline constexpr std::chrono::milliseconds kDeviceLockWait{5000};

// One held (or not held) device lock; releasing is closing the lock file.
class DeviceLock {
 public:
  enum class State {
    kHeld,
    kBusy,         // another holder kept it for the whole wait
    kUnavailable,  // no lock file could be opened: transfers go on unlocked
  };

  DeviceLock() = default;
  DeviceLock(State state, text::UniqueFd fd) : state_(state), fd_(std::move(fd)) {}

  State GetState() const { return state_; }
  bool Busy() const { return state_ == State::kBusy; }
  // The write counter in the lock file; nullopt when not held or unknown.
  std::optional<uint64_t> WriteCount() const;
  // Counts one more write (a fresh start value when the count was unknown)
  // and returns the new count; nullopt when not held or it cannot be
  // written.
  std::optional<uint64_t> BumpWriteCount();
  // Unlocks (closing the file drops the flock) and forgets the state.
  void Release() {
    fd_.Reset();
    state_ = State::kUnavailable;
  }

 private:
  State state_ = State::kUnavailable;
  text::UniqueFd fd_;
};

// Makes the lock files. Copyable and cheap; thread-safe (it keeps no state
// beyond its settings).
class DeviceLockFactory {
 public:
  // An empty `directory` is the user's runtime directory (above); a given one
  // is created (0700) when missing and used as it is.
  explicit DeviceLockFactory(std::filesystem::path directory = {},
                             std::chrono::milliseconds wait = kDeviceLockWait);

  // Waits at most the factory's wait for the lock of `device_path`. Never
  // kHeld for an empty path (nothing is open; nothing can be sent).
  DeviceLock Acquire(std::string_view device_path) const;

  // "kelvoran-device-<16 hex digits of a hash of the path>.lock" in the
  // directory in use; empty when no safe directory is available.
  std::filesystem::path LockFilePath(std::string_view device_path) const;
  std::chrono::milliseconds Wait() const { return wait_; }

 private:
  // An open descriptor of the lock directory, or an invalid one.
  text::UniqueFd OpenDirectory() const;

  std::filesystem::path directory_;
  std::chrono::milliseconds wait_;
};

// The file name part of LockFilePath (FNV-1a, 64 bits, of the path).
std::string DeviceLockFileName(std::string_view device_path);

// The write counter's text in the lock file, and its reading; nullopt for
// anything but exactly that text.
std::string FormatWriteCount(uint64_t count);
std::optional<uint64_t> ParseWriteCount(std::string_view text);

}  // namespace kelvoran::device
