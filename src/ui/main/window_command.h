// SPDX-License-Identifier: GPL-3.0-or-later
// The commands a window, the tray menu or another instance can give the
// program. Whoever sends one gets the same effect; the application shell
// (app/app_shell.h) carries out those the main window hands on.
#pragma once

namespace kelvoran::ui {

enum class WindowCommand {
  kOk,         // apply the pending changes, then hide
  kCancel,     // hide (also Esc and the close box)
  kAbout,      // the window's own "About" item
  kMinimize,   // minimise
  kClose,      // the close button: like kExit, asks about unapplied edits
  kOpen,       // show the window (needs a keyboard)
  kTrayAbout,  // the tray menu's "About": opens the about box
  kExit,       // ask about unapplied edits, hide, then exit the program
  kRestore,    // restore the profiles from a file
  kBackup,     // back the profiles up to a file
  kUpdate,     // the firmware update launcher
};

}  // namespace kelvoran::ui
