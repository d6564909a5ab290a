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
  // A Yes/No question with No preselected; true only for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;
  // The file a backup goes to (existing files are confirmed first) and the
  // file a restore reads; nothing when the user cancels.
  virtual std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) = 0;
  virtual std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) = 0;
};

// QMessageBox and QFileDialog, modal, with `caption` as the boxes' title.
class DialogPrompter final : public MainPrompter {
 public:
  explicit DialogPrompter(QString caption) : caption_(std::move(caption)) {}

  void Inform(QWidget* parent, const QString& text) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) override;
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) override;

 private:
  QString caption_;
};

}  // namespace kelvoran::ui
