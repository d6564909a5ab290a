// SPDX-License-Identifier: GPL-3.0-or-later
#include "art.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

#include <cmath>
#include <numbers>

namespace kelvoran::skingen {
namespace {

QColor WithAlpha(QColor c, int alpha) {
  c.setAlpha(alpha);
  return c;
}

// Fills through a path with an explicit brush, so the painter's own pen and brush are left as they
// were and no save/restore is needed.
void FillRounded(QPainter& p, const QRectF& r, double radius, const QBrush& brush) {
  QPainterPath path;
  path.addRoundedRect(r, radius, radius);
  p.fillPath(path, brush);
}

// Saves and restores around the stroke so the caller's pen and brush survive; the empty brush
// makes only the outline appear.
void StrokeRounded(QPainter& p, const QRectF& r, double radius, const QColor& c, double width) {
  p.save();
  p.setPen(QPen(c, width));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(r, radius, radius);
  p.restore();
}

// The gradient runs from the top edge of `r` to its bottom edge in painter coordinates, so it only
// lines up with shapes filled at the same position as `r`.
QLinearGradient Vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
  QLinearGradient g(r.topLeft(), r.bottomLeft());
  g.setColorAt(0, top);
  g.setColorAt(1, bottom);
  return g;
}

// Picks a legend pixel size from its length: 8 whenever `small`, otherwise 14 for one character or
// none, 11 for two or three characters (for example "Esc") and 10 for anything longer (for example
// "Enter").
int LegendSize(const QString& text, bool small) {
  if (small)
    return 8;
  if (text.size() <= 1)
    return 14;
  if (text.size() <= 3)
    return 11;
  return 10;
}

}  // namespace

// `weight` is cast straight to `QFont::Weight`, so callers pass values of that enum, as every call
// in this file does; full hinting is preferred in every font this returns.
QFont SkinFont(int pixel_size, int weight) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixel_size);
  font.setWeight(static_cast<QFont::Weight>(weight));
  font.setHintingPreference(QFont::PreferFullHinting);
  return font;
}

void DrawCentredText(QPainter& p, const QRectF& r, const QString& text, const QFont& font,
                     const QColor& colour) {
  p.save();
  p.setFont(font);
  p.setPen(colour);
  p.drawText(r, Qt::AlignCenter, text);
  p.restore();
}

// Paints in layers: a square fill first, so the corners outside the rounded shape get the bottom
// colour, then the rounded vertical gradient, the glow, the title divider and finally the outline.
// The glow for an 800‑pixel‑wide window is centred at (160, 0) with radius 480. A `title_height`
// of zero or less draws no divider.
void DrawWindowChrome(QPainter& p, QSize size, int title_height) {
  QRectF all(0, 0, size.width(), size.height());
  p.fillRect(all, colour::kWindowBottom);
  FillRounded(p, all, 16, Vertical(all, colour::kWindowTop, colour::kWindowBottom));
  // A faint glow behind the upper left corner.
  QRadialGradient glow(QPointF(size.width() * 0.2, 0), size.width() * 0.6);
  glow.setColorAt(0, WithAlpha(colour::kAccent, 26));
  glow.setColorAt(1, WithAlpha(colour::kAccent, 0));
  FillRounded(p, all, 16, glow);
  if (title_height > 0) {
    // The divider is inset by 16 on each side, the same as the corner radius, so it never reaches
    // into the rounded corners.
    p.fillRect(QRectF(16, title_height, size.width() - 32, 1), colour::kLine);
  }
  // A half‑pixel inset puts the 1‑pixel stroke on whole pixels inside the image rather than half
  // outside it.
  StrokeRounded(p, all.adjusted(0.5, 0.5, -0.5, -0.5), 16, colour::kLine, 1);
}

void DrawCard(QPainter& p, const QRect& r) {
  QRectF f(r);
  // Flat, so the panel's pictures sit on it without a seam.
  FillRounded(p, f, 10, colour::kCard);
  StrokeRounded(p, f.adjusted(0.5, 0.5, -0.5, -0.5), 10, colour::kCardEdge, 1);
}

// Paints 2 pixels beyond `r` on every side, so callers need that margin free around the well.
void DrawWell(QPainter& p, const QRect& r) {
  QRectF f(r);
  FillRounded(p, f.adjusted(-2, -2, 2, 2), 6, QColor(0x0c, 0x0d, 0x11));
  StrokeRounded(p, f.adjusted(-1.5, -1.5, 1.5, 1.5), 6, colour::kCardEdge, 1);
}

// A horizontal five‑stop gradient; a corner radius of half the height turns the rectangle into a
// pill, and `alpha` applies equally to every stop.
void DrawRainbow(QPainter& p, const QRect& r, int alpha) {
  QLinearGradient g(r.topLeft(), r.topRight());
  g.setColorAt(0.0, QColor(0xff, 0x3d, 0x77, alpha));
  g.setColorAt(0.25, QColor(0xff, 0xb0, 0x20, alpha));
  g.setColorAt(0.5, QColor(0x3d, 0xdc, 0x84, alpha));
  g.setColorAt(0.75, QColor(0x33, 0xc3, 0xff, alpha));
  g.setColorAt(1.0, QColor(0x7b, 0x5c, 0xff, alpha));
  FillRounded(p, QRectF(r), r.height() / 2.0, g);
}

// Sets the colours for the look first, then paints bottom to top: the lit glow, the cap side, the
// face, a highlight, the hover/pressed ring, the changed‑key marks and the legends. The
// save/restore covers the whole cap because the kDisable marks change the pen and brush.
void DrawKeycap(QPainter& p, const QRect& r, Look look, CapKind kind, const QString& top,
                const QString& bottom) {
  p.save();
  QRectF outer(r);
  bool down = look == Look::kDown;
  QColor face_top = colour::kCapTop;
  QColor face_bottom = colour::kCapBottom;
  // Default legend colour by kind; every look except kNormal then overrides it in the switch
  // below.
  QColor legend = kind == CapKind::kKey ? colour::kLegend : colour::kAccent;
  QColor side = colour::kCapSide;
  switch (look) {
    case Look::kOver:
      face_top = QColor(0x42, 0x48, 0x57);
      face_bottom = QColor(0x34, 0x39, 0x46);
      legend = Qt::white;
      break;
    case Look::kDown:
      face_top = QColor(0x15, 0x44, 0x5c);
      face_bottom = QColor(0x12, 0x36, 0x4a);
      legend = QColor(0xa8, 0xe6, 0xff);
      break;
    case Look::kDisable:
      legend = colour::kAccent;
      break;
    case Look::kColorOff:
      face_top = QColor(0x24, 0x27, 0x2e);
      face_bottom = QColor(0x1e, 0x21, 0x27);
      legend = colour::kLegendDim;
      break;
    case Look::kColorOn:
      face_top = QColor(0x6f, 0xdc, 0xff);
      face_bottom = QColor(0x22, 0xa6, 0xe4);
      side = QColor(0x0d, 0x4f, 0x70);
      legend = QColor(0x06, 0x1a, 0x26);
      break;
    case Look::kNormal:
      break;
  }
  if (look == Look::kColorOn) {
    // The glow reaches 1 pixel outside `r`, so a lit cap bleeds slightly into its neighbours'
    // gaps.
    FillRounded(p, outer.adjusted(-1, -1, 1, 1), 7, WithAlpha(colour::kAccent, 90));
  }
  FillRounded(p, outer, 6, side);
  // A raised face leaves 6 pixels of side below it and 2 above; a pressed face sits lower, with 4
  // above and 3 below. For a 40‑pixel cap, the raised face is 32 pixels tall starting at y+2, and
  // the pressed face is 33 pixels tall starting at y+4.
  QRectF face = down ? outer.adjusted(3, 4, -3, -3) : outer.adjusted(3, 2, -3, -6);
  FillRounded(p, face, 5, Vertical(face, face_top, face_bottom));
  // A sliver of light along the top edge of the cap.
  p.fillRect(QRectF(face.left() + 4, face.top() + 1, face.width() - 8, 1),
             WithAlpha(Qt::white, look == Look::kColorOn ? 120 : 22));
  if (look == Look::kOver || look == Look::kDown) {
    StrokeRounded(p, outer.adjusted(0.75, 0.75, -0.75, -0.75), 6, colour::kAccent, 1.5);
  }
  // A bar 44% of the face width, centred 4 pixels above its bottom, plus a dot near the top‑right
  // corner.
  if (look == Look::kDisable) {
    // Marks a key whose function was changed.
    QRectF bar(face.center().x() - face.width() * 0.22, face.bottom() - 4, face.width() * 0.44, 2);
    FillRounded(p, bar, 1, colour::kAccent);
    p.setBrush(colour::kAccent);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(face.right() - 5, face.top() + 5), 2, 2);
  }
  // With one legend, a single character is set DemiBold at 14 and longer text is set Medium. When
  // `top` is empty, nothing is drawn, even if `bottom` is set.
  if (!top.isEmpty() && bottom.isEmpty()) {
    DrawCentredText(
        p, face.adjusted(0, 0, 0, -1), top,
        SkinFont(LegendSize(top, false), top.size() <= 1 ? QFont::DemiBold : QFont::Medium),
        legend);
  } else if (!top.isEmpty()) {
    // Shifted symbol above, plain one below; on the number pad the digit is
    // above, as large as the pad's single legends, and its second function
    // (a word or an arrow) small below.
    bool pad = top.size() == 1 && (top[0].isDigit() || top[0] == QLatin1Char('.'));
    // A pad cap splits the face into 17 + 10 pixel bands starting at top+1 and top+18. Other caps
    // use bands of 13 and 14 pixels, starting at top+1 and top+13.
    QRectF upper(face.left(), face.top() + 1, face.width(), pad ? 17 : 13);
    QRectF lower(face.left(), face.top() + (pad ? 18 : 13), face.width(), pad ? 10 : 14);
    DrawCentredText(p, upper, top, SkinFont(pad ? LegendSize(top, false) : 10, QFont::DemiBold),
                    legend);
    QColor second = legend;
    // On the pad, the small second function is drawn at alpha 170 so the digit dominates.
    if (pad)
      second.setAlpha(170);
    DrawCentredText(p, lower, bottom, SkinFont(pad ? 8 : 12, QFont::DemiBold), second);
  }
  p.restore();
}

// Colours start from the plain plate, kPrimary swaps the edge, and hover or pressed override fill,
// edge and text. kDisable means "selected" only for kSelect and "disabled" only for kApply; on
// other kinds it draws the plain plate.
void DrawPlate(QPainter& p, const QRect& r, Look look, PlateKind kind, const QString& label,
               int label_size) {
  p.save();
  QRectF f(r);
  QColor fill_top(0x2a, 0x2e, 0x38);
  QColor fill_bottom(0x21, 0x24, 0x2c);
  QColor edge(0x3a, 0x40, 0x4d);
  QColor text = colour::kText;
  if (kind == PlateKind::kPrimary)
    edge = colour::kAccentDeep;
  bool selected = look == Look::kDisable && kind == PlateKind::kSelect;
  bool disabled = look == Look::kDisable && kind == PlateKind::kApply;
  if (look == Look::kOver) {
    fill_top = QColor(0x34, 0x3a, 0x48);
    fill_bottom = QColor(0x2b, 0x30, 0x3b);
    edge = colour::kAccent;
    text = Qt::white;
  } else if (look == Look::kDown) {
    fill_top = QColor(0x12, 0x3a, 0x50);
    fill_bottom = QColor(0x15, 0x44, 0x5c);
    edge = colour::kAccent;
    text = QColor(0xa8, 0xe6, 0xff);
  } else if (selected) {
    QLinearGradient g(f.topLeft(), f.topRight());
    g.setColorAt(0, colour::kViolet);
    g.setColorAt(1, colour::kAccent);
    FillRounded(p, f, 7, g);
    // A faint white gloss over the upper half: the bottom edge is pulled up by half the height,
    // less the 1‑pixel inset.
    FillRounded(p, f.adjusted(1, 1, -1, -f.height() / 2), 6, WithAlpha(Qt::white, 30));
    if (!label.isEmpty()) {
      DrawCentredText(p, f, label, SkinFont(label_size, QFont::DemiBold), Qt::white);
    }
    p.restore();
    return;
  } else if (disabled) {
    fill_top = QColor(0x1b, 0x1e, 0x24);
    fill_bottom = QColor(0x19, 0x1b, 0x21);
    edge = QColor(0x26, 0x29, 0x31);
    text = QColor(0x55, 0x5a, 0x64);
  }
  FillRounded(p, f, 7, Vertical(f, fill_top, fill_bottom));
  StrokeRounded(p, f.adjusted(0.5, 0.5, -0.5, -0.5), 7, edge, 1);
  if (!label.isEmpty()) {
    DrawCentredText(p, f, label, SkinFont(label_size, QFont::DemiBold), text);
  }
  p.restore();
}

// All coordinates are fractions of `h`, half the shorter side of `r`, so each icon stays square
// and centred in a rectangle of any shape. Antialiasing and the pen are set inside the save, so
// they do not leak to the caller.
void DrawIcon(QPainter& p, const QRectF& r, Icon icon, const QColor& c, double stroke) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  QPen pen(c, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  double s = std::min(r.width(), r.height());
  QPointF m = r.center();
  double h = s / 2;
  switch (icon) {
    case Icon::kMenu:
      // Three bars at −0.38h, 0 and +0.38h from the centre.
      for (int i = -1; i <= 1; ++i) {
        p.drawLine(QPointF(m.x() - h * 0.55, m.y() + i * h * 0.38),
                   QPointF(m.x() + h * 0.55, m.y() + i * h * 0.38));
      }
      break;
    case Icon::kHelp: {
      p.drawEllipse(m, h * 0.72, h * 0.72);
      QFont font = SkinFont(static_cast<int>(s * 0.55), QFont::Bold);
      p.setFont(font);
      p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case Icon::kMinimise:
      p.drawLine(QPointF(m.x() - h * 0.5, m.y() + h * 0.15),
                 QPointF(m.x() + h * 0.5, m.y() + h * 0.15));
      break;
    case Icon::kClose:
      p.drawLine(QPointF(m.x() - h * 0.42, m.y() - h * 0.42),
                 QPointF(m.x() + h * 0.42, m.y() + h * 0.42));
      p.drawLine(QPointF(m.x() + h * 0.42, m.y() - h * 0.42),
                 QPointF(m.x() - h * 0.42, m.y() + h * 0.42));
      break;
    case Icon::kGlobe:
      p.drawEllipse(m, h * 0.8, h * 0.8);
      p.drawEllipse(m, h * 0.35, h * 0.8);
      p.drawLine(QPointF(m.x() - h * 0.8, m.y()), QPointF(m.x() + h * 0.8, m.y()));
      break;
    case Icon::kKeyboard: {
      QRectF body(m.x() - h * 0.9, m.y() - h * 0.55, h * 1.8, h * 1.1);
      p.drawRoundedRect(body, 2, 2);
      p.setBrush(c);
      p.setPen(Qt::NoPen);
      // Two rows of five key squares, then a wider space bar near the bottom of the body.
      for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 5; ++col) {
          p.drawRect(QRectF(body.left() + h * 0.22 + col * h * 0.29,
                            body.top() + h * 0.2 + row * h * 0.26, h * 0.16, h * 0.14));
        }
      }
      p.drawRect(QRectF(body.left() + h * 0.5, body.bottom() - h * 0.3, h * 0.8, h * 0.14));
      break;
    }
    case Icon::kPlus:
      p.drawLine(QPointF(m.x() - h * 0.5, m.y()), QPointF(m.x() + h * 0.5, m.y()));
      p.drawLine(QPointF(m.x(), m.y() - h * 0.5), QPointF(m.x(), m.y() + h * 0.5));
      break;
    case Icon::kMinus:
      p.drawLine(QPointF(m.x() - h * 0.5, m.y()), QPointF(m.x() + h * 0.5, m.y()));
      break;
    case Icon::kReset: {
      QRectF arc(m.x() - h * 0.6, m.y() - h * 0.6, h * 1.2, h * 1.2);
      // Qt arc angles are in sixteenths of a degree: the arc starts at 100° and sweeps 290°
      // counter‑clockwise, leaving a 70° gap where the arrowhead's two lines meet at `tip`.
      p.drawArc(arc, 100 * 16, 290 * 16);
      QPointF tip(m.x() - h * 0.1, m.y() - h * 0.6);
      p.drawLine(tip, tip + QPointF(h * 0.35, -h * 0.25));
      p.drawLine(tip, tip + QPointF(h * 0.35, h * 0.25));
      break;
    }
    case Icon::kLeft:
    case Icon::kRight: {
      // `dir` mirrors the chevron: for kLeft it is −1, so the apex lies at m.x − 0.25h and points
      // left.
      double dir = icon == Icon::kLeft ? -1 : 1;
      p.drawLine(QPointF(m.x() - dir * h * 0.25, m.y() - h * 0.5),
                 QPointF(m.x() + dir * h * 0.25, m.y()));
      p.drawLine(QPointF(m.x() + dir * h * 0.25, m.y()),
                 QPointF(m.x() - dir * h * 0.25, m.y() + h * 0.5));
      break;
    }
    case Icon::kRecord:
      // Uses a fixed fill and no pen, so the `c` passed in has no effect on this icon.
      p.setBrush(QColor(0xf0, 0x4a, 0x55));
      p.setPen(Qt::NoPen);
      p.drawEllipse(m, h * 0.45, h * 0.45);
      break;
    case Icon::kFolder: {
      QPainterPath path;
      path.moveTo(m.x() - h * 0.8, m.y() - h * 0.45);
      path.lineTo(m.x() - h * 0.3, m.y() - h * 0.45);
      path.lineTo(m.x() - h * 0.15, m.y() - h * 0.3);
      path.lineTo(m.x() + h * 0.8, m.y() - h * 0.3);
      path.lineTo(m.x() + h * 0.8, m.y() + h * 0.55);
      path.lineTo(m.x() - h * 0.8, m.y() + h * 0.55);
      path.closeSubpath();
      p.drawPath(path);
      break;
    }
    case Icon::kUpload:
      p.drawLine(QPointF(m.x(), m.y() + h * 0.35), QPointF(m.x(), m.y() - h * 0.6));
      p.drawLine(QPointF(m.x(), m.y() - h * 0.6), QPointF(m.x() - h * 0.35, m.y() - h * 0.25));
      p.drawLine(QPointF(m.x(), m.y() - h * 0.6), QPointF(m.x() + h * 0.35, m.y() - h * 0.25));
      p.drawLine(QPointF(m.x() - h * 0.7, m.y() + h * 0.65),
                 QPointF(m.x() + h * 0.7, m.y() + h * 0.65));
      break;
    case Icon::kSave:
      p.drawLine(QPointF(m.x(), m.y() - h * 0.6), QPointF(m.x(), m.y() + h * 0.3));
      p.drawLine(QPointF(m.x(), m.y() + h * 0.3), QPointF(m.x() - h * 0.35, m.y() - h * 0.05));
      p.drawLine(QPointF(m.x(), m.y() + h * 0.3), QPointF(m.x() + h * 0.35, m.y() - h * 0.05));
      p.drawLine(QPointF(m.x() - h * 0.7, m.y() + h * 0.65),
                 QPointF(m.x() + h * 0.7, m.y() + h * 0.65));
      break;
    case Icon::kNote: {
      p.drawLine(QPointF(m.x() + h * 0.3, m.y() + h * 0.4),
                 QPointF(m.x() + h * 0.3, m.y() - h * 0.6));
      p.drawLine(QPointF(m.x() + h * 0.3, m.y() - h * 0.6),
                 QPointF(m.x() + h * 0.7, m.y() - h * 0.4));
      p.setBrush(c);
      p.drawEllipse(QPointF(m.x(), m.y() + h * 0.45), h * 0.32, h * 0.24);
      break;
    }
    case Icon::kMacro:
      for (int i = 0; i < 3; ++i) {
        double y = m.y() - h * 0.5 + i * h * 0.5;
        p.drawLine(QPointF(m.x() - h * 0.3, y), QPointF(m.x() + h * 0.7, y));
        p.drawEllipse(QPointF(m.x() - h * 0.6, y), h * 0.08, h * 0.08);
      }
      break;
    case Icon::kFunction: {
      QFont font = SkinFont(static_cast<int>(s * 0.5), QFont::Bold);
      p.setFont(font);
      p.drawRoundedRect(QRectF(m.x() - h * 0.8, m.y() - h * 0.7, h * 1.6, h * 1.4), 3, 3);
      p.drawText(r, Qt::AlignCenter, QStringLiteral("Fn"));
      break;
    }
    case Icon::kProfile:
      p.drawEllipse(QPointF(m.x(), m.y() - h * 0.3), h * 0.3, h * 0.3);
      p.drawArc(QRectF(m.x() - h * 0.6, m.y() + h * 0.1, h * 1.2, h * 1.0), 0, 180 * 16);
      break;
  }
  p.restore();
}

// In the normal look only the dimmed icon is drawn, with no background. Hover or pressed adds a
// rounded disc whose colour depends on `danger`, and the icon is inset 6 pixels from `r`.
void DrawIconButton(QPainter& p, const QRect& r, Look look, Icon icon, bool danger) {
  p.save();
  QRectF f(r);
  QColor ink = colour::kTextDim;
  if (look == Look::kOver || look == Look::kDown) {
    QColor disc = danger ? colour::kDanger : QColor(0x34, 0x3a, 0x48);
    if (look == Look::kDown)
      disc = danger ? colour::kDanger.darker(130) : colour::kAccentDeep;
    FillRounded(p, f, 8, disc);
    ink = Qt::white;
  }
  DrawIcon(p, f.adjusted(6, 6, -6, -6), icon, ink);
  p.restore();
}

void DrawLockLamp(QPainter& p, const QRect& r, bool lit, const QString& name) {
  p.save();
  // The lamp centre sits 11 pixels below the top of `r` and half a pixel right of its centre; its
  // name is centred in the band from top+18 to 2 pixels above the bottom.
  QPointF lamp(r.center().x() + 0.5, r.top() + 11);
  // Only a lit lamp gets the 9‑pixel radial glow, painted before the 3.5‑pixel dot so the dot sits
  // on top.
  if (lit) {
    QRadialGradient glow(lamp, 9);
    glow.setColorAt(0, WithAlpha(colour::kAccent, 200));
    glow.setColorAt(1, WithAlpha(colour::kAccent, 0));
    p.setBrush(glow);
    p.setPen(Qt::NoPen);
    p.drawEllipse(lamp, 9, 9);
  }
  p.setBrush(lit ? colour::kAccent : QColor(0x2c, 0x30, 0x39));
  p.setPen(QPen(lit ? colour::kAccent.lighter(130) : QColor(0x3a, 0x3f, 0x4a), 1));
  p.drawEllipse(lamp, 3.5, 3.5);
  DrawCentredText(p, QRectF(r.left(), r.top() + 18, r.width(), r.height() - 20), name,
                  SkinFont(8, QFont::DemiBold), lit ? colour::kLegend : colour::kTextDim);
  p.restore();
}

}  // namespace kelvoran::skingen
