// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/store_bridge.h"

#include <utility>

#include "text/unicode.h"
#include "ui/main/device_tasks.h"

namespace kelvoran::ui {

ProfileStoreBridge::ProfileStoreBridge(model::KeyboardAccess& keyboard, MainWindow& window,
                                       MainPrompter& prompter, KeyEditorLauncher& key_editor,
                                       ProfileManagerLauncher& profile_manager)
    : keyboard_(keyboard),
      window_(window),
      prompter_(prompter),
      key_editor_(key_editor),
      profile_manager_(profile_manager) {}

ProfileStoreBridge::~ProfileStoreBridge() {
  if (store_ != nullptr) {
    store_->SetObserver(nullptr);
  }
}

void ProfileStoreBridge::Attach(model::ProfileStore& store) {
  store_ = &store;
  operations_.emplace(store, keyboard_);
  store_->SetObserver(this);
  // The window can ask which of two programs' changes to one key to keep.
  store_->Mirror().SetAsksOnConflict(true);
}

// ---- StoreAccess ----

model::ProfileAssignments ProfileStoreBridge::Assignments(int profile) {
  model::ProfileAssignments records{};
  if (store_ != nullptr && profile >= 0 && profile < model::kStoreProfileCount) {
    store_->Read([&](const model::StoreData& data) {
      records = data.profiles[static_cast<size_t>(profile)];
    });
  }
  return records;
}

model::PendingChanges ProfileStoreBridge::PendingChanges(const model::TextLookup& lookup) {
  if (store_ == nullptr) {
    return {};
  }
  // The mirror's lock is taken and let go before the store's: the lock order
  // has the store's first.
  const std::optional<model::StoreData> keyboard = store_->Mirror().KeyboardCopy();
  if (!keyboard) {
    return {};
  }
  const model::KeyMatrix factory = store_->Mirror().DefaultMatrix();
  model::PendingChanges changes;
  // Listed under the lock instead of copying the store's macros.
  store_->Read([&](const model::StoreData& data) {
    changes = model::ListPendingChanges(*keyboard, data, lookup, factory);
  });
  return changes;
}

bool ProfileStoreBridge::RevertChange(const model::PendingChange& change) {
  if (store_ == nullptr) {
    return false;
  }
  const std::optional<model::StoreData> keyboard = store_->Mirror().KeyboardCopy();
  if (!keyboard) {
    return false;
  }
  // Checked and made under one hold of the lock, so a line that no longer
  // applies makes no edit.
  const auto lock = store_->LockStore();
  bool applies = false;
  store_->Read([&](const model::StoreData& data) {
    applies = model::CanRevertPendingChange(data, *keyboard, change);
  });
  if (applies) {
    store_->Edit(
        [&](model::StoreData& data) { model::RevertPendingChange(data, *keyboard, change); });
  }
  return applies;
}

std::vector<MacroLabel> ProfileStoreBridge::MacroLabels() {
  std::vector<MacroLabel> labels;
  if (store_ != nullptr) {
    // Names only: a full copy of the macros runs to megabytes.
    store_->Read([&](const model::StoreData& data) {
      labels.reserve(data.macros.size());
      for (const model::Macro& macro : data.macros) {
        labels.push_back(MacroLabel{macro.Id(), text::Utf16ToUtf8(macro.Name())});
      }
    });
  }
  return labels;
}

std::filesystem::path ProfileStoreBridge::WorkingProfileFile() const {
  return store_ != nullptr ? store_->WorkingFile() : std::filesystem::path();
}

bool ProfileStoreBridge::ApplyPending() const {
  return store_ != nullptr && store_->ApplyPending();
}

void ProfileStoreBridge::SetApplyPending(bool pending) {
  if (store_ != nullptr) {
    store_->SetApplyPending(pending);
  }
}

std::string ProfileStoreBridge::UndoName() const {
  return store_ != nullptr ? store_->Working().UndoName() : std::string();
}

std::string ProfileStoreBridge::RedoName() const {
  return store_ != nullptr ? store_->Working().RedoName() : std::string();
}

bool ProfileStoreBridge::Undo() {
  return store_ != nullptr && store_->Working().Undo().done;
}

bool ProfileStoreBridge::Redo() {
  return store_ != nullptr && store_->Working().Redo().done;
}

int ProfileStoreBridge::CurrentProfile() {
  return store_ != nullptr ? store_->GetCurrentProfile() : -1;
}

bool ProfileStoreBridge::KeepEdits(std::string& error) {
  // An edit's own save may have done it already.
  if (store_ == nullptr || !store_->ApplyPending() || store_->WorkingFileHolds(true)) {
    return true;
  }
  const model::StoreStatus saved = store_->SaveWorkingFile();
  if (!saved) {
    error = saved.reason();
  }
  return saved.ok();
}

void ProfileStoreBridge::ReloadFromDevice(bool keep_apply) {
  if (store_ != nullptr) {
    (void)store_->ReloadFromDevice(keep_apply);
  }
}

bool ProfileStoreBridge::Reported(const model::StoreStatus& status, int informs_before) {
  if (!status && informs_.load() == informs_before) {
    QString text = window_.TextFor("KEYBOARD_WRITE_FAILED");
    text.replace(QStringLiteral("%s"), QString::fromStdString(status.reason()));
    Inform(text.toStdString());
  }
  TellUnsavedWorkingFile(status.ok());
  return status.ok();
}

void ProfileStoreBridge::EditsSaved() {
  // Straight to the prompter: a message counted as the store's could hide
  // the failure of an Apply running meanwhile (Reported).
  if (store_ != nullptr) {
    if (const std::optional<std::string> text = UnsavedWorkingFileText(false)) {
      prompter_.Warn(*text);
    }
  }
}

void ProfileStoreBridge::TellUnsavedWorkingFile(bool on_keyboard) {
  if (const std::optional<std::string> text = UnsavedWorkingFileText(on_keyboard)) {
    Inform(*text);
  }
}

std::optional<std::string> ProfileStoreBridge::UnsavedWorkingFileText(bool on_keyboard) {
  const std::string reason = store_->WorkingFileNotSaved();
  if (reason.empty()) {
    unsaved_told_ = false;
    return std::nullopt;
  }
  if (unsaved_told_.exchange(true)) {
    return std::nullopt;
  }
  QString text = window_.TextFor(on_keyboard ? "WORKING_FILE_NOT_SAVED" : "EDITS_NOT_SAVED");
  // Filled from the left, so a "%s" inside the path stays as it is.
  qsizetype from = 0;
  for (const std::string& part : {store_->WorkingFile().string(), reason}) {
    const qsizetype at = text.indexOf(QStringLiteral("%s"), from);
    if (at < 0) {
      break;
    }
    const QString value = QString::fromStdString(part);
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text.toStdString();
}

bool ProfileStoreBridge::SaveAndWrite() {
  if (!operations_) {
    return false;
  }
  const int informs = informs_.load();
  return Reported(operations_->Apply(), informs);
}

bool ProfileStoreBridge::ActivateProfile(int profile) {
  return SwitchProfile(profile, false);
}

bool ProfileStoreBridge::SetCurrentProfile(int profile) {
  return store_ != nullptr && store_->SetCurrentProfile(profile);
}

bool ProfileStoreBridge::RestoreDefaults(const model::ProfileLightingReset& lighting) {
  if (!operations_) {
    return false;
  }
  const int informs = informs_.load();
  return Reported(operations_->RestoreDefaults(lighting), informs);
}

bool ProfileStoreBridge::ActivateAfterKeyboardReset(int profile) {
  return SwitchProfile(profile, true);
}

model::SwitchContext ProfileStoreBridge::AskWindows() const {
  model::SwitchContext context;
  // While stopping, count the editor as open: no switch starts on the way out.
  context.key_editor_open = CallOnThreadOf<bool>(
      &window_, window_.DeviceStopToken(), [this] { return key_editor_.IsOpen(); }, true);
  if (!context.key_editor_open) {
    context.unapplied_elsewhere = CallOnThreadOf<bool>(
        &window_, window_.DeviceStopToken(),
        [this] { return profile_manager_.HasUnappliedChanges(); }, false);
  }
  return context;
}

bool ProfileStoreBridge::SwitchProfile(int profile, bool after_keyboard_reset) {
  if (!operations_) {
    return false;
  }
  model::SwitchContext context = AskWindows();
  context.after_keyboard_reset = after_keyboard_reset;
  model::SwitchStep step = operations_->BeginProfileSwitch(profile, context);
  if (step.result == model::ActivateResult::kChoiceNeeded) {
    // Stopping answers No (AskYesNo).
    const bool apply = AskYesNo(window_.TextFor(step.text).toStdString());
    step = operations_->FinishProfileSwitch(
        profile, apply ? model::SwitchChoice::kApplyFirst : model::SwitchChoice::kDiscard);
  }
  if (!step.text.empty()) {
    Inform(window_.TextFor(step.text).toStdString());
  }
  if (step.direct) {
    // An open profile manager selects the profile and disables its apply.
    QMetaObject::invokeMethod(
        &window_, [this, selected = step.profile] { profile_manager_.SelectProfile(selected); },
        Qt::QueuedConnection);
  }
  if (step.Attempted()) {
    QMetaObject::invokeMethod(
        &window_, [this] { window_.RefreshProfileDisplay(); }, Qt::QueuedConnection);
  }
  return step.result == model::ActivateResult::kSwitched;
}

int ProfileStoreBridge::FollowKeyboardReset() {
  return operations_ ? operations_->FollowKeyboardReset() : -1;
}

bool ProfileStoreBridge::Backup(const std::filesystem::path& file) {
  return store_ != nullptr && store_->Backup(file).ok();
}

bool ProfileStoreBridge::Restore(const std::filesystem::path& file) {
  if (store_ == nullptr) {
    return false;
  }
  const int informs = informs_.load();
  return Reported(store_->Restore(file), informs);
}

bool ProfileStoreBridge::OtherWritesToFollow() const {
  return store_ != nullptr && store_->Mirror().OtherWritesToFollow();
}

bool ProfileStoreBridge::FollowOtherWrites() {
  return store_ != nullptr &&
         store_->Mirror().FollowOtherWrites() == model::KeyboardMirror::OtherWrites::kReloaded;
}

exchange::ExchangeResult ProfileStoreBridge::ExportJson(const std::filesystem::path& file) {
  if (store_ == nullptr) {
    return NoStoreExchange();
  }
  exchange::ExchangeSetup setup = SetupForExchange();
  return exchange::ExportKeyboard(setup, file);
}

exchange::ExchangeResult ProfileStoreBridge::ImportJson(const std::filesystem::path& file) {
  if (store_ == nullptr) {
    return NoStoreExchange();
  }
  exchange::ExchangeSetup setup = SetupForExchange();
  return exchange::ImportKeyboard(setup, file);
}

// The colour-set files are the store's user's; so are the texts of its words.
exchange::ExchangeSetup ProfileStoreBridge::SetupForExchange() const {
  return exchange::ExchangeSetup{*store_, keyboard_.Protocol(),
                                 model::LightingFiles(store_->Working().Paths()),
                                 store_->Working().Texts()};
}

// ---- Prompter: the boxes belong to the window thread ----

void ProfileStoreBridge::Inform(const std::string& text) {
  ++informs_;
  CallOnThreadOf(&window_, window_.DeviceStopToken(), [this, text] { prompter_.Warn(text); });
}

bool ProfileStoreBridge::AskYesNo(const std::string& text) {
  // Stopping answers No: nothing is applied on the way out.
  return CallOnThreadOf<bool>(
      &window_, window_.DeviceStopToken(), [this, text] { return prompter_.AskYesNo(text); },
      false);
}

model::Prompter::Choice ProfileStoreBridge::AskYesNoCancel(const std::string& text) {
  // Stopping answers Cancel: nothing is applied on the way out.
  return CallOnThreadOf<Choice>(
      &window_, window_.DeviceStopToken(), [this, text] { return prompter_.AskYesNoCancel(text); },
      Choice::kCancel);
}

// ---- StoreObserver ----

void ProfileStoreBridge::KeyButtonsChanged() {
  // Called with the store lock held: the repaint is queued, never awaited.
  QMetaObject::invokeMethod(
      &window_, [this] { window_.RefreshKeyButtons(); }, Qt::QueuedConnection);
}

void ProfileStoreBridge::ApplyEnabledChanged(bool /*enabled*/) {
  // The flag lives in the store; the window reads it again.
  window_.ShowApplyPending();
}

}  // namespace kelvoran::ui
