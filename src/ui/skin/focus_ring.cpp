// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/focus_ring.h"

#include <QPainter>

namespace kelvoran::ui {
namespace {

// Paints a hollow band `thickness` pixels wide; a rect too small to leave a hole, such as 4 by 10
// with thickness 2, is filled solid.
void FrameRect(QPainter& painter, const QRect& rect, int thickness, const QColor& colour) {
  if (rect.width() <= 2 * thickness || rect.height() <= 2 * thickness) {
    painter.fillRect(rect, colour);
    return;
  }
  painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), thickness), colour);
  painter.fillRect(QRect(rect.left(), rect.bottom() - thickness + 1, rect.width(), thickness),
                   colour);
  // The sides span only between the top and bottom bands, so no corner is painted twice.
  const int side = rect.height() - 2 * thickness;
  painter.fillRect(QRect(rect.left(), rect.top() + thickness, thickness, side), colour);
  painter.fillRect(QRect(rect.right() - thickness + 1, rect.top() + thickness, thickness, side),
                   colour);
}

}  // namespace

void DrawFocusRing(QPainter& painter, const QRect& rect) {
  if (rect.isEmpty()) {
    return;
  }
  painter.save();
  FrameRect(painter, rect, 2, kFocusRingColour);
  // Inset by the outer band's two pixels, so the one-pixel line lies just inside it.
  FrameRect(painter, rect.adjusted(2, 2, -2, -2), 1, kFocusRingInnerColour);
  painter.restore();
}

}  // namespace kelvoran::ui
