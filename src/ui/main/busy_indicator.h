// SPDX-License-Identifier: GPL-3.0-or-later
// The busy indicator: a picture that turns through its frames every 50 ms
// while the keyboard is busy and disappears 100 ms after the work ends.
#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>

#include <vector>

class QLabel;

namespace kelvoran::ui {

class BusyIndicator : public QObject {
  Q_OBJECT

 public:
  // `picture` shows the frames; it is hidden until Start().
  BusyIndicator(QLabel& picture, std::vector<QImage> frames, QObject* parent = nullptr);

  // Shows the picture and starts turning (a pending hide is called off).
  void Start();
  // Hides the picture after the linger time, unless started again first.
  void Stop();

  bool IsRunning() const { return frame_timer_.isActive(); }
  // 0-based frame that shows next.
  int Frame() const { return frame_; }
  // Frames shown since Start(), for tests that check it really turns.
  int FramesShown() const { return frames_shown_; }

 private:
  void ShowNextFrame();
  void Hide();

  QLabel& picture_;
  std::vector<QImage> frames_;
  QTimer frame_timer_;
  QTimer linger_timer_;
  int frame_ = 0;
  int frames_shown_ = 0;
};

}  // namespace kelvoran::ui
