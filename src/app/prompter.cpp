#include "app/prompter.h"

#include <QMessageBox>

namespace kelvoran::app {

void MessageBoxPrompter::Inform(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::information(parent, caption, text, QMessageBox::Ok);
}

void MessageBoxPrompter::Warn(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::warning(parent, caption, text, QMessageBox::Ok);
}

}  // namespace kelvoran::app
