// SPDX-License-Identifier: GPL-3.0-or-later
// The windows' message boxes and file choosers, behind an interface so
// tests can answer them from a script instead of blocking on a modal box.
// Window thread only.
#pragma once

#include <QString>

#include <filesystem>
#include <optional>

#include "model/prompter.h"

class QWidget;

namespace kelvoran::ui {

// The program's Prompter, and the file choosers of the main window.
class MainPrompter : public model::Prompter {
 public:
  // The file a backup goes to (existing files are confirmed first) and the
  // file a restore reads; nothing when the user cancels.
  virtual std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) = 0;
  virtual std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) = 0;
};

// Where the file choosers start: the per-user folder when it exists,
// otherwise the home folder.
std::filesystem::path ChooserStartFolder(const std::filesystem::path& user_folder,
                                         const std::filesystem::path& home);

// Skinned message boxes and QFileDialog, modal, titled `caption`. A
// box stands in front of the program's modal dialog or active window, so
// callers need not know which of the windows asks.
class DialogPrompter final : public MainPrompter {
 public:
  explicit DialogPrompter(QString caption) : caption_(std::move(caption)) {}

  // The per-user folder, where the file choosers start.
  void SetStartFolder(std::filesystem::path user_folder) { user_folder_ = std::move(user_folder); }

  void Inform(const std::string& text) override;
  void Warn(const std::string& text) override;
  bool AskYesNo(const std::string& text) override;
  Choice AskYesNoCancel(const std::string& text) override;
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget* parent) override;
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget* parent) override;

 private:
  QString caption_;
  std::filesystem::path user_folder_;
};

}  // namespace kelvoran::ui
