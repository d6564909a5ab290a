// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lighting/preview_painter.h"

#include <QColor>
#include <QEvent>
#include <QWidget>

#include <random>
#include <utility>

#include "model/key_buttons.h"
#include "ui/skin/skin_button.h"

namespace kelvoran::ui {
namespace {

constexpr uint16_t kRightWinButton = 1087;

::kelvoran::lighting::RandomSource DefaultRandom() {
  return [engine = std::minstd_rand(std::random_device{}())]() mutable {
    return static_cast<uint32_t>(engine());
  };
}

// The buttons the preview paints: the ordinary keys and Fn, without Right Win
// and the G keys.
bool Painted(const model::KeyButton& button) {
  return button.button_id != kRightWinButton && button.key_number != model::kGKeyNumber;
}

QColor ToQColor(model::Rgb colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

}  // namespace

PreviewPainter::PreviewPainter(QWidget& window, Hooks hooks,
                               ::kelvoran::lighting::RandomSource random)
    : window_(window),
      hooks_(std::move(hooks)),
      engine_(random ? std::move(random) : DefaultRandom()) {
  // The timer is single-shot because Tick restarts it after each frame; a Tick that finds nobody
  // looking therefore ends the chain instead of leaving timeouts firing in the tray.
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, &PreviewPainter::Tick);
  window_.installEventFilter(this);
}

bool PreviewPainter::SomeoneLooks() const {
  // The panel_on hook is tested before it is called, so an unset hook counts as the panel being
  // off and the preview stays still.
  return window_.isVisible() && !window_.isMinimized() && hooks_.panel_on && hooks_.panel_on();
}

void PreviewPainter::UpdateRunning() {
  if (!SomeoneLooks()) {
    timer_.stop();
    return;
  }
  // An active timer is left running so that repeated show or state events don't reset its period;
  // only the first start waits 100 ms, and later restarts wait 50 ms.
  if (!timer_.isActive())
    timer_.start(started_once_ ? kPeriodMs : kFirstPeriodMs);
  started_once_ = true;
}

void PreviewPainter::Tick() {
  if (!SomeoneLooks()) {
    UpdateRunning();
    return;
  }
  // The engine advances only when a frame is really painted, so the animation resumes where it
  // stopped after the window was hidden.
  PaintFrame(engine_.Advance(hooks_.input()));
  timer_.start(kPeriodMs);
}

void PreviewPainter::PaintFrame(const ::kelvoran::lighting::PreviewFrame& frame) {
  using Kind = ::kelvoran::lighting::PreviewFrame::Kind;
  if (frame.kind == Kind::kKeep)
    return;  // per-key colours belong to the panel
  if (frame.kind == Kind::kClear) {
    ClearPainted();
    return;
  }
  // Compared with what the button shows, not with the previous frame: the
  // panel clears and repaints keys too.
  for (const model::KeyButton& key : model::PaintableButtons()) {
    const auto& colour = frame.colours[key.key_number];
    if (!Painted(key) || !colour)
      continue;
    SkinButton* button = hooks_.button(key.button_id);
    const QColor wanted = ToQColor(*colour);
    // Buttons already in frame mode with the wanted colour are skipped, so an unchanged key costs
    // no SetFrame call.
    if (button && !(button->IsFrameMode() && button->FrameColor() == wanted))
      button->SetFrame(wanted, true);
  }
}

void PreviewPainter::ClearPainted() {
  for (const model::KeyButton& key : model::PaintableButtons()) {
    if (!Painted(key))
      continue;
    SkinButton* button = hooks_.button(key.button_id);
    // Only buttons in frame mode are reset; keys the panel painted some other way keep their look.
    if (button && button->IsFrameMode())
      button->SetFrame(QColor(), false);
  }
}

bool PreviewPainter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_) {
    switch (event->type()) {
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::WindowStateChange:
        UpdateRunning();
        break;
      default:
        break;
    }
  }
  // The filter only watches the window; every event still reaches QObject's default handling.
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvoran::ui
