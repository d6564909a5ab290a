// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/picture_slider.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

#include "ui/skin/focus_ring.h"

namespace kelvoran::ui {
namespace {

// One notch of a standard mouse wheel.
constexpr int kWheelNotch = 120;
// A press counts this many pixels further along than it is.
constexpr int kPressLead = 10;

int TruncateToInt(double value) {
  constexpr double kLimit = 1e9;
  return static_cast<int>(std::clamp(std::trunc(value), -kLimit, kLimit));
}

// A screen reader hears the picture as the slider it is, with its value.
class PictureSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  explicit PictureSliderAccessible(PictureSlider* slider)
      : QAccessibleWidget(slider, QAccessible::Slider) {}

  // Hands out the value interface this class implements itself; every other request goes to the
  // widget base.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::ValueInterface) {
      return static_cast<QAccessibleValueInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
  }

  QVariant currentValue() const override { return Slider().Position(); }
  // Goes through SetPosition, so a value set here is clamped and redrawn but emits no
  // valueChanged.
  void setCurrentValue(const QVariant& value) override { Slider().SetPosition(value.toInt()); }
  QVariant maximumValue() const override { return Slider().Maximum(); }
  QVariant minimumValue() const override { return Slider().Minimum(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  PictureSlider& Slider() const { return *static_cast<PictureSlider*>(widget()); }
};

// Returning null for any other class leaves those objects to other factories.
QAccessibleInterface* PictureSliderAccessibleFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(PictureSlider::staticMetaObject.className())) {
    return nullptr;
  }
  auto* slider = qobject_cast<PictureSlider*>(object);
  // Qt's accessibility cache owns the interface from here on.
  return slider != nullptr ? new PictureSliderAccessible(slider) : nullptr;
}

void RegisterAccessibility() {
  // A function-local static runs its initializer once, so the factory is installed once however
  // many sliders are built.
  static const bool registered = [] {
    QAccessible::installFactory(PictureSliderAccessibleFactory);
    return true;
  }();
  (void)registered;
}

}  // namespace

PictureSlider::PictureSlider(QWidget* parent) : QWidget(parent) {
  RegisterAccessibility();
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
}

// A maximum below the minimum is raised to it, so (10, 5) gives the range 10 to 10; the position
// is then clamped into the new range.
void PictureSlider::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  SetPosition(position_);
}

void PictureSlider::SetPosition(int position) {
  position_ = std::clamp(position, minimum_, maximum_);
  update();
}

void PictureSlider::SetFaceBitmap(const QImage& face) {
  face_ = face;
  update();
}

void PictureSlider::SetVertical(bool vertical) {
  vertical_ = vertical;
  update();
}

void PictureSlider::SetSliderEnabled(bool enabled) {
  enabled_ = enabled;
  // Ending the drag here leaves later moves ignored until the next press.
  if (!enabled)
    dragging_ = false;
  update();
}

int PictureSlider::Length() const {
  return vertical_ ? height() : width();
}

// The result is not clamped; callers pass it through SetPosition. With width 200 and range 0 to
// 100, a horizontal press at x 50 counts as 60 and gives 30; an empty range or zero length gives
// the minimum.
int PictureSlider::PositionFromPixel(QPoint pixel) const {
  int length = Length();
  if (length <= 0 || maximum_ == minimum_)
    return minimum_;
  double along = vertical_ ? pixel.y() : pixel.x() + kPressLead;
  return minimum_ + TruncateToInt(along / length * (maximum_ - minimum_));
}

int PictureSlider::PixelFromPosition(int position) const {
  if (maximum_ == minimum_)
    return 0;
  // Maps back without the press lead: position 30 in 0 to 100 over 200 pixels lies at pixel 60.
  return TruncateToInt(static_cast<double>(position - minimum_) / (maximum_ - minimum_) * Length());
}

void PictureSlider::SetPositionAndNotify(int position) {
  SetPosition(position);
  Post();
}

void PictureSlider::paintEvent(QPaintEvent* /*event*/) {
  // With no face nothing is drawn, not even the focus ring.
  if (face_.isNull())
    return;
  QPainter painter(this);
  painter.drawImage(rect(), face_);
  if (hasFocus()) {
    DrawFocusRing(painter, rect());
  }
}

void PictureSlider::mousePressEvent(QMouseEvent* event) {
  if (!enabled_ || event->button() != Qt::LeftButton) {
    QWidget::mousePressEvent(event);
    return;
  }
  event->accept();
  // Taking the focus lets the keys work the slider after a click.
  setFocus(Qt::MouseFocusReason);
  wheel_enabled_ = true;
  dragging_ = true;
  QPoint pixel = event->position().toPoint();
  // Only a press off the current position's pixel moves the slider and announces the change.
  if (PixelAlong(pixel) != PixelFromPosition(position_)) {
    SetPositionAndNotify(PositionFromPixel(pixel));
  }
}

void PictureSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || !enabled_)
    return;
  QPoint pixel = event->position().toPoint();
  if (PixelAlong(pixel) != PixelFromPosition(position_)) {
    SetPositionAndNotify(PositionFromPixel(pixel));
  }
}

void PictureSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!enabled_ || event->button() != Qt::LeftButton) {
    QWidget::mouseReleaseEvent(event);
    return;
  }
  // The release always emits the position, changed or not, so a listener hears where the drag
  // ended.
  dragging_ = false;
  Post();
}

void PictureSlider::keyPressEvent(QKeyEvent* event) {
  if (!enabled_) {
    QWidget::keyPressEvent(event);
    return;
  }
  // Steps may run past the range because SetPosition clamps: Page Up at 5 with page size 10 and
  // minimum 0 lands on 0 rather than -5.
  int position = position_;
  switch (event->key()) {
    case Qt::Key_PageUp:
      position -= page_size_;
      break;
    case Qt::Key_PageDown:
      position += page_size_;
      break;
    case Qt::Key_End:
      position = maximum_;
      break;
    case Qt::Key_Home:
      position = minimum_;
      break;
    case Qt::Key_Right:
    case Qt::Key_Down:
      position += 1;
      break;
    case Qt::Key_Left:
    case Qt::Key_Up:
      position -= 1;
      break;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  event->accept();
  SetPositionAndNotify(position);
}

void PictureSlider::wheelEvent(QWheelEvent* event) {
  // The wheel works only between a press on the slider and the pointer leaving it; otherwise the
  // event goes on to the parent.
  if (!wheel_enabled_) {
    event->ignore();
    return;
  }
  event->accept();
  int delta = event->angleDelta().y();
  int position = position_;
  if (delta == kWheelNotch) {
    position -= 1;
  } else if (delta > kWheelNotch || delta < 0) {
    position += 1;
  }
  SetPositionAndNotify(position);
}

void PictureSlider::leaveEvent(QEvent* event) {
  wheel_enabled_ = false;
  QWidget::leaveEvent(event);
}

}  // namespace kelvoran::ui
