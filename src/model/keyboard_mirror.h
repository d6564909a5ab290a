// SPDX-License-Identifier: GPL-3.0-or-later
// What the keyboard is known to hold, and the transfers that keep it known:
// the last store read from or written to it (its copy), its key matrices and
// macro area byte for byte with the lock file's write count they were true
// at, the reads (arrival, a profile file, the active profile) and WriteAll
// with its read-back (write_check.h).
//
// Ownership and threads: owned by ProfileStore beside the WorkingStore it
// reads from and writes into. The transfers (WriteAll, Apply, the reads,
// SetCurrentProfile, DiscardEdits) run on one thread at a time, the one that
// sends its front end's keyboard commands (the device worker, the CLI's main
// thread); only there are frames begun. The flags and ForgetKeyboardBytes may
// be called from any thread. Lock order: the store lock, then the mirror lock
// (mirror_mutex_), then a transfer frame, then the transport lock. Neither
// lock is held across a frame: the data to send is copied out first, what
// the keyboard took is recorded after the frame ended.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "device/command_protocol.h"
#include "device/keyboard_facts.h"
#include "model/key_matrix.h"
#include "model/keyboard_access.h"
#include "model/macros.h"
#include "model/store_merge.h"
#include "model/working_store.h"
#include "model/write_check.h"

namespace kelvoran::model {

// One framed read, change and write of the information block that makes
// `profile` (0..2) the keyboard's active profile: no other program's write
// comes between the read and the write. The keyboard's known profile
// follows: `profile` once written, unknown when the write failed, unchanged
// when the read failed. Nothing is sent for a profile out of range.
struct ActiveProfileSwitch {
  device::CommandResult read = device::CommandResult::kSuccess;  // or the frame's
  device::CommandResult write = device::CommandResult::kSuccess;
  bool ok() const {
    return read == device::CommandResult::kSuccess && write == device::CommandResult::kSuccess;
  }
};
ActiveProfileSwitch SwitchActiveProfile(KeyboardAccess& keyboard, int profile);

class KeyboardMirror {
 public:
  // Both must outlive the mirror.
  KeyboardMirror(KeyboardAccess& keyboard, WorkingStore& working);
  KeyboardMirror(const KeyboardMirror&) = delete;
  KeyboardMirror& operator=(const KeyboardMirror&) = delete;

  // ---- What is known; any thread ----

  void SetVerifiesWrites(bool verifies) { verifies_writes_.store(verifies); }
  bool VerifiesWrites() const { return verifies_writes_.load(); }
  // The store was read from this keyboard (or restored from a file on
  // purpose): only such a store may be written to it.
  bool KeyboardStateKnown() const { return keyboard_state_known_.load(); }
  void SetKeyboardStateKnown() { keyboard_state_known_.store(true); }
  // The keyboard was written around the store: the next write sends every
  // area again, and merges nothing.
  void ForgetKeyboardBytes();
  // A read-back that differed: shows "STORE_VERIFY_MATRIX_FAILED" or
  // "STORE_VERIFY_MACROS_FAILED", forgets the keyboard's bytes and returns
  // the failure to report.
  StoreStatus WriteNotKept(const WriteMismatch& mismatch);
  // A front end that can ask: where this program and another changed the
  // same key or macro, Apply asks which to keep (yours, theirs, or apply
  // nothing) before anything is sent. Without it ours is kept and that is
  // said once: a command's explicit change wins.
  void SetAsksOnConflict(bool asks) { asks_on_conflict_.store(asks); }
  void RequestAllProfiles() { all_profiles_request_.store(true); }
  bool AllProfilesRequested() const { return all_profiles_request_.load(); }
  size_t MacroCapacity() const { return keyboard_.MacroCapacity(); }
  // The keyboard reset its three profiles by itself: its copy follows.
  void ResetCopiedProfiles();
  // What the keyboard holds: the last store read from it or written to it
  // whole; nothing before the first read. Takes the mirror lock only.
  std::optional<StoreData> KeyboardCopy() const;
  // The keyboard's factory key matrix (built in until read).
  KeyMatrix DefaultMatrix() const { return keyboard_.DefaultMatrix(); }

  // ---- The active profile ----

  // From the cache, or read from the information block; -1 when unknown.
  int GetCurrentProfile();
  // Always asks the keyboard and keeps the answer; -1 when unreadable.
  int ReadCurrentProfile();
  // The cached profile only; -1 when unknown. Any thread.
  int KnownCurrentProfile() const;
  // SwitchActiveProfile; true when the keyboard took it.
  bool SetCurrentProfile(int profile);

  // ---- Transfers; the operations' thread ----

  // See ProfileStore::WriteAll.
  StoreStatus WriteAll(bool all_profiles);
  // See ProfileStore::Apply.
  StoreStatus Apply(bool all_profiles);
  // See ProfileStore::ReadDeviceToFile.
  StoreStatus ReadDeviceToFile(const std::filesystem::path& path);
  // See ProfileStore::ReloadFromDevice.
  StoreStatus ReloadFromDevice(bool keep_apply);
  // What FollowOtherWrites found.
  enum class OtherWrites {
    kNone,       // no other program wrote since the keyboard's copy was known
    kReloaded,   // one did: the store now shows what the keyboard holds
    kEditsKept,  // one did, and the store holds edits: said once; Apply merges
  };
  // A look at the lock file's write count, no frame taken and nothing sent:
  // another program wrote since the keyboard's copy was known, and that was
  // not said yet. Cheap; any thread.
  bool OtherWritesToFollow() const;
  // When OtherWritesToFollow: the store follows the keyboard, unless it
  // holds edits or is edited while the keyboard is read. The operations'
  // thread.
  OtherWrites FollowOtherWrites();
  // Drops the working store's edits for what the keyboard holds (its copy,
  // or a fresh read when there is none); Apply goes off and the working file
  // follows. A failed read changes nothing.
  StoreStatus DiscardEdits();

 private:
  struct Transfer;
  struct KeyboardBytes {
    MacroArea area;
    std::array<std::optional<KeyMatrix>, device::kProfileCount> matrices;
    // The lock file's write counter when these bytes were true; another
    // program's write changes it. Unknown: the bytes are not trusted.
    std::optional<uint64_t> write_count;
  };

  // Reads the three matrices and the macro area in one frame; `bytes`, when
  // given, gets them as read.
  StoreStatus ReadDeviceData(StoreData& data, KeyboardBytes* bytes = nullptr);
  StoreStatus PrepareTransfer(bool all_profiles, Transfer& transfer);
  // Sends and, when verifying, reads back in one frame; a read-back that
  // differs fills `mismatch`. When another program wrote since the
  // keyboard's copy was known, the keyboard is read again in the same frame
  // and the store merged with it (MergeTheirs); without a copy to merge
  // against, every area left out goes after all.
  StoreStatus SendTransfer(Transfer& transfer, std::optional<WriteMismatch>& mismatch);
  // Inside SendTransfer's frame: reads what the keyboard holds now, merges it
  // with the store sent and the copy it started from, and makes the
  // transfer send what the keyboard lacks of the merge.
  StoreStatus MergeTheirs(Transfer& transfer);
  // After a merged transfer: the store (unless edited meanwhile) and the
  // keyboard's copy become the merge; conflicts nobody was asked about are
  // said once.
  void TakeMerge(const Transfer& transfer);
  // The question about the records both programs changed; nullopt when the
  // user cancelled (nothing is sent then).
  std::optional<ConflictWinner> AskWhoKeepsConflicts(const Transfer& transfer);
  // Leaves out the areas the keyboard is known to hold already.
  void DropKnownAreas(Transfer& transfer);
  // The keyboard now holds what `transfer` sent.
  void TakeKnownAreas(const Transfer& transfer);

  KeyboardAccess& keyboard_;
  WorkingStore& working_;

  // Guards the three below. Written only by the operations' thread (and
  // ForgetKeyboardBytes, ResetCopiedProfiles from any thread); re-entrant.
  mutable std::recursive_mutex mirror_mutex_;
  // The store as the last WriteAll prepared it for sending.
  StoreData snapshot_;
  // The last store read from the keyboard or written to it whole, and the
  // write count it was true at (unknown: no merge is possible).
  std::optional<StoreData> keyboard_copy_;
  std::optional<uint64_t> copy_write_count_;
  // The keyboard's areas byte for byte, read at arrival or verified after a
  // write; nothing when unknown.
  std::optional<KeyboardBytes> keyboard_bytes_;

  std::atomic<bool> verifies_writes_{true};
  std::atomic<bool> keyboard_state_known_{false};
  // "STORE_RELOAD_FAILED" was shown and no reload has succeeded since.
  std::atomic<bool> reload_failure_told_{false};
  std::atomic<bool> all_profiles_request_{false};
  std::atomic<bool> asks_on_conflict_{false};
  // The count FollowOtherWrites last said "STORE_KEYBOARD_CHANGED" for;
  // guarded by mirror_mutex_.
  std::optional<uint64_t> told_write_count_;
};

}  // namespace kelvoran::model
