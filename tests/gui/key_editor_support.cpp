// SPDX-License-Identifier: GPL-3.0-or-later
#include "key_editor_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <QTest>

#include "model/key_buttons.h"

namespace kelvoran::ui::testing {

// The first ordinary button whose key code matches wins; without a match the result is 0.
uint16_t ButtonOfKey(model::KeyCode code) {
  for (const model::KeyButton& button : model::OrdinaryKeyButtons()) {
    if (button.key_code == code) {
      return button.button_id;
    }
  }
  return 0;
}

void SendEvdevKey(QObject* receiver, QEvent::Type type, uint16_t evdev_code, Qt::Key key,
                  bool repeat) {
  // No modifiers and no text. The native scan code is the only thing that carries the key, because
  // the editor captures by it.
  QKeyEvent event(type, key, Qt::NoModifier, evdev_code + 8u, 0, 0, QString(), repeat);
  QApplication::sendEvent(receiver, &event);
}

void PressEvdevKey(QObject* receiver, uint16_t evdev_code, Qt::Key key) {
  // Press before release, both sent to the same receiver.
  SendEvdevKey(receiver, QEvent::KeyPress, evdev_code, key);
  SendEvdevKey(receiver, QEvent::KeyRelease, evdev_code, key);
}

bool KeyEditorApp::SettledOnProfile() {
  // False if the link has reported no state, the window is still busy, or no profile is known once
  // kWholeAppGuardMs is up.
  return WaitFor(
      [&] { return tray->Link().LastState() && !Window().DeviceBusy() && Profile() >= 0; },
      kWholeAppGuardMs);
}

int KeyEditorApp::Profile() {
  // Negative while the keyboard's profile is not yet known, which is why SettledOnProfile checks
  // for >= 0.
  return Window().Presenter().Store().KnownCurrentProfile();
}

model::KeyAssignment KeyEditorApp::Stored(uint16_t record) {
  return Store().Assignment(Profile(), record);
}

void KeyEditorApp::Put(uint16_t record, const model::KeyAssignment& assignment) {
  const int profile = Profile();
  Store().Edit([&](model::StoreData& data) {
    // Put relies on a known profile that is not negative; the profile is read before the edit
    // starts.
    data.profiles[static_cast<size_t>(profile)][record] = assignment;
  });
}

void KeyEditorApp::Click(KeyEditorControl id) {
  // A real left click on the dialog's skinned button, so the control's own click handling runs.
  QTest::mouseClick(Dialog().Button(id), Qt::LeftButton);
}

}  // namespace kelvoran::ui::testing
