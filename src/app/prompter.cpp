/*
 * Shows the shell's prompts as modal QMessageBox dialogs; each call blocks until the user closes
 * the box.
 */
#include "app/prompter.h"

#include <QMessageBox>

namespace kelvoran::app {

void MessageBoxPrompter::Inform(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

Prompter::Choice MessageBoxPrompter::AskYesNoCancel(QWidget* parent, const QString& caption,
                                                    const QString& text) {
  // Yes is the default button. Any result other than Yes or No, such as Cancel from Escape or from
  // closing the box, becomes kCancel.
  switch (QMessageBox::question(parent, caption, text,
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

void MessageBoxPrompter::Warn(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

}  // namespace kelvoran::app
