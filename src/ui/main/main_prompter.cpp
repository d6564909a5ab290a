// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/main_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

#include "ui/main/main_controls.h"

namespace kelvoran::ui {

namespace {

QString Filter() {
  return QString::fromLatin1(main_controls::kProfileFileFilter.data(),
                             static_cast<qsizetype>(main_controls::kProfileFileFilter.size()));
}

QString Suffix() {
  return QString::fromLatin1(main_controls::kProfileFileSuffix.data(),
                             static_cast<qsizetype>(main_controls::kProfileFileSuffix.size()));
}

std::optional<std::filesystem::path> Chosen(const QString& file) {
  if (file.isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(file.toStdString());
}

// A file dialog that adds the profile suffix to a bare name.
std::optional<std::filesystem::path> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode,
                                                   const std::filesystem::path& folder) {
  QFileDialog dialog(parent);
  dialog.setDirectory(QString::fromStdString(folder.string()));
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  dialog.setNameFilter(Filter());
  dialog.setDefaultSuffix(Suffix());
  dialog.selectFile(QStringLiteral("*.") + Suffix());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return Chosen(dialog.selectedFiles().constFirst());
}

QWidget* BoxParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    return modal;
  }
  return QApplication::activeWindow();
}

}  // namespace

std::filesystem::path ChooserStartFolder(const std::filesystem::path& user_folder,
                                         const std::filesystem::path& home) {
  std::error_code error;
  if (!user_folder.empty() && std::filesystem::is_directory(user_folder, error)) {
    return user_folder;
  }
  return home;
}

void DialogPrompter::Inform(const std::string& text) {
  QMessageBox::information(BoxParent(), caption_, QString::fromStdString(text), QMessageBox::Ok);
}

void DialogPrompter::Warn(const std::string& text) {
  QMessageBox::warning(BoxParent(), caption_, QString::fromStdString(text), QMessageBox::Ok);
}

bool DialogPrompter::AskYesNo(const std::string& text) {
  return QMessageBox::question(BoxParent(), caption_, QString::fromStdString(text),
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

model::Prompter::Choice DialogPrompter::AskYesNoCancel(const std::string& text) {
  switch (QMessageBox::question(BoxParent(), caption_, QString::fromStdString(text),
                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                QMessageBox::Yes)) {
    case QMessageBox::Yes:
      return Choice::kYes;
    case QMessageBox::No:
      return Choice::kNo;
    default:
      return Choice::kCancel;
  }
}

std::optional<std::filesystem::path> DialogPrompter::ChooseBackupFile(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptSave,
                       ChooserStartFolder(user_folder_, QDir::homePath().toStdString()));
}

std::optional<std::filesystem::path> DialogPrompter::ChooseRestoreFile(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen,
                       ChooserStartFolder(user_folder_, QDir::homePath().toStdString()));
}

}  // namespace kelvoran::ui
