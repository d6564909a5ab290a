// The shell's message boxes, behind an interface so tests can record them
// instead of blocking on a modal box.
#pragma once

#include <QString>

class QWidget;

namespace kelvoran::app {

class Prompter {
 public:
  enum class Choice { kYes, kNo, kCancel };

  virtual ~Prompter() = default;
  // An information box with an OK button; returns when the user closed it.
  virtual void Inform(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A warning box with an OK button.
  virtual void Warn(QWidget* parent, const QString& caption, const QString& text) = 0;
  // A question with Yes, No and Cancel, Yes preselected; closing the box is
  // Cancel. A prompter that shows nothing answers No, which loses nothing.
  virtual Choice AskYesNoCancel(QWidget* /*parent*/, const QString& /*caption*/,
                                const QString& /*text*/) {
    return Choice::kNo;
  }
};

// QMessageBox, modal.
class MessageBoxPrompter final : public Prompter {
 public:
  void Inform(QWidget* parent, const QString& caption, const QString& text) override;
  void Warn(QWidget* parent, const QString& caption, const QString& text) override;
  Choice AskYesNoCancel(QWidget* parent, const QString& caption, const QString& text) override;
};

}  // namespace kelvoran::app
