#include "ui/main/main_prompter.h"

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
std::optional<std::filesystem::path> RunFileDialog(QWidget* parent, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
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

void DialogPrompter::Inform(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, caption_, text, QMessageBox::Ok);
}

bool DialogPrompter::AskYesNo(QWidget* parent, const QString& text) {
  return QMessageBox::question(parent, caption_, text, QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

std::optional<std::filesystem::path> DialogPrompter::ChooseBackupFile(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptSave);
}

std::optional<std::filesystem::path> DialogPrompter::ChooseRestoreFile(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen);
}

}  // namespace kelvoran::ui
