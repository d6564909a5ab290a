// SPDX-License-Identifier: GPL-3.0-or-later
// The profile manager: the keyboard's profiles with the file that holds
// them, which one is to become active, rows added from new or existing
// profile files, and Apply, which records the list in the settings and
// switches the keyboard. The window shows; ProfileManager (below) runs the
// flows, its device work on the main window's worker. Window thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "text/settings_store.h"
#include "ui/main/editor_seams.h"
#include "ui/main/main_prompter.h"
#include "ui/profiles/file_choosers.h"
#include "ui/profiles/profile_rows.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skinned_dialog.h"

class QTableWidget;
class QPushButton;

namespace kelvoran::ui {

class WindowServices;

// The skinned window: the list and six image buttons. Its buttons report
// through the signals; it decides nothing.
class ProfileManagerDialog final : public SkinnedDialog {
  Q_OBJECT

 public:
  explicit ProfileManagerDialog(std::filesystem::path layout_file, QWidget* parent = nullptr);

  QTableWidget* List() const { return list_; }
  // The image button of skin key `key` ("FUNC_ADD", "CONTROL2_APPLY"...).
  SkinButton* Button(std::string_view key) const;
  // Shows `rows` with the first `selected` row selected (-1: none).
  // What the rows say beyond their files.
  struct RowTexts {
    QStringList profile_names;  // the keyboard's profiles, as its buttons name them
    QString cannot_activate;    // why a listed file has no check box
  };
  void ShowRows(const ProfileRows& rows, int selected, const RowTexts& texts);
  int SelectedRow() const;
  void SetHeadings(const QStringList& headings);
  void SetApplyEnabled(bool enabled);
  bool ApplyEnabled() const;

 signals:
  void addClicked();
  void loadClicked();
  void deleteClicked();
  void applyClicked();
  void okClicked();
  // The user clicked the box of `row`.
  void checkClicked(int row);
  void helpRequested();

 protected:
  bool SetUpForOpening() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTableWidget* list_ = nullptr;
  std::map<std::string, SkinButton*, std::less<>> buttons_;
  QPushButton* test_button_ = nullptr;  // in the resource; hidden, does nothing
  std::vector<QImage> surfaces_;
  bool filling_ = false;
  bool set_up_ = false;
};

struct ProfileManagerParts {
  std::filesystem::path layout_file;  // Skins/Profile.ini
  // The application's settings: the list goes to section "PROFILES".
  text::SettingsStore settings;
  // The per-user folder: new files are proposed there, choosers start there.
  std::filesystem::path user_folder;
  std::function<void()> open_help;
  // Empty: the desktop's choosers.
  FileChooser choose_new_file;
  FileChooser choose_existing_file;
};

class ProfileManager final : public QObject, public ProfileManagerLauncher {
  Q_OBJECT

 public:
  explicit ProfileManager(ProfileManagerParts parts);
  ~ProfileManager() override;
  // What it uses of the window it belongs to; set before the first Open.
  void Attach(WindowServices& services) { services_ = &services; }
  void SetChoosers(FileChooser new_file, FileChooser existing_file);

  // ProfileManagerLauncher. Open shows the window modally and returns.
  void Open() override;
  bool IsOpen() const override;
  bool HasUnappliedChanges() const override;
  void SelectProfile(int profile) override;
  void CloseIfOpen() override;
  void ApplyLanguage(int slot) override;

  // The flows behind the buttons; Apply returns false when it refused.
  void Add();
  void Load();
  void Delete();
  bool Apply();

  ProfileManagerDialog* Dialog() const { return dialog_; }
  const ProfileRows& Rows() const { return rows_; }

 private:
  QString Text(std::string_view key) const;
  void Show(int selected);
  void Changed(int selected);
  // Every box of the manager tells a failure.
  void Warn(const QString& text);

  ProfileManagerParts parts_;
  WindowServices* services_ = nullptr;
  QPointer<ProfileManagerDialog> dialog_;
  ProfileRows rows_;
};

}  // namespace kelvoran::ui
