// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/store_session.h"

#include "cli/cli_error.h"
#include "model/lighting_files.h"
#include "model/macros.h"
#include "model/profile_file.h"
#include "model/write_check.h"

namespace kelvoran::cli {

// The store's boxes, kept for the end of the run. Questions are answered No:
// the tool never reaches one with changes pending.
class StoreSession::Prompt final : public model::Prompter {
 public:
  void Inform(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& /*text*/) override { return false; }

  std::vector<std::string> messages;
};

namespace {

// A command that only reads creates nothing: a missing folder is read as
// missing, and a read-only disk does not stop it.
text::AppPaths UserPaths(const Context& ctx, StoreAccess access) {
  text::AppPaths paths = ctx.program_paths;
  if (const text::FileStatus found = text::BuildUserPaths(paths, ctx.env); !found) {
    throw Failure(found.message());
  }
  if (access == StoreAccess::kReads) {
    return paths;
  }
  if (const model::UserFolderResult folder = model::EnsureUserFolder(paths); !folder.status) {
    throw Failure(folder.status.message());
  }
  return paths;
}

// Checked before anything is sent: the tray's edits are not this run's to
// overwrite or to apply.
void RefuseOverTrayEdits(const text::AppPaths& paths) {
  const model::ProfileFileRead read =
      model::ReadProfileFile(paths.user_folder / model::kWorkingFileName);
  if (read.check == model::ProfileFileCheck::kValid && model::MarksEditsPending(read.bytes)) {
    throw Failure(std::string(kTrayEditsRefusal));
  }
}

}  // namespace

StoreSession::StoreSession(Context& ctx, StoreAccess access)
    : ctx_(ctx),
      keyboard_(ctx.session.Protocol()),
      prompt_(std::make_unique<Prompt>()),
      lookup_([&texts = ctx.texts](std::string_view key) { return texts.Text(key); }) {
  text::AppPaths paths = UserPaths(ctx, access);
  if (access == StoreAccess::kWrites) {
    RefuseOverTrayEdits(paths);
    frame_ = ctx.session.Protocol().BeginFrame();
    if (frame_.Result() == device::CommandResult::kDeviceBusy) {
      throw Failure("another program kept the keyboard busy; nothing was changed, try again");
    }
  }
  Check(keyboard_.ReadKeyboardFacts(), "reading the factory key matrix and the macro capacity");
  store_ = std::make_unique<model::ProfileStore>(keyboard_, std::move(paths), ctx.texts, *prompt_);
  // One run reads, changes and writes; a refused change must not linger in
  // the working file for the next run (or the tray program) to pick up.
  store_->SetKeepsEditsInWorkingFile(false);
  store_->SetWritesWorkingFile(false);
  store_->SetVerifiesWrites(!ctx.globals.no_verify);
  operations_ = std::make_unique<model::KeyboardOperations>(*store_, keyboard_);
}

StoreSession::~StoreSession() = default;

void StoreSession::Load() {
  const model::StoreStatus loaded = store_->ReloadFromDevice(false);
  if (!loaded) {
    throw Failure("cannot read the keyboard's key assignments and macros: " + loaded.reason());
  }
}

int StoreSession::ActiveProfile() {
  const int profile = store_->GetCurrentProfile();
  if (profile < 0) {
    throw Failure("the keyboard did not tell its active profile");
  }
  return profile;
}

void StoreSession::SaveAndWrite(bool all_profiles) {
  const model::StoreStatus applied = operations_->Apply(all_profiles);
  if (!applied) {
    Fail(applied.reason());
  }
  UpdateWorkingFile();
}

void StoreSession::UpdateWorkingFile() {
  // A store never read, or one the keyboard has not taken, is not what the
  // keyboard holds.
  if (!store_->KeyboardStateKnown() || store_->ApplyPending()) {
    return;
  }
  store_->SetWritesWorkingFile(true);
  const model::StoreStatus written = store_->WriteWorkingFile(false);
  store_->SetWritesWorkingFile(false);
  if (!written) {
    ctx_.warnings.push_back("the keyboard has the change, but the working profile file " +
                            store_->WorkingFile().string() +
                            " could not be updated: " + written.reason());
  }
}

std::vector<std::string> StoreSession::TakeMessages() {
  return std::exchange(prompt_->messages, {});
}

void StoreSession::Fail(const std::string& reason) {
  // The store's words for a write the keyboard did not keep speak of the
  // window's Apply button; the tool says what differs.
  if (reason.starts_with(model::kNotKeptReason)) {
    throw Failure(reason + " (the keyboard did not keep what was written)");
  }
  if (!prompt_->messages.empty()) {
    throw Failure(prompt_->messages.back());
  }
  throw Failure(reason);
}

}  // namespace kelvoran::cli
