#include "ui/main/store_bridge.h"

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
    store_->SetHost(nullptr);
  }
}

void ProfileStoreBridge::Attach(model::ProfileStore& store) {
  store_ = &store;
  operations_.emplace(store, keyboard_);
  store_->SetObserver(this);
  store_->SetHost(this);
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

int ProfileStoreBridge::CurrentProfile() {
  return store_ != nullptr ? store_->GetCurrentProfile() : -1;
}

bool ProfileStoreBridge::KeepEdits(std::string& error) {
  if (store_ == nullptr || !store_->ApplyPending()) {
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
  return status.ok();
}

bool ProfileStoreBridge::SaveAndWrite() {
  if (!operations_) {
    return false;
  }
  const int informs = informs_.load();
  return Reported(operations_->Apply(), informs);
}

bool ProfileStoreBridge::ActivateProfile(int profile) {
  return store_ != nullptr && store_->ActivateProfile(profile) == model::ActivateResult::kSwitched;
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
  return operations_ &&
         operations_->ActivateAfterKeyboardReset(profile) == model::ActivateResult::kSwitched;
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

// ---- StorePrompt: the boxes belong to the window thread ----

void ProfileStoreBridge::Inform(const std::string& text) {
  ++informs_;
  CallOnThreadOf(&window_, window_.DeviceStopToken(),
                 [this, text] { prompter_.Warn(&window_, QString::fromStdString(text)); });
}

bool ProfileStoreBridge::AskYesNo(const std::string& text) {
  // Stopping answers No: nothing is applied on the way out.
  return CallOnThreadOf<bool>(
      &window_, window_.DeviceStopToken(),
      [this, text] { return prompter_.AskYesNo(&window_, QString::fromStdString(text)); }, false);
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

// ---- StoreHost ----

bool ProfileStoreBridge::KeyEditorOpen() const {
  // While stopping, count it as open: no switch starts on the way out.
  return CallOnThreadOf<bool>(
      &window_, window_.DeviceStopToken(), [this] { return key_editor_.IsOpen(); }, true);
}

bool ProfileStoreBridge::ProfileManagerHasUnappliedChanges() const {
  return CallOnThreadOf<bool>(
      &window_, window_.DeviceStopToken(),
      [this] { return profile_manager_.HasUnappliedChanges(); }, false);
}

void ProfileStoreBridge::ProfileManagerSwitched(int profile) {
  QMetaObject::invokeMethod(
      &window_, [this, profile] { profile_manager_.SelectProfile(profile); }, Qt::QueuedConnection);
}

void ProfileStoreBridge::RefreshProfileDisplay() {
  QMetaObject::invokeMethod(
      &window_, [this] { window_.RefreshProfileDisplay(); }, Qt::QueuedConnection);
}

}  // namespace kelvoran::ui
