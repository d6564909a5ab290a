// SPDX-License-Identifier: GPL-3.0-or-later
// The per-device lock shared by every process of this program (the tray
// application and kelvoranctl). hidraw gives every open file a copy of every
// input report and lets every opener write, so without it one process's
// framed transfer could interleave with another's, and each would read the
// other's answers.
//
// It is two flock(2) locks taken together. One is on the opened node itself
// (HidConnection::TryLockNode): every opener shares the node's inode, so it
// holds across users (the tray and `sudo kelvoranctl`) whatever folder each
// would use. The other is on a small lock file named after the device path,
// which also carries the write counter below. The lock file lives in the
// user's own runtime directory ($XDG_RUNTIME_DIR), or in /tmp/kelvoran-<uid>
// when that is not set; either is used only when it is ours and private
// (0700), and the fallback is created so when missing. Tests
// inject a directory of their own. flock locks belong to the open file
// description, so two users in one process exclude each other exactly like
// two processes do: tests stand in two "processes" with two protocols.
//
// The lock file's write counter: "writes <decimal>\n", bumped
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

#include "device/hid_backend.h"
#include "text/unique_fd.h"

namespace kelvoran::device {

class HidDevice;

// How long a transfer waits for another program to let go of the keyboard
// before it fails with CommandResult::kDeviceBusy. A full write-all of the
// store takes about 40 reports, well under a second on a live keyboard; a
// silent one can hold a frame for 4 × 1.3 s per report, which this bound
// deliberately does not wait out.
inline constexpr std::chrono::milliseconds kDeviceLockWait{5000};

// One held (or not held) device lock; releasing (or destroying it) lets go
// of the node and unlocks the lock file, closing the file when the lock
// owns it (a KeptLockFile stays open).
class DeviceLock {
 public:
  enum class State {
    kHeld,         // the node, the lock file or both
    kBusy,         // another holder kept it for the whole wait
    kUnavailable,  // neither could be locked: transfers go on unlocked
  };

  DeviceLock() = default;
  DeviceLock(State state, text::UniqueFd fd, NodeLock node = {})
      : state_(state), fd_(fd.Get()), owned_(std::move(fd)), node_(std::move(node)) {}
  // Holds the lock on `borrowed_fd`, a file its owner keeps open.
  DeviceLock(State state, int borrowed_fd, NodeLock node)
      : state_(state), fd_(borrowed_fd), node_(std::move(node)) {}
  DeviceLock(DeviceLock&& other) noexcept;
  DeviceLock& operator=(DeviceLock&& other) noexcept;
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
  ~DeviceLock() { Release(); }

  State GetState() const { return state_; }
  bool Busy() const { return state_ == State::kBusy; }
  bool HoldsNode() const { return node_.Held(); }
  bool HoldsFile() const { return state_ == State::kHeld && fd_ >= 0; }
  // The write counter in the lock file; nullopt when not held, unknown or
  // there is no lock file.
  std::optional<uint64_t> WriteCount();
  // Counts one more write (a fresh start value when the count was unknown)
  // and returns the new count; nullopt when not held or it cannot be
  // written. The first count of a hold is in the file at once: a holder
  // that dies after it still leaves the others a changed count. Later ones
  // reach the file when the lock is let go; nobody else reads it before.
  std::optional<uint64_t> BumpWriteCount();
  // Unlocks and forgets the state; safe to call twice.
  void Release();

 private:
  friend class DeviceLockFactory;

  State state_ = State::kUnavailable;
  int fd_ = -1;           // the lock file, locked while kHeld; -1: none
  text::UniqueFd owned_;  // fd_ when this lock opened it itself
  NodeLock node_;
  // The count as this hold last read or wrote it, and that text's length.
  std::optional<uint64_t> count_;
  size_t count_text_length_ = 0;
  bool count_in_file_ = true;  // false: count_ still has to be written
  bool counted_ = false;       // this hold has written a count to the file
};

// A device's lock file opened once and kept for as long as its owner (a
// CommandProtocol, for the link's life), so that taking the lock costs a
// flock and not a folder check, an open and a close. Not thread-safe: its
// owner uses it under its own frame lock.
class KeptLockFile {
 private:
  friend class DeviceLockFactory;
  std::string device_path_;
  text::UniqueFd fd_;
};

// Makes the lock files. Copyable and cheap; thread-safe (it keeps no state
// beyond its settings).
class DeviceLockFactory {
 public:
  // An empty `directory` is the user's runtime directory (above); a given one
  // is created (0700) when missing and, like the default, used only when it
  // is ours and private.
  explicit DeviceLockFactory(std::filesystem::path directory = {},
                             std::chrono::milliseconds wait = kDeviceLockWait);

  // Waits at most the factory's wait for the lock of `device_path`, and for
  // the node lock of `node` (the opened `device_path`) when given. Never
  // kHeld for an empty path (nothing is open; nothing can be sent).
  DeviceLock Acquire(std::string_view device_path, HidDevice* node = nullptr) const;
  // The same with the lock file kept open in `kept`: opened at the first
  // call, and again when the path changes, when an earlier open failed, or
  // when the file was removed (a file no longer in the folder would exclude
  // nobody and count writes nobody sees). The lock returned borrows it.
  DeviceLock Acquire(std::string_view device_path, HidDevice* node, KeptLockFile& kept) const;

  // The write counter read without taking the lock: a cheap look whether
  // another program wrote, to be confirmed inside a frame (a count read
  // while it is rewritten may be wrong). nullopt when unknown.
  std::optional<uint64_t> PeekWriteCount(std::string_view device_path) const;

  // "kelvoran-device-<16 hex digits of a hash of the path>.lock" in the
  // directory in use; empty when no safe directory is available.
  std::filesystem::path LockFilePath(std::string_view device_path) const;
  std::chrono::milliseconds Wait() const { return wait_; }

 private:
  // An open descriptor of the lock directory, or an invalid one.
  text::UniqueFd OpenDirectory() const;
  // The device's lock file, opened (not locked); invalid when unsafe.
  text::UniqueFd OpenLockFile(std::string_view device_path) const;
  // Opens `kept` anew unless it is open for `device_path` and still there.
  void RefreshKept(std::string_view device_path, KeptLockFile& kept) const;

  std::filesystem::path directory_;
  std::chrono::milliseconds wait_;
};

// The lock folder when none is given: `runtime_dir` ($XDG_RUNTIME_DIR) when
// it is an absolute path, else "kelvoran-<uid>" under `temp_root`.
std::filesystem::path DefaultLockDirectory(const char* runtime_dir,
                                           const std::filesystem::path& temp_root = "/tmp");

// Opens `directory` for lock files, creating it 0700 when missing. Invalid
// unless it is a directory (not a symlink) owned by our user that neither
// group nor others may enter: anyone else could swap or hold our lock files.
text::UniqueFd OpenLockDirectory(const std::filesystem::path& directory);

// The file name part of LockFilePath (FNV-1a, 64 bits, of the path).
std::string DeviceLockFileName(std::string_view device_path);

// The write counter's text in the lock file, and its reading; nullopt for
// anything but exactly that text.
std::string FormatWriteCount(uint64_t count);
std::optional<uint64_t> ParseWriteCount(std::string_view text);

}  // namespace kelvoran::device
