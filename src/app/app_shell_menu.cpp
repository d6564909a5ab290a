// SPDX-License-Identifier: GPL-3.0-or-later
// The shell's items in the window's button menu. On a desktop without a tray
// the window is the only way in, so About, the autostart choice and Exit must
// be reachable from it too.
#include <QAction>
#include <QMenu>
#include <QSignalBlocker>

#include "app/app_shell.h"

namespace kelvoran::app {

namespace {

QAction* AddCommandItem(QMenu& menu, const char* text_key, const TextSource& text,
                        std::function<void()> run) {
  QAction* action = menu.addAction(QString());
  QObject::connect(&menu, &QMenu::aboutToShow, action,
                   [action, text, text_key] { action->setText(Text(text, text_key)); });
  QObject::connect(action, &QAction::triggered, action, std::move(run));
  return action;
}

}  // namespace

void AppShell::AddShellItems(QMenu& menu) {
  menu.addSeparator();
  AddCommandItem(menu, "MENU_22", text_, [this] { RunCommand(WindowCommand::kAbout); });
  if (settings_.autostart.enabled && settings_.autostart.set) {
    QAction* autostart = menu.addAction(QString());
    autostart->setCheckable(true);
    // The check follows the entry on disk, which the tray's item also changes.
    connect(&menu, &QMenu::aboutToShow, autostart, [this, autostart] {
      autostart->setText(Text(text_, "MENU_AUTOSTART"));
      const QSignalBlocker quiet(autostart);
      autostart->setChecked(settings_.autostart.enabled());
    });
    connect(autostart, &QAction::toggled, this, [this, autostart](bool enabled) {
      const std::string error = settings_.autostart.set(enabled);
      if (error.empty()) {
        return;
      }
      {
        const QSignalBlocker quiet(autostart);
        autostart->setChecked(settings_.autostart.enabled());
      }
      WarnAutostartFailed(QString::fromStdString(error));
    });
  }
  AddCommandItem(menu, "MENU_33", text_, [this] { RunCommand(WindowCommand::kExit); });
}

}  // namespace kelvoran::app
