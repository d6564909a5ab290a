// SPDX-License-Identifier: GPL-3.0-or-later
// Key capture for the key editor's single-key page: an application-wide
// event filter that judges every key event of this program by the key
// editor's rules, swallows what they say and reports captured keys.
#pragma once

#include <QObject>

#include <functional>

#include "model/key_editing.h"
#include "model/key_table.h"

class QKeyEvent;
class QWidget;

namespace kelvoran::ui {

// The key code of a key event, from its native scan code alone (X11 and
// Wayland keycodes are the evdev codes plus 8), so tests can build the
// event. 0 when the key is unknown.
model::KeyCode KeyCodeFromEvent(const QKeyEvent& event);
model::KeyPhase PhaseOfEvent(const QKeyEvent& event);

// Whether this desktop is known to take the Super keys for itself (its
// launcher or overview), so they may never reach the editor: Wayland
// sessions and the desktops that bind them by default.
bool DesktopKeepsSuperKeys();

// An application-wide filter of the key events meant for `owner` (the
// editor): while another modal window (a message box) is in front of it,
// that window gets its keys. What to do with a key is the subclass's.
class ApplicationKeyFilter : public QObject {
  Q_OBJECT

 public:
  explicit ApplicationKeyFilter(QWidget* owner);
  ~ApplicationKeyFilter() override;

  // Installs or removes the filter on the application; idempotent.
  void SetInstalled(bool installed);
  bool Installed() const { return installed_; }

 protected:
  // True swallows the event.
  virtual bool HandleKey(const QKeyEvent& key) = 0;
  bool eventFilter(QObject* watched, QEvent* event) final;

 private:
  QWidget* owner_;
  bool installed_ = false;
};

class KeyCaptureFilter final : public ApplicationKeyFilter {
  Q_OBJECT

 public:
  using KeyboardChosen = std::function<bool()>;
  using Captured = std::function<void(model::KeyCode code)>;

  KeyCaptureFilter(KeyboardChosen keyboard_chosen, Captured captured, QWidget* owner);

 protected:
  bool HandleKey(const QKeyEvent& key) override;

 private:
  KeyboardChosen keyboard_chosen_;
  Captured captured_;
};

}  // namespace kelvoran::ui
