// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/key_legend_paint.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>

namespace kelvoran::ui {
namespace {

// The default skin draws its other legends with the same colours per look.
QColor LegendColour(ButtonFace face) {
  // The normal and disabled faces break out of the switch to the colour returned after it, as
  // would any face not listed here.
  switch (face) {
    case ButtonFace::kHover:
      return Qt::white;
    case ButtonFace::kPressed:
      return QColor(0xa8, 0xe6, 0xff);
    case ButtonFace::kActive:
      return QColor(0x33, 0xc3, 0xff);
    case ButtonFace::kToggleOff:
      return QColor(0x6c, 0x72, 0x7e);
    case ButtonFace::kToggleOn:
      return QColor(0x06, 0x1a, 0x26);
    case ButtonFace::kNormal:
    case ButtonFace::kDisabled:
      break;
  }
  return QColor(0xec, 0xef, 0xf4);
}

QFont LegendFont(int pixel_size, QFont::Weight weight) {
  // The size is set in pixels rather than points, so the legend keeps the same size against the
  // cap's pixels whatever the screen's resolution.
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixel_size);
  font.setWeight(weight);
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void DrawCentred(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
  painter.setFont(font);
  painter.drawText(box, Qt::AlignCenter, text);
}

}  // namespace

void PaintKeyLegend(QPainter& painter, const QRect& cap, ButtonFace face,
                    const model::KeyLegend& legend) {
  const QString top = QString::fromStdString(legend.top);
  const QString bottom = QString::fromStdString(legend.bottom);
  // A legend without a top text draws nothing, even when it has a bottom one.
  if (top.isEmpty()) {
    return;
  }
  const QRectF outer(cap);
  // The pressed face is inset 4 at the top and 3 at the bottom, the others 2 and 6, so pressed
  // text sits 2 px lower: for a cap at y 0..40 the face spans y 2..34, or 4..37 when pressed.
  const QRectF key_face =
      face == ButtonFace::kPressed ? outer.adjusted(3, 4, -3, -3) : outer.adjusted(3, 2, -3, -6);
  // Saving and restoring keeps the pen, font and render hint from reaching the caller's later
  // painting.
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(LegendColour(face));
  if (bottom.isEmpty()) {
    // One character gets 14 px demibold and longer names 11 px medium; QString::size counts UTF-16
    // units, so one character outside the basic plane counts as two.
    const bool one = top.size() <= 1;
    DrawCentred(painter, key_face.adjusted(0, 0, 0, -1), top,
                LegendFont(one ? 14 : 11, one ? QFont::DemiBold : QFont::Medium));
  } else {
    // Shifted symbol above, unshifted below, as printed caps have them.
    DrawCentred(painter, QRectF(key_face.left(), key_face.top() + 1, key_face.width(), 13), top,
                LegendFont(10, QFont::DemiBold));
    // The two rows overlap by a pixel: the top one spans 1..14 below the face's top, the bottom
    // one 13..27.
    DrawCentred(painter, QRectF(key_face.left(), key_face.top() + 13, key_face.width(), 14), bottom,
                LegendFont(12, QFont::DemiBold));
  }
  painter.restore();
}

}  // namespace kelvoran::ui
