// SPDX-License-Identifier: GPL-3.0-or-later
// A slider drawn entirely from pictures: the owner hands it one picture per
// position, and it reports every change of position while the user works it.
#pragma once

#include <QImage>
#include <QWidget>

namespace kelvoran::ui {

class PictureSlider : public QWidget {
  Q_OBJECT

 public:
  explicit PictureSlider(QWidget* parent = nullptr);

  void SetRange(int minimum, int maximum);
  // Clamped to the range, then redrawn.
  void SetPosition(int position);
  void SetPageSize(int page_size) { page_size_ = page_size; }
  // Shown over the whole client area.
  void SetFaceBitmap(const QImage& face);
  void SetVertical(bool vertical);
  void SetSliderEnabled(bool enabled);

  int Minimum() const { return minimum_; }
  int Maximum() const { return maximum_; }
  int Position() const { return position_; }
  int PageSize() const { return page_size_; }
  bool IsVertical() const { return vertical_; }
  bool IsSliderEnabled() const { return enabled_; }
  bool WheelEnabled() const { return wheel_enabled_; }
  bool Dragging() const { return dragging_; }
  const QImage& FaceBitmap() const { return face_; }

  // Length in pixels along the slider: width, or height when vertical.
  int Length() const;
  int PositionFromPixel(QPoint pixel) const;
  int PixelFromPosition(int position) const;

 signals:
  // Every change the user makes, with the new position. Emitted directly;
  // connect queued to have it posted.
  void valueChanged(int position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  int PixelAlong(QPoint pixel) const { return vertical_ ? pixel.y() : pixel.x(); }
  void SetPositionAndNotify(int position);
  void Post() { emit valueChanged(position_); }

  int minimum_ = 0;
  int maximum_ = 100;
  int position_ = 0;
  int page_size_ = 10;
  bool vertical_ = false;
  bool enabled_ = true;
  bool dragging_ = false;
  bool wheel_enabled_ = false;
  QImage face_;
};

}  // namespace kelvoran::ui
