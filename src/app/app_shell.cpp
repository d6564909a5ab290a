// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_shell.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <cstdio>
#include <string>
#include <utility>

#include "app/hyper_link.h"
#include "ui/skin/freed_memory.h"

namespace kelvoran::app {

namespace {

// A private message on its way to the GUI thread.
class PrivateMessageEvent final : public QEvent {
 public:
  // Holds its own copy of the message, so the sender's object may be gone by the time the event is
  // delivered.
  explicit PrivateMessageEvent(const PrivateMessage& message)
      : QEvent(EventType()), message_(message) {}

  static QEvent::Type EventType() {
    // Registered once, on the first call, as a function-local static; every event of this class
    // carries that one type, which event() tests for.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
  }
  const PrivateMessage& Message() const { return message_; }

 private:
  PrivateMessage message_;
};

}  // namespace

AppShell::AppShell(TextSource text, MainWindowController& controller, model::Prompter& prompter,
                   ShellSettings settings, QObject* parent)
    : QObject(parent),
      text_(std::move(text)),
      controller_(controller),
      prompter_(prompter),
      settings_(std::move(settings)),
      tray_(text_, settings_.icons) {
  // Commands from the main window and from the tray menu both end in RunCommand, so the exiting_
  // check there covers both. tray_ is declared after text_ and settings_, so it is built from
  // their moved-in values.
  controller_.SetCommandSink([this](WindowCommand command) { RunCommand(command); });
  connect(&tray_, &TrayIcon::commandRequested, this, &AppShell::RunCommand);
  tray_.AddAutostartChoice(settings_.autostart);
  tray_.SetHost(settings_.tray_host);
  connect(&tray_, &TrayIcon::autostartFailed, this, &AppShell::WarnAutostartFailed);
  // No pending changes at start.
  controller_.SetApplyEnabled(false);
}

QWidget* AppShell::ShownWindow() const {
  return controller_.IsMainWindowVisible() ? controller_.Window() : nullptr;
}

void AppShell::WarnAutostartFailed(const QString& reason) {
  prompter_.Warn((Text(text_, "AUTOSTART_FAILED") + QStringLiteral("\n") + reason).toStdString());
}

AppShell::~AppShell() {
  // QPointer is null once the box has deleted itself, and deleting null does nothing. The listener
  // is released here only if ExitApplication has not already done it.
  delete about_box_.data();
  if (listener_) {
    listener_->Release();
  }
}

void AppShell::AdoptInstance(std::unique_ptr<InstanceServer> server) {
  listener_ = std::make_unique<InstanceListener>(
      std::move(server), [this](const PrivateMessage& message) { HandleExternalMessage(message); });
}

void AppShell::Start(bool system_tray) {
  if (system_tray) {
    tray_.Add();
  }
  // Both are posted and not sent, so they run only once the event loop runs, UM_INIT first: the
  // window hides, then every text is set.
  PostMessage(MakeMessage(kUmInit));
  PostMessage(MakeMessage(kUmLanguage, language_slot_));
}

void AppShell::RunCommand(WindowCommand command) {
  // Once ExitApplication has begun, every command is dropped, whether it comes from the window,
  // the tray or another instance.
  if (exiting_) {
    return;
  }
  switch (command) {
    case WindowCommand::kOpen:
      OpenMainWindow();
      break;
    case WindowCommand::kTrayAbout:
    case WindowCommand::kAbout:
      ShowAboutBox();
      break;
    case WindowCommand::kExit:
    case WindowCommand::kClose:
      ExitAsking();
      break;
    case WindowCommand::kMinimize:
      controller_.MinimizeMainWindow();
      break;
    case WindowCommand::kOk:
      controller_.ApplyChanges();
      HideMainWindow();
      break;
    case WindowCommand::kCancel:
      HideMainWindow();
      break;
    case WindowCommand::kRestore:
    case WindowCommand::kBackup:
    case WindowCommand::kUpdate:
      // The main window's own; they do not reach the shell.
      break;
  }
}

void AppShell::OpenMainWindow() {
  if (controller_.IsKeyboardConnected()) {
    controller_.ShowMainWindow();
    return;
  }
  // The window stays hidden: there is nothing to show without a keyboard.
  prompter_.Warn(Text(text_, "MAIN_NO_DEVICE_PROMPT").toStdString());
}

void AppShell::ExitAsking() {
  // While an Apply chosen at the exit question is still running, further Exit or Close commands
  // are ignored, so the question is not asked twice.
  if (applying_before_exit_) {
    return;
  }
  if (!controller_.HasUnappliedEdits()) {
    ExitApplication();
    return;
  }
  const model::Prompter::Choice choice =
      prompter_.AskYesNoCancel(Text(text_, "EXIT_APPLY_PROMPT").toStdString());
  if (exiting_) {
    return;  // ended while the question was open (UM_KILL, a signal)
  }
  switch (choice) {
    case model::Prompter::Choice::kYes:
      if (!controller_.ApplyChanges()) {
        ExitApplication();  // no device work any more: keep the edits instead
        return;
      }
      applying_before_exit_ = true;
      // The exit waits until the device is idle; ExitAfterApply then checks whether the edits
      // really reached the keyboard.
      controller_.WhenDeviceIdle([this] { ExitAfterApply(); });
      return;
    case model::Prompter::Choice::kNo:
      if (EditsKeptForTheNextStart()) {
        ExitApplication();
      }
      return;
    case model::Prompter::Choice::kCancel:
      return;
  }
}

bool AppShell::EditsKeptForTheNextStart() {
  std::string error;
  // std::exchange returns the old flag and sets it. On the first failure it returns false, so the
  // user is warned and the program stays. On any later failure it returns true without a warning,
  // and the program exits.
  if (controller_.KeepUnappliedEdits(error) || std::exchange(edits_not_kept_told_, true)) {
    return true;
  }
  QString text = Text(text_, "EXIT_EDITS_NOT_KEPT_STAYING");
  text.replace(QStringLiteral("%s"), QString::fromStdString(error));
  prompter_.Warn(text.toStdString());
  return false;
}

void AppShell::ExitAfterApply() {
  applying_before_exit_ = false;
  // A failed Apply has told the user why; the program stays so the edits
  // can be applied or kept by another Exit.
  if (!controller_.HasUnappliedEdits()) {
    ExitApplication();
  }
}

void AppShell::SessionEnding() {
  // Unlike ExitApplication, this only saves the edits: the tray, the window and Apply are left as
  // they are.
  if (exiting_) {
    return;
  }
  std::string error;
  if (!controller_.KeepUnappliedEdits(error)) {
    std::fprintf(stderr, "kelvoran: unapplied changes not saved for the next start: %s\n",
                 error.c_str());
  }
}

void AppShell::HandleMessage(const PrivateMessage& message) {
  if (exiting_ || !IsActionable(message)) {
    return;
  }
  switch (message.number) {
    case kUmKill.number:
      // Nobody to ask: the edits stay in the working file.
      ExitApplication();
      break;
    case kUmOpen.number:
      RunCommand(WindowCommand::kOpen);
      break;
    case kUmInit.number:
      HideMainWindow();
      break;
    case kUmProfileReload.number:
      controller_.ReloadFromDevice();
      controller_.ShowKeyboardState();
      break;
    case kUmGkeyRefresh.number:
      controller_.RefreshGKeyButtons();
      break;
    case kUmCloseEditors.number:
      CloseEditors();
      break;
    case kUmLanguage.number: {
      // The clamped slot is stored, so later Start-style messages and new about boxes use the same
      // value. The about box gets a copy carrying that clamped slot, not the raw parameter.
      language_slot_ = ClampLanguageSlot(message.param);
      const PrivateMessage passed_on = MakeMessage(kUmLanguage, language_slot_);
      if (about_box_) {
        about_box_->HandleLanguageMessage(passed_on);
      }
      controller_.ApplyLanguage(language_slot_);
      tray_.RefreshMenuTexts();
      break;
    }
    default:
      break;
  }
}

void AppShell::HandleExternalMessage(const PrivateMessage& message) {
  if (IsAcceptedFromOutside(message)) {
    // The parameter is replaced with 0, so another process can pick a message but never its value.
    HandleMessage(PrivateMessage{message.number, message.tag, 0});
  }
}

void AppShell::PostMessage(const PrivateMessage& message) {
  QCoreApplication::postEvent(this, new PrivateMessageEvent(message));
}

void AppShell::SendMessage(const PrivateMessage& message) {
  // On the GUI thread a BlockingQueuedConnection would wait on itself forever, so the message is
  // handled directly.
  if (QThread::currentThread() == thread()) {
    HandleMessage(message);
    return;
  }
  QMetaObject::invokeMethod(
      this, [this, message] { HandleMessage(message); }, Qt::BlockingQueuedConnection);
}

bool AppShell::event(QEvent* event) {
  if (event->type() == PrivateMessageEvent::EventType()) {
    // The event is consumed here; every other event type goes to QObject.
    HandleMessage(static_cast<PrivateMessageEvent*>(event)->Message());
    return true;
  }
  return QObject::event(event);
}

void AppShell::OnKeyboardNotification(uint16_t value) {
  tray_.PostNotification(value);
}

bool AppShell::ShowAboutBox() {
  // Returns false both when a box is already open and during exit, so no box appears while the
  // program is shutting down.
  if (about_box_ || exiting_) {
    return false;
  }
  AboutBoxParts parts{text_, settings_.web_address, tray_.StateIconImage(StateIcon::kNoKeyboard),
                      settings_.open_link, settings_.open_help};
  // Modeless: it does not block the main window. Over a shown window it is
  // that window's transient, which Wayland needs to place it anywhere near.
  auto* box = new AboutBox(std::move(parts), prompter_, ShownWindow());
  // The box deletes itself once closed. The finished handler clears about_box_ only if it still
  // points to this box, and asks for freed memory to be returned.
  box->setAttribute(Qt::WA_DeleteOnClose);
  about_box_ = box;
  connect(box, &QDialog::finished, this, [this, box] {
    if (about_box_ == box) {
      about_box_ = nullptr;
    }
    ui::ReturnFreedMemorySoon();
  });
  box->show();
  // The texts are filled in after show(), through the same language path that later updates them.
  box->HandleLanguageMessage(MakeMessage(kUmLanguage, language_slot_));
  return true;
}

void AppShell::CloseAboutBox() {
  if (about_box_) {
    // reject() emits finished, which clears about_box_, and WA_DeleteOnClose then deletes the box.
    about_box_->reject();
  }
}

void AppShell::CloseEditors() {
  CloseAboutBox();
  controller_.CloseEditors();
}

void AppShell::ExitApplication() {
  if (exiting_) {
    return;
  }
  // HideMainWindow and CloseEditors run before exiting_ is set. Setting exiting_ before the
  // listener is released means any message still handled afterwards is dropped by HandleMessage
  // and RunCommand.
  HideMainWindow();
  CloseEditors();
  exiting_ = true;
  if (listener_) {
    listener_->Release();
  }
  tray_.Remove();
  // Before Apply is switched off: the working file keeps them marked as not
  // on the keyboard, and the next start takes them back.
  std::string error;
  if (!controller_.KeepUnappliedEdits(error)) {
    std::fprintf(stderr, "kelvoran: unapplied changes not saved for the next start: %s\n",
                 error.c_str());
    QString text = Text(text_, "EXIT_EDITS_NOT_KEPT");
    text.replace(QStringLiteral("%s"), QString::fromStdString(error));
    prompter_.Warn(text.toStdString());
  }
  // Apply is switched off only after the edits were saved, as the comment above requires. The
  // stores are freed last, just before exitFinished.
  controller_.SetApplyEnabled(false);
  controller_.FreeStores();
  emit exitFinished();
}

}  // namespace kelvoran::app
