// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/busy_indicator.h"

#include <QLabel>
#include <QPixmap>

#include "ui/main/main_controls.h"

namespace kelvoran::ui {

BusyIndicator::BusyIndicator(QLabel& picture, std::vector<QImage> frames, QObject* parent)
    : QObject(parent), picture_(picture), frames_(std::move(frames)) {
  frame_timer_.setInterval(main_controls::kBusyFrameMs);
  connect(&frame_timer_, &QTimer::timeout, this, &BusyIndicator::ShowNextFrame);
  linger_timer_.setSingleShot(true);
  linger_timer_.setInterval(main_controls::kBusyLingerMs);
  connect(&linger_timer_, &QTimer::timeout, this, &BusyIndicator::Hide);
  picture_.hide();
}

void BusyIndicator::Start() {
  // Calling off the linger first lets a Start within the linger time keep the picture up; an
  // indicator already turning keeps its frame and count.
  linger_timer_.stop();
  if (frame_timer_.isActive()) {
    return;
  }
  frames_shown_ = 0;
  picture_.show();
  picture_.raise();
  ShowNextFrame();
  frame_timer_.start();
}

void BusyIndicator::Stop() {
  // The linger is armed only once, so repeated Stop calls don't push the hide further out.
  if (frame_timer_.isActive() && !linger_timer_.isActive()) {
    linger_timer_.start();
  }
}

void BusyIndicator::ShowNextFrame() {
  if (!frames_.empty()) {
    picture_.setPixmap(QPixmap::fromImage(frames_[static_cast<size_t>(frame_) % frames_.size()]));
  }
  ++frames_shown_;
  // The frame wraps at the frame count, so three frames show 0, 1, 2, 0; with no frames it stays
  // 0.
  frame_ = (frame_ + 1) % static_cast<int>(frames_.empty() ? 1 : frames_.size());
}

void BusyIndicator::Hide() {
  frame_timer_.stop();
  picture_.hide();
}

}  // namespace kelvoran::ui
