// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skin_button.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCursor>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QToolTip>

#include <cmath>
#include <numbers>
#include <utility>

#include "ui/skin/focus_ring.h"

namespace kelvoran::ui {
namespace {

// Text weights: regular, and regular combined with bold (bit-wise, which gives
// 956) for rotated, re-centred text.
constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;

int FaceIndex(ButtonFace face) {
  switch (face) {
    case ButtonFace::kHover:
      return 1;
    case ButtonFace::kPressed:
      return 2;
    case ButtonFace::kDisabled:
      return 3;
    case ButtonFace::kActive:
      return 4;
    case ButtonFace::kNormal:
    case ButtonFace::kToggleOff:
    case ButtonFace::kToggleOn:
      break;
  }
  return 0;
}

Qt::Alignment AlignmentFor(int format) {
  Qt::Alignment align = Qt::AlignLeft;
  if (format & kTextRight) {
    align = Qt::AlignRight;
  } else if (format & kTextCentre) {
    align = Qt::AlignHCenter;
  }
  if (!(format & kTextSingleLine))
    return align | Qt::AlignTop;
  if (format & kTextBottom)
    return align | Qt::AlignBottom;
  if (format & kTextVCentre)
    return align | Qt::AlignVCenter;
  return align | Qt::AlignTop;
}

// What a screen reader learns of a skinned button: its role from how it
// behaves (a switch is a check box, a choice a radio button), its name from
// the accessible name, its caption or its tooltip, in that order.
class SkinButtonAccessible : public QAccessibleWidget {
 public:
  explicit SkinButtonAccessible(SkinButton* button)
      : QAccessibleWidget(button, QAccessible::Button) {}

  QAccessible::Role role() const override {
    const SkinButton& b = Button();
    if (b.IsToggleMode()) {
      return QAccessible::CheckBox;
    }
    return b.IsChoice() ? QAccessible::RadioButton : QAccessible::Button;
  }

  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    const SkinButton& b = Button();
    if (b.IsToggleMode() || b.IsChoice()) {
      state.checkable = true;
      state.checked = b.IsToggleMode() ? b.IsToggledOn() : b.IsActive();
    }
    state.pressed = b.isDown();
    return state;
  }

  QString text(QAccessible::Text t) const override {
    const SkinButton& b = Button();
    if (t == QAccessible::Name) {
      if (!b.accessibleName().isEmpty()) {
        return b.accessibleName();
      }
      return b.text().isEmpty() ? b.TooltipText() : b.text();
    }
    if (t == QAccessible::Description) {
      return b.accessibleDescription() == text(QAccessible::Name) ? QString()
                                                                  : b.accessibleDescription();
    }
    return QAccessibleWidget::text(t);
  }

  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (widget()->isEnabled()) {
      names.prepend(pressAction());
    }
    return names;
  }

  void doAction(const QString& action) override {
    if (action == pressAction() && widget()->isEnabled()) {
      static_cast<SkinButton*>(widget())->click();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  const SkinButton& Button() const { return *static_cast<const SkinButton*>(widget()); }
};

QAccessibleInterface* SkinButtonAccessibleFactory(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(SkinButton::staticMetaObject.className())) {
    return nullptr;
  }
  auto* button = qobject_cast<SkinButton*>(object);
  // Qt's accessibility cache owns the interface from here on.
  return button != nullptr ? new SkinButtonAccessible(button) : nullptr;
}

void RegisterAccessibility() {
  static const bool registered = [] {
    QAccessible::installFactory(SkinButtonAccessibleFactory);
    return true;
  }();
  (void)registered;
}

bool IsEnterKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

const QImage& DeferredSurface::Image() {
  if (!loaded_) {
    loaded_ = true;
    image_ = load_();
  }
  return image_;
}

void DeferredSurface::Release() {
  image_ = QImage();
  loaded_ = false;
}

ButtonFace ChooseButtonFace(const ButtonFaceInputs& in) {
  if (!in.enabled)
    return ButtonFace::kDisabled;
  if (in.toggle_mode)
    return in.toggled_on ? ButtonFace::kToggleOn : ButtonFace::kToggleOff;
  if (in.pressed)
    return ButtonFace::kPressed;
  if (in.hovered)
    return ButtonFace::kHover;
  if (in.active)
    return ButtonFace::kActive;
  return ButtonFace::kNormal;
}

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent) {
  RegisterAccessibility();
  // Tab reaches every button; a click leaves the focus where it was, as the
  // pictures' buttons always did.
  setFocusPolicy(Qt::TabFocus);
  tooltip_timer_.setSingleShot(true);
  tooltip_timer_.setInterval(kButtonTooltipDelayMs);
  connect(&tooltip_timer_, &QTimer::timeout, this, &SkinButton::ShowTooltip);
}

void SkinButton::SetFaces(QPoint source, const ButtonFaces& faces) {
  source_ = source;
  faces_ = faces;
  deferred_ = {};
  hovered_ = false;
  UpdateOpaquePaint();
  setDown(false);
  update();
}

void SkinButton::SetStateSurfaces(const ButtonFaces& faces) {
  faces_ = faces;
  deferred_ = {};
  update();
}

void SkinButton::SetDeferredFaces(const DeferredFaces& faces) {
  deferred_ = faces;
  update();
}

void SkinButton::ReleaseDeferredFaces() {
  QImage* faces[] = {&faces_.normal, &faces_.hover, &faces_.pressed, &faces_.disabled,
                     &faces_.active};
  for (size_t i = 0; i < deferred_.size(); ++i) {
    if (!deferred_[i])
      continue;
    if (!last_surface_.isNull() && last_surface_.cacheKey() == faces[i]->cacheKey())
      last_surface_ = QImage();
    *faces[i] = QImage();
  }
  update();
}

void SkinButton::SetSourcePosition(QPoint source) {
  source_ = source;
  UpdateOpaquePaint();
  update();
}

void SkinButton::SetToggleFaces(const QImage& off, const QImage& on, bool toggle_mode,
                                bool toggled_on) {
  toggle_off_ = off;
  toggle_on_ = on;
  toggle_mode_ = toggle_mode;
  toggled_on_ = toggled_on;
  update();
}

void SkinButton::SetActive(bool active, bool repaint_now) {
  active_ = active;
  if (repaint_now)
    update();
}

void SkinButton::SetTextStyle(const ButtonTextStyle& style) {
  text_style_ = style;
  font_.reset();
  update();
}

void SkinButton::SetTextMargins(const ButtonTextMargins& margins) {
  text_margins_ = margins;
  update();
}

void SkinButton::SetTextRotation(int tenths_of_degree, bool bold_and_centred) {
  rotation_tenths_ = tenths_of_degree;
  bold_and_centred_ = bold_and_centred;
  font_.reset();
  update();
}

void SkinButton::SetFrame(const QColor& color, bool frame_mode) {
  frame_color_ = color;
  frame_mode_ = frame_mode;
  UpdateOpaquePaint();
  update();
}

void SkinButton::UpdateOpaquePaint() {
  // An outlined face covers every pixel, so Qt need not paint the window
  // beneath it first: most of an animated preview frame's cost.
  const bool covered = !last_surface_.isNull() &&
                       last_surface_.rect().contains(QRect(source_ - QPoint(1, 1), size()));
  setAttribute(Qt::WA_OpaquePaintEvent, frame_mode_ && covered);
}

void SkinButton::SetTooltipSource(std::function<QString()> source) {
  tooltip_source_ = std::move(source);
  tooltip_active_ = true;
  if (hovered_ && QToolTip::isVisible())
    ShowTooltip();
}

void SkinButton::SetTooltip(const QString& text, bool active) {
  if (text.isEmpty())
    return;
  tooltip_source_ = {};
  tooltip_text_ = text;
  tooltip_active_ = active;
  setAccessibleDescription(text);
  if (!active) {
    tooltip_timer_.stop();
    if (QToolTip::isVisible() && hovered_)
      QToolTip::hideText();
    return;
  }
  // A tooltip already on screen shows the new text at once.
  if (hovered_ && QToolTip::isVisible())
    ShowTooltip();
}

void SkinButton::SetDrawCallback(DrawCallback callback) {
  draw_callback_ = std::move(callback);
}

ButtonFace SkinButton::CurrentFace() const {
  return ChooseButtonFace({.enabled = isEnabled(),
                           .toggle_mode = toggle_mode_,
                           .toggled_on = toggled_on_,
                           .pressed = isDown(),
                           .hovered = hovered_,
                           .active = active_});
}

const QImage& SkinButton::SurfaceFor(ButtonFace face) {
  QImage* surface = &faces_.normal;
  switch (face) {
    case ButtonFace::kHover:
      surface = &faces_.hover;
      break;
    case ButtonFace::kPressed:
      surface = &faces_.pressed;
      break;
    case ButtonFace::kDisabled:
      surface = &faces_.disabled;
      break;
    case ButtonFace::kActive:
      surface = &faces_.active;
      break;
    case ButtonFace::kToggleOff:
      return toggle_off_;
    case ButtonFace::kToggleOn:
      return toggle_on_;
    case ButtonFace::kNormal:
      break;
  }
  std::shared_ptr<DeferredSurface>& deferred = deferred_[static_cast<size_t>(FaceIndex(face))];
  // Kept after the load, so the face can be released and loaded again.
  if (surface->isNull() && deferred)
    *surface = deferred->Image();
  return *surface;
}

QColor SkinButton::TextColorFor(ButtonFace face) const {
  return text_style_.colors[static_cast<size_t>(FaceIndex(face))];
}

void SkinButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  ButtonFace face = CurrentFace();
  // Faces are cut one pixel up and to the left of the source position.
  QRect source_rect(source_ - QPoint(1, 1), size());
  if (frame_mode_) {
    // The face drawn before stays under the outline, as an unerased button would.
    if (!last_surface_.isNull())
      painter.drawImage(QPoint(0, 0), last_surface_, source_rect);
    DrawFrame(painter);
  } else {
    const QImage& surface = SurfaceFor(face);
    if (!surface.isNull())
      painter.drawImage(QPoint(0, 0), surface, source_rect);
    last_surface_ = surface;
  }
  last_face_ = face;
  if (text_style_.draw_text)
    DrawText(painter, face);
  if (draw_callback_)
    draw_callback_(*this, painter, !frame_mode_ && face == ButtonFace::kNormal);
  if (hasFocus() && ring_shown_)
    DrawFocusRing(painter, rect());
}

void SkinButton::DrawFrame(QPainter& painter) const {
  // The same pixels as a pen of width 2 round (1, 1, w - 2, h - 2), whose
  // bevel joins leave the two left corners out, without the stroker's cost
  // on every preview frame.
  const int w = width();
  const int h = height();
  painter.fillRect(1, 0, w - 1, 1, frame_color_);
  painter.fillRect(0, 1, w, 1, frame_color_);
  painter.fillRect(0, 2, 2, h - 4, frame_color_);
  painter.fillRect(w - 2, 2, 2, h - 4, frame_color_);
  painter.fillRect(0, h - 2, w, 1, frame_color_);
  painter.fillRect(1, h - 1, w - 1, 1, frame_color_);
}

const QFont& SkinButton::TextFont() {
  // Built once per style: font lookups are the dearest part of a repaint.
  const int dpi = logicalDpiY();
  if (!font_ || font_dpi_ != dpi) {
    QFont font(text_style_.face_name);
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(text_style_.points * dpi / 72.0))));
    int weight = bold_and_centred_ ? (kRegularWeight | kBoldWeight) : kRegularWeight;
    font.setWeight(static_cast<QFont::Weight>(weight));
    font_ = font;
    font_dpi_ = dpi;
  }
  return *font_;
}

void SkinButton::DrawText(QPainter& painter, ButtonFace face) {
  QString caption = text().left(kButtonTextMaxChars);
  if (caption.isEmpty())
    return;
  const QFont& font = TextFont();
  painter.save();
  painter.setFont(font);
  painter.setPen(TextColorFor(face));
  painter.setRenderHint(QPainter::TextAntialiasing);

  double left = text_margins_.left;
  double top = text_margins_.top;
  double right = width() + text_margins_.right;
  double bottom = height() + text_margins_.bottom;
  QFontMetricsF metrics(font);
  double text_width = metrics.horizontalAdvance(caption);
  double text_height = metrics.height();
  double theta = rotation_tenths_ / 10.0 * std::numbers::pi / 180.0;
  if (bold_and_centred_) {
    double box_width = right - left;
    double box_height = bottom - top;
    if (static_cast<int>(std::cos(theta) * text_width) < box_width) {
      left += (box_width - std::cos(theta) * text_width) / 2;
      left -= std::sin(theta) * text_height / 2;
    }
    if (static_cast<int>(std::sin(theta) * text_width) < box_height) {
      bottom -= (box_height - std::sin(theta) * text_width) / 2;
      bottom += std::cos(theta) * text_height / 2;
    }
  }
  QRectF box(QPointF(left, top), QPointF(right, bottom));
  int format = text_style_.format;
  if (rotation_tenths_ == 0) {
    int flags = static_cast<int>(AlignmentFor(format));
    if (format & kTextWordBreak)
      flags |= Qt::TextWordWrap;
    painter.drawText(box, flags, caption);
  } else {
    // Lay the line out unrotated, then turn it about its top-left corner.
    Qt::Alignment align = AlignmentFor(format);
    double x = box.left();
    if (align & Qt::AlignRight)
      x = box.right() - text_width;
    if (align & Qt::AlignHCenter)
      x = box.left() + (box.width() - text_width) / 2;
    double y = box.top();
    if (align & Qt::AlignBottom)
      y = box.bottom() - text_height;
    if (align & Qt::AlignVCenter)
      y = box.top() + (box.height() - text_height) / 2;
    painter.translate(x, y);
    painter.rotate(-rotation_tenths_ / 10.0);
    painter.drawText(QPointF(0, metrics.ascent()), caption);
  }
  painter.restore();
}

bool SkinButton::event(QEvent* event) {
  // The button shows its own tooltip with its own delay.
  if (event->type() == QEvent::ToolTip)
    return true;
  // A made-on-demand tooltip is still the description a screen reader reads
  // for the focused button.
  if (event->type() == QEvent::FocusIn && tooltip_source_)
    setAccessibleDescription(tooltip_source_());
  return QAbstractButton::event(event);
}

void SkinButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  if (tooltip_active_ && (tooltip_source_ || !tooltip_text_.isEmpty()))
    tooltip_timer_.start();
  QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  tooltip_timer_.stop();
  update();
  QAbstractButton::leaveEvent(event);
}

void SkinButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // A fast second click is a click of its own.
  mousePressEvent(event);
}

void SkinButton::keyPressEvent(QKeyEvent* event) {
  // Enter works a focused button as Space does.
  if (IsEnterKey(event->key()) && !event->isAutoRepeat()) {
    event->accept();
    click();
    return;
  }
  // Arrows belong to the window, which knows where its buttons sit.
  switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      event->ignore();
      return;
    default:
      QAbstractButton::keyPressEvent(event);
  }
}

// The ring comes and goes with the focus; the face beneath covers it again.
// The focus a window hands its first button as it opens shows no ring until
// the keyboard is used; coming back to the window keeps what it showed.
void SkinButton::focusInEvent(QFocusEvent* event) {
  if (event->reason() != Qt::ActiveWindowFocusReason) {
    ring_shown_ = event->reason() != Qt::MouseFocusReason;
  }
  QAbstractButton::focusInEvent(event);
  update();
}

void SkinButton::focusOutEvent(QFocusEvent* event) {
  QAbstractButton::focusOutEvent(event);
  update();
}

void SkinButton::ShowTooltip() {
  if (!hovered_ || !tooltip_active_)
    return;
  const QString text = TooltipText();
  if (!text.isEmpty())
    QToolTip::showText(QCursor::pos(), text, this, rect());
}

}  // namespace kelvoran::ui
