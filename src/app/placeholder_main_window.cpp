#include "app/placeholder_main_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelvoran::app {

PlaceholderMainWindow::PlaceholderMainWindow(TextSource text, QString device_note)
    : text_(std::move(text)),
      device_note_(std::move(device_note)),
      state_label_(new QLabel(this)),
      apply_button_(new QPushButton(QStringLiteral("Apply"), this)) {
  // No taskbar button until the user opens the window.
  setWindowFlag(Qt::Tool, true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(state_label_);
  // The note gets its own label only when it is not empty.
  if (!device_note_.isEmpty()) {
    layout->addWidget(new QLabel(device_note_, this));
  }
  auto* buttons = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addWidget(apply_button_);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] { SendCommand(kCommandOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { SendCommand(kCommandCancel); });
  connect(apply_button_, &QPushButton::clicked, this, [this] { ApplyChanges(); });
  // Apply stays disabled until SetApplyEnabled(true).
  apply_button_->setEnabled(false);
  // The slot is ignored, so 0 only sets the title.
  ApplyLanguage(0);
  ShowKeyboardState();
}

void PlaceholderMainWindow::SetKeyboardConnected(bool connected) {
  connected_ = connected;
  ShowKeyboardState();
}

void PlaceholderMainWindow::ShowMainWindow() {
  // Clearing Qt::Tool gives the window a taskbar button. Changing window flags hides a widget, so
  // showNormal must follow to show it again.
  setWindowFlag(Qt::Tool, false);
  showNormal();
  raise();
  activateWindow();
}

QString PlaceholderMainWindow::StateText() const {
  return connected_ ? QStringLiteral("Keyboard connected.")
                    : QStringLiteral("No keyboard connected.");
}

void PlaceholderMainWindow::ShowKeyboardState() {
  state_label_->setText(StateText());
}

void PlaceholderMainWindow::ApplyLanguage(uint32_t /*slot*/) {
  setWindowTitle(Text(text_, "MAIN_CAPTION"));
}

void PlaceholderMainWindow::SetApplyEnabled(bool enabled) {
  apply_button_->setEnabled(enabled);
}

void PlaceholderMainWindow::closeEvent(QCloseEvent* event) {
  // Closing only hides: the program stays in the tray until it is told to exit.
  event->ignore();
  // Closing is then handled exactly like pressing Cancel.
  SendCommand(kCommandCancel);
}

void PlaceholderMainWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    SendCommand(kCommandCancel);
    return;
  }
  // Keys other than Escape go to the base handler.
  QWidget::keyPressEvent(event);
}

// With no sink set, every command just hides the window.
void PlaceholderMainWindow::SendCommand(int command) {
  if (command_sink_) {
    command_sink_(command);
  } else {
    hide();
  }
}

}  // namespace kelvoran::app
