#include "cli/store_session.h"

#include "cli/cli_error.h"
#include "model/lighting_files.h"
#include "model/macros.h"
#include "model/write_check.h"

namespace kelvoran::cli {

// The store's boxes, kept for the end of the run. Questions are answered No:
// the tool never reaches one with changes pending.
class StoreSession::Prompt final : public model::StorePrompt {
 public:
  void Inform(const std::string& text) override { messages.push_back(text); }
  bool AskYesNo(const std::string& /*text*/) override { return false; }

  std::vector<std::string> messages;
};

namespace {

text::AppPaths UserPaths(const Context& ctx) {
  text::AppPaths paths = ctx.program_paths;
  if (const text::FileStatus found = text::BuildUserPaths(paths, ctx.env); !found) {
    throw Failure(found.message());
  }
  if (const model::UserFolderResult folder = model::EnsureUserFolder(paths); !folder.status) {
    throw Failure(folder.status.message());
  }
  return paths;
}

}  // namespace

StoreSession::StoreSession(Context& ctx)
    : keyboard_(ctx.session.Protocol()),
      prompt_(std::make_unique<Prompt>()),
      lookup_([&texts = ctx.texts](std::string_view key) { return texts.Text(key); }) {
  Check(keyboard_.ReadKeyboardFacts(), "reading the factory key matrix and the macro capacity");
  store_ = std::make_unique<model::ProfileStore>(keyboard_, UserPaths(ctx), ctx.texts, *prompt_);
  // One run reads, changes and writes; a refused change must not linger in
  // the working file for the next run (or the tray program) to pick up.
  store_->SetKeepsEditsInWorkingFile(false);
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
