// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store as one run of the tool uses it: the keyboard's facts read
// as the application reads them on arrival, the store loaded from the
// keyboard, and changes saved to the working profile file and written back
// in one framed transfer. Messages the store would show in a box are kept:
// a failure's becomes its one line, a success's are printed as warnings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "model/key_table.h"
#include "model/keyboard_access.h"
#include "model/keyboard_operations.h"
#include "model/profile_store.h"

namespace kelvoran::cli {

// What a command does with the store. Neither kind writes the working file
// while it runs: a command that only reads leaves it alone, one that writes
// updates it once the keyboard has taken the change (UpdateWorkingFile).
// A writing session holds one transfer frame from before its first read to
// after its last write, so no other program's write comes between what it
// read and what it writes back.
enum class StoreAccess { kReads, kWrites };

// The one line a writing command is refused with while the working file holds
// the tray program's unapplied edits.
inline constexpr std::string_view kTrayEditsRefusal =
    "the working profile file holds edits the tray has not applied yet; apply them in the "
    "window (Apply) or discard them there first";

class StoreSession {
 public:
  // Connects and reads the factory key matrix and the macro capacity; a
  // Failure when the keyboard is absent or does not answer. kWrites refuses
  // (kTrayEditsRefusal) before connecting while the working file is marked,
  // and fails when another program keeps the keyboard past kDeviceLockWait.
  StoreSession(Context& ctx, StoreAccess access);
  ~StoreSession();
  StoreSession(const StoreSession&) = delete;
  StoreSession& operator=(const StoreSession&) = delete;

  model::ProfileStore& Store() { return *store_; }
  model::KeyboardOperations& Operations() { return *operations_; }
  model::DirectKeyboard& Keyboard() { return keyboard_; }
  const model::TextLookup& Lookup() const { return lookup_; }

  // The store becomes what the keyboard holds (the working profile file its
  // copy). A Failure, with the store left empty, when it cannot be read.
  void Load();
  // The keyboard's active profile 0..2.
  int ActiveProfile();
  // Apply: saves the working file and writes the macros and the key matrix
  // of the active profile, or of all three. Macros that do not fit the
  // keyboard are refused before anything is saved or sent.
  void SaveAndWrite(bool all_profiles);

  // After a writing command succeeded: the working file becomes the store
  // the keyboard now holds. A file that cannot be written is the disk's
  // trouble, not the command's: a warning naming the file and the reason.
  void UpdateWorkingFile();

  // Messages of successful steps, for stderr.
  std::vector<std::string> TakeMessages();
  // A Failure made of the last message the store gave, or of `reason`.
  [[noreturn]] void Fail(const std::string& reason);

 private:
  class Prompt;

  Context& ctx_;
  model::DirectKeyboard keyboard_;
  std::unique_ptr<Prompt> prompt_;
  std::unique_ptr<model::ProfileStore> store_;
  std::unique_ptr<model::KeyboardOperations> operations_;
  model::TextLookup lookup_;
  // Held for the whole of a writing session. The tool has one thread, so the
  // store's own locks taken inside it wait for nothing.
  device::TransferFrame frame_;
};

}  // namespace kelvoran::cli
