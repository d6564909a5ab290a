// A stand-in main window until the skinned one exists: a plain window that
// says which state the keyboard is in, with OK, Cancel and Apply buttons.
#pragma once

#include <QWidget>

#include "app/main_window_controller.h"
#include "app/text_source.h"

class QLabel;
class QPushButton;

namespace kelvoran::app {

class PlaceholderMainWindow final : public QWidget, public MainWindowController {
  Q_OBJECT

 public:
  // `device_note` describes where the keyboard comes from (for example the
  // simulated keyboard and its state file); it is shown under the state.
  PlaceholderMainWindow(TextSource text, QString device_note);

  void SetCommandSink(CommandSink sink) override { command_sink_ = std::move(sink); }
  QWidget* Window() override { return this; }
  bool IsKeyboardConnected() const override { return connected_; }
  void SetKeyboardConnected(bool connected) override;
  void ShowMainWindow() override;
  void HideMainWindow() override { hide(); }
  void MinimizeMainWindow() override { showMinimized(); }
  bool IsMainWindowVisible() const override { return isVisible(); }
  void ReloadFromDevice() override {}
  void ShowKeyboardState() override;
  void RefreshGKeyButtons() override {}
  void ApplyLanguage(uint32_t slot) override;
  void CloseEditors() override { activateWindow(); }
  bool ApplyChanges() override { return true; }
  void SetApplyEnabled(bool enabled) override;
  void FreeStores() override {}

  QString StateText() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void SendCommand(int command);

  TextSource text_;
  QString device_note_;
  CommandSink command_sink_;
  bool connected_ = false;
  QLabel* state_label_;
  QPushButton* apply_button_;
};

}  // namespace kelvoran::app
