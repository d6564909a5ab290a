// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/main_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>

#include "ui/main/main_controls.h"
#include "ui/skin/skinned_message_box.h"

namespace kelvoran::ui {

namespace {

// The profile file filter as a QString; the explicit size is passed because the string_view need
// not end in a null character.
QString Filter() {
  return QString::fromLatin1(main_controls::kProfileFileFilter.data(),
                             static_cast<qsizetype>(main_controls::kProfileFileFilter.size()));
}

QString Suffix() {
  return QString::fromLatin1(main_controls::kProfileFileSuffix.data(),
                             static_cast<qsizetype>(main_controls::kProfileFileSuffix.size()));
}

// An empty name from the dialog means the user chose nothing. Any other name becomes a path from
// its UTF-8 bytes.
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
  // A save accepts any name, including a file that does not exist yet. An open accepts only an
  // existing file.
  dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile
                                                     : QFileDialog::ExistingFile);
  dialog.setNameFilter(Filter());
  // A bare name typed without an extension gets the profile suffix added.
  dialog.setDefaultSuffix(Suffix());
  // The name field starts as the "*." pattern of the suffix rather than empty.
  dialog.selectFile(QStringLiteral("*.") + Suffix());
  // A cancelled dialog, or an accepted one with no selection, gives nothing. Otherwise only the
  // first selected file is used.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return Chosen(dialog.selectedFiles().constFirst());
}

// A box opened while a modal dialog is up belongs to that dialog. Otherwise it belongs to the
// active window, which is null when none of the program's windows is active.
QWidget* BoxParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) {
    return modal;
  }
  return QApplication::activeWindow();
}

SkinnedMessageBox::Button ShowBox(const QString& caption, SkinnedMessageBox::Content content) {
  // The caption always replaces whatever title the content carried.
  content.title = caption;
  QWidget* parent = BoxParent();
  SkinnedMessageBox box(std::move(content), BoxColoursFor(parent), parent);
  return box.Ask();
}

}  // namespace

std::filesystem::path ChooserStartFolder(const std::filesystem::path& user_folder,
                                         const std::filesystem::path& home) {
  // The error_code overload turns a missing or unreadable folder into false instead of an
  // exception. In that case, as for an empty user folder, home is used.
  std::error_code error;
  if (!user_folder.empty() && std::filesystem::is_directory(user_folder, error)) {
    return user_folder;
  }
  return home;
}

void DialogPrompter::Inform(const std::string& text) {
  ShowBox(caption_, {SkinnedMessageBox::Kind::kInformation,
                     {},
                     QString::fromStdString(text),
                     QDialogButtonBox::Ok,
                     QDialogButtonBox::Ok,
                     QDialogButtonBox::Ok});
}

void DialogPrompter::Warn(const std::string& text) {
  ShowBox(caption_, {SkinnedMessageBox::Kind::kWarning,
                     {},
                     QString::fromStdString(text),
                     QDialogButtonBox::Ok,
                     QDialogButtonBox::Ok,
                     QDialogButtonBox::Ok});
}

bool DialogPrompter::AskYesNo(const std::string& text) {
  // No is the default: Enter on a question never does the riskier thing.
  return ShowBox(caption_, {SkinnedMessageBox::Kind::kQuestion,
                            {},
                            QString::fromStdString(text),
                            QDialogButtonBox::Yes | QDialogButtonBox::No,
                            QDialogButtonBox::No,
                            QDialogButtonBox::No}) == QDialogButtonBox::Yes;
}

model::Prompter::Choice DialogPrompter::AskYesNoCancel(const std::string& text) {
  switch (
      ShowBox(caption_, {SkinnedMessageBox::Kind::kQuestion,
                         {},
                         QString::fromStdString(text),
                         QDialogButtonBox::Yes | QDialogButtonBox::No | QDialogButtonBox::Cancel,
                         QDialogButtonBox::Yes,
                         QDialogButtonBox::Cancel})) {
    // Any answer other than Yes or No, such as a box dismissed with Escape, reads as Cancel.
    case QDialogButtonBox::Yes:
      return Choice::kYes;
    case QDialogButtonBox::No:
      return Choice::kNo;
    default:
      return Choice::kCancel;
  }
}

// A backup and a restore both start in the same folder, chosen afresh at each call.
std::optional<std::filesystem::path> DialogPrompter::ChooseBackupFile(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptSave,
                       ChooserStartFolder(user_folder_, QDir::homePath().toStdString()));
}

std::optional<std::filesystem::path> DialogPrompter::ChooseRestoreFile(QWidget* parent) {
  return RunFileDialog(parent, QFileDialog::AcceptOpen,
                       ChooserStartFolder(user_folder_, QDir::homePath().toStdString()));
}

}  // namespace kelvoran::ui
