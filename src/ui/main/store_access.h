// What the main window needs of the profile store.
// The window calls the quick functions on its own thread and the ones that
// talk to the keyboard on its device worker (device_tasks.h); the store's
// own lock keeps the data consistent between the two.
#pragma once

#include <filesystem>
#include <vector>

#include "model/key_matrix.h"
#include "ui/main/key_tooltip.h"

namespace kelvoran::ui {

class StoreAccess {
 public:
  virtual ~StoreAccess() = default;

  // ---- Quick; any thread (copies taken under the store lock) ----
  virtual model::ProfileAssignments Assignments(int profile) = 0;
  virtual std::vector<MacroLabel> MacroLabels() = 0;
  // The keyboard's active profile as last read or set; -1 when unknown.
  // Never asks the keyboard.
  virtual int KnownCurrentProfile() const = 0;
  // The per-user file that mirrors the keyboard (it holds every profile).
  virtual std::filesystem::path WorkingProfileFile() const = 0;
  // Changes the keyboard has not got yet (the Apply button follows).
  virtual void SetApplyPending(bool pending) = 0;

  // ---- May talk to the keyboard: device worker only ----
  // The active profile, read from the keyboard when not known; -1 on failure.
  virtual int CurrentProfile() = 0;
  // Reads every key matrix and the macros into the store (an empty store when
  // that fails). Unless `keep_apply`, Apply ends up disabled.
  virtual void ReloadFromDevice(bool keep_apply) = 0;
  // Saves the working profile file and writes the current profile's matrix
  // and the macros; true when both succeeded (Apply may then be disabled).
  virtual bool SaveAndWrite() = 0;
  // Makes `profile` the keyboard's active profile; may ask about pending
  // changes first and may refuse (false).
  virtual bool ActivateProfile(int profile) = 0;
  // The key and G-key assignments of `profile` become default.
  virtual void ResetProfileAssignments(int profile) = 0;
  // The working store into a profile file; false on failure.
  virtual bool Backup(const std::filesystem::path& file) = 0;
  // A profile file into the store, the working file and all three profiles
  // of the keyboard; true when the keyboard took it. An invalid file changes
  // nothing and the store tells the user so.
  virtual bool Restore(const std::filesystem::path& file) = 0;
};

}  // namespace kelvoran::ui
