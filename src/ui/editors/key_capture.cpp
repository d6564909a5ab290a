// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editors/key_capture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

namespace kelvoran::ui {

// Only the native scan code is used. The event's Qt key and text play no part, so any event with
// the right scan code gives the same result.
model::KeyCode KeyCodeFromEvent(const QKeyEvent& event) {
  return model::KeyCodeFromX11Keycode(event.nativeScanCode());
}

model::KeyPhase PhaseOfEvent(const QKeyEvent& event) {
  // Auto-repeat sends a marked release before each marked press.
  if (event.isAutoRepeat()) {
    return model::KeyPhase::kRepeat;
  }
  // Events that do not repeat are told apart by type alone; any type other than KeyRelease counts
  // as a press.
  return event.type() == QEvent::KeyRelease ? model::KeyPhase::kRelease : model::KeyPhase::kPress;
}

// Under Wayland the answer is true without looking at the desktop name.
bool DesktopKeepsSuperKeys() {
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    return true;
  }
  // The value is upper-cased and matched by substring, so a colon-separated list such as
  // "ubuntu:GNOME" matches. An unset variable gives an empty string, which matches none, so the
  // result is false.
  const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
  static const QStringList kKeepers = {QStringLiteral("GNOME"),    QStringLiteral("KDE"),
                                       QStringLiteral("UNITY"),    QStringLiteral("CINNAMON"),
                                       QStringLiteral("PANTHEON"), QStringLiteral("BUDGIE")};
  for (const QString& keeper : kKeepers) {
    if (desktop.contains(keeper)) {
      return true;
    }
  }
  return false;
}

ApplicationKeyFilter::ApplicationKeyFilter(QWidget* owner) : QObject(owner), owner_(owner) {}

ApplicationKeyFilter::~ApplicationKeyFilter() {
  SetInstalled(false);
}

// Returning early when nothing changes avoids installing the filter twice. Without an application
// object nothing happens and installed_ keeps its old value.
void ApplicationKeyFilter::SetInstalled(bool installed) {
  if (installed == installed_ || QCoreApplication::instance() == nullptr) {
    return;
  }
  installed_ = installed;
  if (installed) {
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

// Events that are not keys pass on untouched. Keys pass on untouched while a different modal
// window is active. When no modal window is up, or the owner is the modal one, HandleKey decides;
// a false from it falls back to the base filter.
bool ApplicationKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
    return QObject::eventFilter(watched, event);
  }
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != owner_) {
    return QObject::eventFilter(watched, event);
  }
  return HandleKey(static_cast<const QKeyEvent&>(*event)) || QObject::eventFilter(watched, event);
}

KeyCaptureFilter::KeyCaptureFilter(KeyboardChosen keyboard_chosen, Captured captured,
                                   QWidget* owner)
    : ApplicationKeyFilter(owner),
      keyboard_chosen_(std::move(keyboard_chosen)),
      captured_(std::move(captured)) {}

bool KeyCaptureFilter::HandleKey(const QKeyEvent& key) {
  const model::KeyCode code = KeyCodeFromEvent(key);
  // This is read on every event, so switching between keyboard and mouse takes effect on the next
  // key.
  const bool keyboard = keyboard_chosen_();
  switch (model::JudgeKeyEvent(code, PhaseOfEvent(key), keyboard)) {
    case model::CaptureVerdict::kPass:
      return false;
    case model::CaptureVerdict::kCapture:
      captured_(code);
      return true;
    case model::CaptureVerdict::kSwallow:
      // With the mouse chosen only the keys it captures are taken; the others
      // work the controls (Tab, the mouse list's arrows), or none could be
      // reached from the keyboard.
      return keyboard;
  }
  // Reached only if JudgeKeyEvent returns a value outside the three cases; such an event is
  // swallowed.
  return true;
}

}  // namespace kelvoran::ui
