// SPDX-License-Identifier: GPL-3.0-or-later
// The firmware update launcher: the user picks the separate updater program,
// the keyboard is switched to its boot loader and the program is started,
// with nothing exchanged with it afterwards. It also backs up the working
// store to a profile file first. The window shows; UpdateLauncherFlows runs
// the flows, the keyboard and store work on the main window's worker.
// Window thread only.
#pragma once

#include <QPointer>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "ui/main/editor_seams.h"
#include "ui/main/main_prompter.h"
#include "ui/profiles/file_choosers.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skinned_dialog.h"

class QComboBox;

namespace kelvoran::ui {

class WindowServices;

class UpdateDialog final : public SkinnedDialog {
  Q_OBJECT

 public:
  explicit UpdateDialog(std::filesystem::path layout_file, QWidget* parent = nullptr);

  // The image button of skin key `key` ("CONTROL_UPButton"...).
  SkinButton* Button(std::string_view key) const;
  ColourSwatch* PathLabel() const { return path_label_; }
  // While the keyboard is being switched nothing else may start.
  void SetButtonsEnabled(bool enabled);

 signals:
  void openClicked();
  void updateClicked();
  void cancelUpdateClicked();
  void backupClicked();

 protected:
  bool SetUpForOpening() override;

 private:
  std::map<std::string, SkinButton*, std::less<>> buttons_;
  ColourSwatch* path_label_ = nullptr;
  QComboBox* combo_ = nullptr;  // placed by the skin, no role
  std::vector<QImage> surfaces_;
  bool set_up_ = false;
};

struct UpdateLauncherParts {
  std::filesystem::path layout_file;     // Skins/UpdateDlg.ini
  std::filesystem::path package_folder;  // where updaters are shipped
  std::filesystem::path user_folder;     // where backups are proposed
  // Empty: the desktop's choosers.
  FileChooser choose_program;
  FileChooser choose_backup_file;
  // Starts `program` detached, without arguments, in `folder` (the
  // program's own); true when it started. Empty: QProcess::startDetached.
  std::function<bool(const std::filesystem::path& program, const std::filesystem::path& folder)>
      start_program;
};

class UpdateLauncherFlows final : public QObject, public UpdateLauncher {
  Q_OBJECT

 public:
  explicit UpdateLauncherFlows(UpdateLauncherParts parts);
  ~UpdateLauncherFlows() override;
  // What it uses of the window it belongs to; set before the first opening.
  void Attach(WindowServices& services) { services_ = &services; }
  UpdateLauncherParts& Parts() { return parts_; }

  // UpdateLauncher: shows the window modally and returns.
  void OpenModal() override;
  bool IsOpen() const;
  void CloseIfOpen();

  // The flows behind the buttons.
  void ChooseProgram();
  void Update();
  void CancelUpdate();
  void Backup();

  // Kept for the whole run, until the program started or the user cancelled
  // the update.
  const std::filesystem::path& SelectedPath() const { return selected_; }
  UpdateDialog* Dialog() const { return dialog_; }

 private:
  QString Text(std::string_view key) const;
  void Inform(std::string_view key);
  // A failure: the warning box.
  void Warn(std::string_view key);
  void ShowSelected();
  // After the program started: the keyboard goes to its boot loader.
  void SwitchToBootLoader();

  UpdateLauncherParts parts_;
  WindowServices* services_ = nullptr;
  QPointer<UpdateDialog> dialog_;
  std::filesystem::path selected_;
  bool switching_ = false;
};

}  // namespace kelvoran::ui
