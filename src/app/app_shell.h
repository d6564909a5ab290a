// SPDX-License-Identifier: GPL-3.0-or-later
// The application shell around the main window: it routes the window commands
// and the private messages, keeps the tray icon and the about box, follows the
// keyboard's presence for the tray and the one automatic showing, and takes
// everything down in order on exit. It lives on the GUI thread; the Post and
// Send functions are the ways in from other threads.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "app/about_box.h"
#include "app/app_locations.h"
#include "app/instance_listener.h"
#include "app/main_window_controller.h"
#include "app/private_messages.h"
#include "app/text_source.h"
#include "app/tray_icon.h"
#include "model/prompter.h"

namespace kelvoran::app {

struct ShellSettings {
  QString web_address;
  std::map<StateIcon, QIcon> icons;  // missing ones are drawn
  LinkOpener open_link;              // empty: nothing opens
  std::function<void()> open_help;   // F1
  AutostartChoice autostart;         // empty: no autostart item in the tray menu
  TrayHost tray_host;                // how the desktop's tray is looked for
};

class AppShell : public QObject {
  Q_OBJECT

 public:
  AppShell(TextSource text, MainWindowController& controller, model::Prompter& prompter,
           ShellSettings settings, QObject* parent = nullptr);
  ~AppShell() override;

  // Start-up, in this order: the instance socket (from ClaimInstance) starts
  // listening; Start() adds the tray
  // icon (a real one when `system_tray` and the desktop has a tray) and posts
  // UM_INIT so the window hides once the event loop runs.
  void AdoptInstance(std::unique_ptr<InstanceServer> server);
  void Start(bool system_tray);

  // One window command, from the window, the tray menu or another instance.
  void RunCommand(WindowCommand command);

  // Acts on one private message; one with a wrong tag does nothing.
  void HandleMessage(const PrivateMessage& message);
  // A message from another process: only UM_OPEN, UM_KILL and UM_GKEY_REFRESH.
  void HandleExternalMessage(const PrivateMessage& message);
  // Any thread: queue the message for the GUI thread.
  void PostMessage(const PrivateMessage& message);
  // Any thread: queue it and wait until it has been handled (directly when
  // called on the GUI thread). Must not be used while the GUI thread waits for
  // the caller.
  void SendMessage(const PrivateMessage& message);

  // A keyboard notification value; only the tray icon values act here.
  void OnKeyboardNotification(uint16_t value);

  // Opens the about box unless it is open already; true when one was opened.
  bool ShowAboutBox();
  void CloseAboutBox();
  AboutBox* CurrentAboutBox() const { return about_box_.data(); }
  // UM_CLOSE_EDITORS: the about box and the main window's editors close.
  void CloseEditors();

  // Hide, close editors, release the instance, remove
  // the tray icon, keep unapplied edits in the working file for the next
  // start (a warning when that fails), disable Apply, free the stores, then
  // exitFinished(). Runs once. UM_KILL, a termination signal and the end of
  // the session come here without a question.
  void ExitApplication();
  // The session is ending (the desktop's logout asks for the program's
  // data): unapplied edits go to the working file; the program runs on
  // until it is told to quit.
  void SessionEnding();
  bool IsExiting() const { return exiting_; }

  TrayIcon& Tray() { return tray_; }
  // Adds About, the autostart choice and Exit to `menu` (the window's button
  // menu), so they are reachable where the desktop has no tray.
  void AddShellItems(QMenu& menu);
  bool IsListening() const { return listener_ && listener_->IsListening(); }

 signals:
  // The orderly exit is done; the program's event loop should end.
  void exitFinished();

 protected:
  bool event(QEvent* event) override;

 private:
  void OpenMainWindow();
  // Exit and the close button: with unapplied edits, asks whether to apply
  // them first (Yes applies, then exits once the keyboard has them; No
  // exits keeping them, or stays once when the disk cannot keep them;
  // Cancel stays).
  void ExitAsking();
  // "No" to the exit question promises the edits for the next start: true
  // when the working file keeps them, or when the user was told once that it
  // cannot and answers No again.
  bool EditsKeptForTheNextStart();
  void ExitAfterApply();
  void HideMainWindow() { controller_.HideMainWindow(); }
  void WarnAutostartFailed(const QString& reason);
  // The main window while it is shown (a dialog's transient parent), else null.
  QWidget* ShownWindow() const;

  TextSource text_;
  MainWindowController& controller_;
  model::Prompter& prompter_;
  ShellSettings settings_;
  bool exiting_ = false;
  // Apply runs before the exit the user chose; exit commands wait for it.
  bool applying_before_exit_ = false;
  bool edits_not_kept_told_ = false;
  uint32_t language_slot_ = 0;
  TrayIcon tray_;
  QPointer<AboutBox> about_box_;
  std::unique_ptr<InstanceListener> listener_;
};

}  // namespace kelvoran::app
