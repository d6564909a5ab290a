// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor inside the whole application, as the tests that drive it
// open it: the keyboard's current profile known, the dialog and its
// controls, and key events carrying the native codes the editor captures by.
#pragma once

#include <QEvent>
#include <QObject>

#include <cstdint>

#include "model/key_table.h"
#include "ui/editors/key_editor.h"
#include "whole_app_support.h"

namespace kelvoran::ui::testing {

// The main window's button of an ordinary key; 0 for a key without one.
uint16_t ButtonOfKey(model::KeyCode code);

// A key event as the window system delivers it: the evdev code plus 8.
void SendEvdevKey(QObject* receiver, QEvent::Type type, uint16_t evdev_code,
                  Qt::Key key = Qt::Key_unknown, bool repeat = false);
// The key pressed and released.
void PressEvdevKey(QObject* receiver, uint16_t evdev_code, Qt::Key key = Qt::Key_unknown);

struct KeyEditorApp : WholeApp {
  using WholeApp::WholeApp;

  // Until the link is up, the window's work is done and the keyboard's
  // current profile is known: the editor edits that profile.
  bool SettledOnProfile();
  int Profile();
  KeyEditor& Editor() { return tray->KeyEditor(); }
  KeyEditorDialog& Dialog() { return *Editor().Dialog(); }
  // The current profile's record, and one put there as an edit.
  model::KeyAssignment Stored(uint16_t record);
  void Put(uint16_t record, const model::KeyAssignment& assignment);
  void Click(KeyEditorControl id);
  template <typename Widget>
  Widget* Control(KeyEditorControl id) {
    return qobject_cast<Widget*>(Dialog().Control(id));
  }
};

}  // namespace kelvoran::ui::testing
