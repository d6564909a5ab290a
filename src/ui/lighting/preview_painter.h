// SPDX-License-Identifier: GPL-3.0-or-later
// Paints the lighting preview on the main window's key buttons: a timer runs
// the preview engine one frame per 50 ms and switches the frame colour of
// each key button that does not show its colour yet. The timer only runs while someone can
// see it: window shown and not minimised, lighting panel on. A tray program
// must not spend CPU while it sits in the tray.
#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

#include "lighting/preview_engine.h"

class QWidget;

namespace kelvoran::ui {

class SkinButton;

class PreviewPainter final : public QObject {
  Q_OBJECT

 public:
  struct Hooks {
    std::function<bool()> panel_on;
    std::function<::kelvoran::lighting::PreviewInput()> input;
    std::function<SkinButton*(uint16_t button_id)> button;
  };
  static constexpr int kFirstPeriodMs = 100;
  static constexpr int kPeriodMs = 50;

  // Watches `window` for being shown, hidden and minimised.
  PreviewPainter(QWidget& window, Hooks hooks, ::kelvoran::lighting::RandomSource random = {});

  // The effect changed: the shared animations start afresh at the next frame.
  void RestartAnimation() { engine_.Restart(); }
  bool RestartPending() const { return engine_.RestartPending(); }
  // Starts or stops the timer after the panel was switched or the window
  // changed; the animation continues where it stopped.
  void UpdateRunning();
  bool IsRunning() const { return timer_.isActive(); }
  // One frame; the timer calls it.
  void Tick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool SomeoneLooks() const;
  void PaintFrame(const ::kelvoran::lighting::PreviewFrame& frame);
  void ClearPainted();

  QWidget& window_;
  Hooks hooks_;
  ::kelvoran::lighting::PreviewEngine engine_;
  QTimer timer_;
  bool started_once_ = false;
};

}  // namespace kelvoran::ui
