// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/colour_swatch.h"

#include <QPalette>

namespace kelvoran::ui {

ColourSwatch::ColourSwatch(QWidget* parent) : QLabel(parent) {
  // No background of its own: the skin shows through, and presses reach the
  // window so it can be dragged by its labels too.
  setAutoFillBackground(false);
  setAttribute(Qt::WA_TranslucentBackground);
  SetTextColor(text_color_);
}

void ColourSwatch::SetTextColor(const QColor& color) {
  text_color_ = color;
  QPalette colours = palette();
  colours.setColor(QPalette::WindowText, color);
  colours.setColor(QPalette::Text, color);
  setPalette(colours);
  update();
}

}  // namespace kelvoran::ui
