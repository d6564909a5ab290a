// SPDX-License-Identifier: GPL-3.0-or-later
// The state file as the one memory of a simulated keyboard that every program
// naming it shares, as programs share one real keyboard. The file is locked
// (flock on "<file>.lock" beside it: the file itself is replaced by every
// save) from the moment its memory is read until it is written back, and read
// again whenever another program changed it since. That lock is also the
// simulated node's own lock (HidConnection::TryLockNode): a connection that
// holds it keeps its memory current for a whole transfer frame; anything
// done outside a held lock (an unframed request, a key combination, a dump)
// takes it for that one access.
//
// Saving is atomic (temporary file, fsync, rename) and happens only when the
// memory differs from what was last read or written. Whether the file changed
// is told by its identity (device, inode, size, modification and change
// times), so a frame over an unchanged file reads nothing.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "device/hid_backend.h"
#include "sim/keyboard_memory.h"
#include "sim/simulated_keyboard.h"
#include "text/unique_fd.h"

namespace kelvoran::sim {

// How long an access outside a held lock waits for another program's frame.
inline constexpr std::chrono::milliseconds kSharedStateWait{5000};

// Thread-safe. Lock order: its own mutex, then the backend's (a key
// combination notifies under it), then the keyboard's memory lock.
class SharedStateFile {
 public:
  SharedStateFile(std::filesystem::path path, std::shared_ptr<SimulatedKeyboard> keyboard);

  const std::filesystem::path& Path() const { return path_; }
  // "<state file>.lock".
  std::filesystem::path LockPath() const;

  // Reads the file into the keyboard when it exists (nothing is written). A
  // file that is there but unusable is an error, and is not written over
  // until it can be read again.
  StateFileResult Load();

  // The node lock of one connection: `fd` is that connection's own open
  // file of the lock (opened here when invalid), so two connections exclude
  // each other like two programs. Never waits.
  device::NodeLockResult TryLock(text::UniqueFd& fd);
  // Writes back what changed, then lets go.
  void Unlock(text::UniqueFd& fd);

  // Runs `action` on a current memory and writes back what it changed.
  // Waits at most `wait` for another program's frame. Runs at once when a
  // connection of this process holds the lock (its frame saves the change).
  StateFileResult Access(const std::function<void()>& action,
                         std::chrono::milliseconds wait = kSharedStateWait);

  // Makes sure the file holds the memory (written when missing or changed)
  // and returns the first error met since the last call, if any.
  StateFileResult Flush();

 private:
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const Identity& other) const;
  };

  std::optional<Identity> CurrentIdentity() const;
  // Under the file lock and mutex_: read the file when it is not the one last
  // seen; write the memory when it is not what was last read or written.
  void SyncIn();
  void SyncOut();
  void Remember(const std::string& error);
  // `result`, or the first error remembered when it is a success; forgets it.
  StateFileResult TakeError(StateFileResult result);

  const std::filesystem::path path_;
  const std::shared_ptr<SimulatedKeyboard> keyboard_;
  std::mutex mutex_;
  bool held_ = false;  // a connection of this process holds the file lock
  std::optional<Identity> seen_;
  std::optional<KeyboardMemory> synced_;
  // The file could not be read: it stays as it is, the memory goes on alone.
  bool frozen_ = false;
  std::string error_;  // the first since the last Flush
};

}  // namespace kelvoran::sim
