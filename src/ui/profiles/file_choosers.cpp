// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/profiles/file_choosers.h"

#include <QFileDialog>
#include <QStringList>

namespace kelvoran::ui {

namespace {

// The only extra shared by the three choosers: all start with the dialog's read-only option off,
// and all answer the same way, with the first selected file, or nothing when the dialog was not
// accepted or no file came back.
const QStringList kProfileFilters = {QStringLiteral("Profile files (*.fwc)"),
                                     QStringLiteral("All files (*)")};

std::optional<std::filesystem::path> Run(QFileDialog& dialog) {
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  // The chosen name goes to a path through a plain std::string conversion of the dialog's text.
  return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

// Turns a path into the text the dialog expects, through its std::string form.
QString FromPath(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

}  // namespace

// Starts in the folder of `proposed` with its file name typed in, so the user can accept the
// proposal as it is.
std::optional<std::filesystem::path> ChooseNewProfileFile(QWidget* parent,
                                                          const std::filesystem::path& proposed) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(QStringLiteral("fwc"));
  dialog.setNameFilters(kProfileFilters);
  // The folder and the name are set apart: the dialog is pointed at the folder and only the name
  // is typed into the name field.
  dialog.setDirectory(FromPath(proposed.parent_path()));
  dialog.selectFile(FromPath(proposed.filename()));
  return Run(dialog);
}

// Opens in `folder` and accepts only a file that exists; the filters offer profile files first,
// all files second.
std::optional<std::filesystem::path> ChooseProfileFile(QWidget* parent,
                                                       const std::filesystem::path& folder) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(QStringLiteral("fwc"));
  dialog.setNameFilters(kProfileFilters);
  dialog.setDirectory(FromPath(folder));
  return Run(dialog);
}

// Like ChooseProfileFile but without the profile filters.
std::optional<std::filesystem::path> ChooseProgramFile(QWidget* parent,
                                                       const std::filesystem::path& folder) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // Programs here carry no ".exe": every file is offered, the start checks.
  dialog.setNameFilter(QStringLiteral("All files (*)"));
  dialog.setDirectory(FromPath(folder));
  return Run(dialog);
}

}  // namespace kelvoran::ui
