// SPDX-License-Identifier: GPL-3.0-or-later
// What the store does over both its parts: a restore from a file and the
// resets of the key assignments.
#include "model/profile_store.h"

#include <optional>
#include <utility>

#include "device/keyboard_facts.h"

namespace kelvoran::model {

namespace fs = std::filesystem;

ProfileStore::ProfileStore(KeyboardAccess& keyboard, text::AppPaths paths, text::Texts texts,
                           Prompter& prompt)
    : working_(std::move(paths), std::move(texts), prompt), mirror_(keyboard, working_) {}

StoreStatus ProfileStore::Restore(const fs::path& path) {
  ProfileFileRead read = ReadProfileFile(path);
  working_.ShowFormatError(read, path);
  std::optional<StoreData> data;
  if (read.check == ProfileFileCheck::kValid)
    data = DecodeProfileFile(read.bytes);
  if (!data) {
    working_.Prompt().Inform(working_.Text("MAIN_PROMPT_INPORT"));
    return StoreStatus::Failure(read.reason.empty() ? "cannot restore " + path.string()
                                                    : read.reason);
  }

  StoreStatus saved;
  {
    auto lock = LockStore();
    const StoreData before = working_.Data();
    working_.Replace([&](StoreData& working) { working = std::move(*data); },
                     /*repaint=*/false);
    working_.RecordStep(before, working_.Text("HISTORY_RESTORED"));
    // Chosen on purpose: this store may be written to the keyboard.
    mirror_.SetKeyboardStateKnown();
    saved = working_.SaveWorkingFileMarked(true);
    working_.NotifyKeyButtons();
  }
  working_.SetPendingFlag(true);
  // The store now differs from the keyboard until the keyboard takes it.
  // Whoever restores a backup wants every area sent, whatever is known.
  ForgetKeyboardBytes();
  StoreStatus written = WriteAll(true);
  // A store that keeps its edits in the file reports the keyboard's outcome:
  // a disk that did not take the file is WorkingFileNotSaved's to tell.
  return saved || working_.KeepsEditsInWorkingFile() ? written : saved;
}

void ProfileStore::ResetKeyboardProfileAssignments() {
  working_.Edit(
      [](StoreData& working) {
        for (int profile = 0; profile < device::kProfileCount; ++profile)
          model::ResetProfileAssignments(working.profiles[static_cast<size_t>(profile)]);
      },
      working_.Text("HISTORY_RESET"));
  working_.NotifyKeyButtons();
}

void ProfileStore::FollowKeyboardProfileReset() {
  const bool had_edits = ApplyPending();
  {
    auto lock = LockStore();
    mirror_.ResetCopiedProfiles();
    if (!had_edits) {
      working_.Replace([](StoreData& working) {
        for (int profile = 0; profile < device::kProfileCount; ++profile)
          model::ResetProfileAssignments(working.profiles[static_cast<size_t>(profile)]);
      });
    } else {
      working_.NotifyKeyButtons();
    }
  }
  if (had_edits) {
    RequestAllProfiles();
    working_.MarkEdited();
    return;
  }
  // The store and the keyboard agree again: nothing to apply. (Replace moved
  // the edit count already.)
  (void)working_.SaveWorkingFileMarked(false);
}

bool ProfileStore::ResetProfileAssignments(int profile) {
  if (profile < 0 || profile >= kStoreProfileCount)
    return false;
  working_.Edit(
      [profile](StoreData& working) {
        model::ResetProfileAssignments(working.profiles[static_cast<size_t>(profile)]);
      },
      working_.Text("HISTORY_RESET"));
  working_.NotifyKeyButtons();
  return true;
}

}  // namespace kelvoran::model
