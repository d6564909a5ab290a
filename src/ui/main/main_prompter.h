// The main window's message boxes and file choosers, behind an interface so
// tests can answer them from a script instead of blocking on a modal box.
// Window thread only.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

class QWidget;

namespace kelvoran::ui {

class MainPrompter {
 public:
  virtual ~MainPrompter() = default;
  // A message with an OK button; returns when it was closed.
  virtual void Inform(QWidget* parent, const QString& text) = 0;
  // The same for a failure or a problem: the box carries the warning icon.
  virtual void Warn(QWidget* parent, const QString& text) { Inform(parent, text); }
  // A Yes/No question with No preselected; true only for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // The file a backup goes to (existing files are confirmed first) and the
  // file a restore reads; nothing when the user cancels.
  virtual std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) = 0;
  virtual std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) = 0;
};

// Where the file choosers start: the per-user folder when it exists,
// otherwise the home folder.
std::filesystem::path ChooserStartFolder(const std::filesystem::path& user_folder,
                                         const std::filesystem::path& home);

// QMessageBox and QFileDialog, modal, with `caption` as the boxes' title.
class DialogPrompter final : public MainPrompter {
 public:
  explicit DialogPrompter(QString caption) : caption_(std::move(caption)) {}

  // The per-user folder, where the file choosers start.
  void SetStartFolder(std::filesystem::path user_folder) { user_folder_ = std::move(user_folder); }

  void Inform(QWidget* parent, const QString& text) override;
  void Warn(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) override;
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) override;

 private:
  QString caption_;
  std::filesystem::path user_folder_;
};

}  // namespace kelvoran::ui
