#include "ui/main/main_prompter.h"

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

}  // namespace

std::filesystem::path ChooserStartFolder(const std::filesystem::path& user_folder,
                                         const std::filesystem::path& home) {
  std::error_code error;
  if (!user_folder.empty() && std::filesystem::is_directory(user_folder, error)) {
    return user_folder;
  }
  return home;
}

void DialogPrompter::Inform(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, caption_, text, QMessageBox::Ok);
}

void DialogPrompter::Warn(QWidget* parent, const QString& text) {
  QMessageBox::warning(parent, caption_, text, QMessageBox::Ok);
}

bool DialogPrompter::AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, caption_, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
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
