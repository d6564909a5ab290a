#include "ui/skin/color_static.h"

#include <QPalette>

namespace kelvoran::ui {

ColorStatic::ColorStatic(QWidget* parent) : QLabel(parent) {
  // No background of its own: the skin shows through, and presses reach the
  // window so it can be dragged by its labels too.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  SetTextColor(text_color_);
}

void ColorStatic::SetTextColor(const QColor& color) {
  text_color_ = color;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, color);
  colours.setColor(QPalette::Text, color);
  setPalette(colours);
  update();
}

}  // namespace kelvoran::ui
