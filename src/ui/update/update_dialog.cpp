// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/update/update_dialog.h"

#include <QComboBox>
#include <QProcess>

#include <unistd.h>

#include <memory>
#include <system_error>
#include <utility>

#include "device/command_protocol.h"
#include "ui/main/window_services.h"
#include "ui/skin/focus_order.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_placement.h"
#include "ui/skin/skinned_modal.h"

namespace kelvoran::ui {
namespace {

// Each button's layout key and the text that names it.
constexpr std::pair<std::string_view, std::string_view> kButtonNames[] = {
    {"CONTROL_OPENButton", "ACCESS_UPDATE_BROWSE"},
    {"CONTROL_BACKUPButton", "ACCESS_UPDATE_BACKUP"},
    {"CONTROL_CUPButton", "PROFILE_CANCLE"},
    {"CONTROL_UPButton", "ACCESS_UPDATE_START"}};

}  // namespace

namespace catalog = skin_catalog;

namespace {

// The length is passed explicitly, so the view does not need a terminating null.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// No arguments are passed, and folder becomes the started program's working directory. The result
// is startDetached's: true only when the process started.
bool StartDetached(const std::filesystem::path& program, const std::filesystem::path& folder) {
  // No shell and no change of this process's folder: the program gets its own.
  return QProcess::startDetached(QString::fromStdString(program.string()), QStringList(),
                                 QString::fromStdString(folder.string()));
}

enum class ProgramCheck { kReady, kMissing, kNotExecutable };

// Only a file this user may run is worth the keyboard leaving its normal mode.
ProgramCheck CheckProgram(const std::filesystem::path& path) {
  std::error_code error;
  // An empty path counts as missing. A failure inside is_regular_file is written to error instead
  // of thrown and also yields false, so a path that cannot be inspected is reported missing too.
  if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
    return ProgramCheck::kMissing;
  }
  // access with X_OK checks execute permission for this process's real user ID.
  return ::access(path.c_str(), X_OK) == 0 ? ProgramCheck::kReady : ProgramCheck::kNotExecutable;
}

}  // namespace

// ---- The window ----

UpdateDialog::UpdateDialog(std::filesystem::path layout_file, QWidget* parent)
    : SkinnedDialog(std::move(layout_file), parent) {
  setObjectName(QStringLiteral("update_launcher"));
}

// The base set-up runs on every call, but the controls are built only once, so reopening adds no
// duplicate buttons. A base failure returns before set_up_ is set, so a later call can still build
// them.
bool UpdateDialog::SetUpForOpening() {
  if (!SkinnedDialog::SetUpForOpening()) {
    return false;
  }
  if (set_up_) {
    return true;
  }
  set_up_ = true;
  // The state pictures stay in surfaces_ for the window's lifetime, and FacesFrom builds the
  // button faces from them.
  surfaces_ = LoadWindowStateSurfaces(catalog::kUpdateStatePictures);
  path_label_ = new ColourSwatch(this);
  path_label_->setObjectName(QStringLiteral("CONTROL_UPStatic"));
  path_label_->SetTextColor(Qt::white);
  PlaceControl(Layout(), "CONTROL_UPStatic", *path_label_);
  combo_ = new QComboBox(this);
  combo_->setObjectName(QStringLiteral("CONTROL_UPCombox"));
  PlaceControl(Layout(), "CONTROL_UPCombox", *combo_);
  // The layout positions the combo box, but it stays hidden and nothing is connected to it.
  combo_->hide();

  const ButtonFaces faces = FacesFrom(surfaces_, catalog::kUpdateButtonFaces);
  // Each key in kUpdateButtons gets a SkinButton placed by the layout and stored under that key.
  // Button() looks them up later and returns null for any other key.
  for (std::string_view key : catalog::kUpdateButtons) {
    auto* button = new SkinButton(this);
    button->setObjectName(FromView(key));
    PlaceImageButton(Layout(), key, *button, faces);
    buttons_.emplace(std::string(key), button);
  }
  connect(Button("CONTROL_OPENButton"), &QAbstractButton::clicked, this,
          &UpdateDialog::openClicked);
  connect(Button("CONTROL_UPButton"), &QAbstractButton::clicked, this,
          &UpdateDialog::updateClicked);
  connect(Button("CONTROL_CUPButton"), &QAbstractButton::clicked, this,
          &UpdateDialog::cancelUpdateClicked);
  connect(Button("CONTROL_BACKUPButton"), &QAbstractButton::clicked, this,
          &UpdateDialog::backupClicked);
  // Runs after every control has been created, so all of them are in the reading order.
  SetReadingTabOrder(*this);
  return true;
}

SkinButton* UpdateDialog::Button(std::string_view key) const {
  // std::less<> lets a string_view find a std::string key without building a temporary string.
  const auto found = buttons_.find(key);
  return found == buttons_.end() ? nullptr : found->second;
}

void UpdateDialog::SetButtonsEnabled(bool enabled) {
  for (const auto& [key, button] : buttons_) {
    button->setEnabled(enabled);
  }
}

// ---- The flows ----

UpdateLauncherFlows::UpdateLauncherFlows(UpdateLauncherParts parts) : parts_(std::move(parts)) {
  // Empty parts fall back to the desktop choosers and StartDetached, so a UpdateLauncherParts with
  // only its folders filled in still works.
  if (!parts_.choose_program) {
    parts_.choose_program = ChooseProgramFile;
  }
  if (!parts_.choose_backup_file) {
    parts_.choose_backup_file = ChooseNewProfileFile;
  }
  if (!parts_.start_program) {
    parts_.start_program = StartDetached;
  }
}

UpdateLauncherFlows::~UpdateLauncherFlows() {
  // If the window was already deleted after closing, the QPointer reads null and delete does
  // nothing.
  delete dialog_.data();
}

QString UpdateLauncherFlows::Text(std::string_view key) const {
  // Before Attach, the key itself is used as the text.
  return services_ != nullptr ? services_->TextFor(key) : FromView(key);
}

void UpdateLauncherFlows::Inform(std::string_view key) {
  if (services_ != nullptr) {
    // Inform and Warn show nothing until Attach has been called.
    services_->Prompter().Inform(Text(key).toStdString());
  }
}

void UpdateLauncherFlows::Warn(std::string_view key) {
  if (services_ != nullptr) {
    services_->Prompter().Warn(Text(key).toStdString());
  }
}

void UpdateLauncherFlows::OpenModal() {
  if (services_ == nullptr) {
    return;
  }
  // OpenSkinnedModal returns null when the window is already showing (it is only raised) or when
  // its skin failed. Either way the connections below are not made a second time.
  UpdateDialog* dialog = OpenSkinnedModal(dialog_, Text("MAIN_CAPTION"), [this] {
    return new UpdateDialog(parts_.layout_file, services_->DialogParent());
  });
  if (dialog == nullptr) {
    return;
  }
  connect(dialog, &UpdateDialog::openClicked, this, &UpdateLauncherFlows::ChooseProgram);
  connect(dialog, &UpdateDialog::updateClicked, this, &UpdateLauncherFlows::Update);
  connect(dialog, &UpdateDialog::cancelUpdateClicked, this, &UpdateLauncherFlows::CancelUpdate);
  connect(dialog, &UpdateDialog::backupClicked, this, &UpdateLauncherFlows::Backup);
  // The buttons' captions are part of their pictures; screen readers get them here.
  for (const auto& [button, text] : kButtonNames) {
    // A button the skin did not provide gets no accessible name.
    if (SkinButton* control = dialog->Button(button)) {
      control->setAccessibleName(Text(text));
    }
  }
  // A kept choice is shown: Update would start it.
  ShowSelected();
  dialog->CentreOver(services_->DialogParent());
  dialog->show();
}

bool UpdateLauncherFlows::IsOpen() const {
  // dialog_ goes null once a closed window is deleted. A closed window that is not yet deleted
  // still reads as not open because it is hidden.
  return dialog_ != nullptr && dialog_->isVisible();
}

void UpdateLauncherFlows::CloseIfOpen() {
  if (IsOpen()) {
    // reject hides the window and emits finished, which the deleteLater connection made by
    // OpenSkinnedModal turns into deletion.
    dialog_->reject();
  }
}

void UpdateLauncherFlows::ShowSelected() {
  if (dialog_ != nullptr) {
    // An empty selection shows an empty label.
    dialog_->PathLabel()->setText(QString::fromStdString(selected_.string()));
  }
}

void UpdateLauncherFlows::ChooseProgram() {
  // dialog_ is the chooser's parent and may be null if the window has closed meanwhile.
  const std::optional<std::filesystem::path> file =
      parts_.choose_program(dialog_, parts_.package_folder);
  // A cancelled chooser clears the earlier choice rather than keeping it.
  selected_ = file ? *file : std::filesystem::path();
  ShowSelected();
}

void UpdateLauncherFlows::Update() {
  // While a boot-loader switch is running, clicks are ignored, so the program cannot be started
  // twice.
  if (switching_ || services_ == nullptr) {
    return;
  }
  // Example: if selected_ is /opt/upd/run and not executable, the warning text has each %s
  // replaced by that path. An empty selection is reported as missing.
  const QString file = QString::fromStdString(selected_.string());
  switch (CheckProgram(selected_)) {
    case ProgramCheck::kMissing:
      Warn("UPDATE_NO_FILE");
      return;
    case ProgramCheck::kNotExecutable:
      services_->Prompter().Warn(
          Text("UPDATE_NOT_EXECUTABLE").replace(QStringLiteral("%s"), file).toStdString());
      return;
    case ProgramCheck::kReady:
      break;
  }
  // Declining the confirmation keeps the selection for another try.
  if (!services_->Prompter().AskYesNo(
          Text("UPDATE_CONFIRM").replace(QStringLiteral("%s"), file).toStdString())) {
    return;
  }
  // The program starts first: one that cannot start leaves the keyboard as
  // it was. It runs in its own folder, which exists.
  const std::filesystem::path program = selected_;
  // For a path that passed the regular-file check, parent_path is its folder. If the start fails,
  // selected_ is kept so the user can retry.
  if (!parts_.start_program(program, program.parent_path())) {
    Warn("UPDATE_START_FAILED");
    return;
  }
  // The choice is dropped once the program runs. A later Update with no new choice reports a
  // missing file.
  selected_.clear();
  ShowSelected();
  SwitchToBootLoader();
}

void UpdateLauncherFlows::SwitchToBootLoader() {
  // switching_ and the disabled buttons both block new actions until the completion callback runs.
  switching_ = true;
  if (dialog_ != nullptr) {
    dialog_->SetButtonsEnabled(false);
  }
  // Both lambdas share this result. It stays kNoAnswer unless the worker writes it, and anything
  // but kSuccess is reported as a failure.
  auto result = std::make_shared<device::CommandResult>(device::CommandResult::kNoAnswer);
  services_->RunDeviceJob(
      [result](device::CommandProtocol& protocol) { *result = protocol.EnterBootLoader(); },
      [this, result] {
        // Runs after the job. It re-enables the buttons whatever the outcome and closes the window
        // only on kSuccess.
        switching_ = false;
        if (dialog_ != nullptr) {
          dialog_->SetButtonsEnabled(true);
        }
        if (*result != device::CommandResult::kSuccess) {
          Warn("UPDATE_NO_BOOT");
          return;
        }
        CloseIfOpen();
      });
}

void UpdateLauncherFlows::CancelUpdate() {
  // The choice is dropped before closing, so the next opening shows an empty path.
  selected_.clear();
  ShowSelected();
  CloseIfOpen();
}

void UpdateLauncherFlows::Backup() {
  if (services_ == nullptr) {
    return;
  }
  const std::optional<std::filesystem::path> file =
      parts_.choose_backup_file(dialog_, parts_.user_folder / "backup.fwc");
  if (!file) {
    return;
  }
  // The store job writes this flag and the completion callback reads it. It stays false unless
  // store.Backup reports success.
  auto saved = std::make_shared<bool>(false);
  // The store writes the file atomically under its lock.
  services_->RunStoreJob([saved, path = *file](StoreAccess& store) { *saved = store.Backup(path); },
                         [this, saved] {
                           if (*saved) {
                             Inform("UPDATE_BACKUP_DONE");
                           } else {
                             Warn("UPDATE_BACKUP_FAILED");
                           }
                         });
}

}  // namespace kelvoran::ui
