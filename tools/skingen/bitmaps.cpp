// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting panel's pictures, the busy indicator and the program's icons.
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "scene.h"

namespace kelvoran::skingen {
namespace {

// Every face starts as an opaque RGB32 image filled with the card colour, so whatever the painter
// leaves untouched, such as the corners outside a rounded tile, blends into the card it sits on.
QImage Canvas(QSize size, const QColor& fill = colour::kCard) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

// Each bitmap takes the pixel size of the scene control it replaces; at() does not insert, so a
// key the scene lacks is not quietly added as an empty rectangle.
QSize SizeOf(const Scene& scene, const std::string& key) {
  return scene.controls.at(key).size();
}

// An invalid edge colour, as from QColor(), means no outline. The brush stays set on the painter
// afterwards, and later drawing on the same painter inherits it.
void Rounded(QPainter& p, const QRectF& r, double radius, const QBrush& fill, const QColor& edge) {
  p.setPen(edge.isValid() ? QPen(edge, 1) : Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(r, radius, radius);
}

// A toggle switch: a pill-shaped track, filled with a violet-to-accent gradient when on, and a
// round knob at the track's right end when on or its left end when off.
QImage Switch(QSize size, bool on) {
  QImage image = Canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF track(3, 4, size.width() - 6, size.height() - 8);
  if (on) {
    QLinearGradient g(track.topLeft(), track.topRight());
    g.setColorAt(0, colour::kViolet);
    g.setColorAt(1, colour::kAccent);
    Rounded(p, track, track.height() / 2, g, QColor());
  } else {
    Rounded(p, track, track.height() / 2, QColor(0x2a, 0x2e, 0x37), QColor(0x3a, 0x3f, 0x4a));
  }
  // For a 44×24 control the track is (3, 4, 38, 16) with radius 8; the knob is 12 across, 2 inside
  // the track, at x 5 when off and x 27 (41 − 12 − 2) when on, spanning y 6 to 18.
  double d = track.height() - 4;
  double x = on ? track.right() - d - 2 : track.left() + 2;
  p.setBrush(on ? QColor(Qt::white) : QColor(0x8a, 0x90, 0x9c));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QRectF(x, track.top() + 2, d, d));
  return image;
}

// The face of a selectable tile; returns the tile's rectangle.
QRectF TileFace(QPainter& p, QSize size, bool selected) {
  // The 1.5 inset puts the 1-pixel antialiased edge on pixel centres so it stays sharp;
  // SpreadTile, VerticalTile and Multicolour rebuild this same rectangle and must stay in step
  // with it.
  QRectF tile(1.5, 1.5, size.width() - 3, size.height() - 3);
  if (selected) {
    Rounded(p, tile, 6, colour::kAccentDeep, colour::kAccent);
  } else {
    Rounded(p, tile, 6, QColor(0x22, 0x25, 0x2d), QColor(0x34, 0x39, 0x45));
  }
  return tile;
}

// A selectable tile with its icon inset 8 pixels left and right and 5 top and bottom, white when
// selected and dim when not.
QImage ChoiceTile(QSize size, bool selected, Icon icon) {
  QImage image = Canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile = TileFace(p, size, selected);
  DrawIcon(p, tile.adjusted(8, 5, -8, -5), icon, selected ? QColor(Qt::white) : colour::kTextDim,
           2);
  return image;
}

// Two arrows apart (outward) or together (inward).
QImage SpreadTile(QSize size, bool selected, bool outward) {
  // Starts from a plain tile with a minus icon, then paints over that icon and draws its own
  // arrows.
  QImage image = ChoiceTile(size, selected, Icon::kMinus);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF tile(1.5, 1.5, size.width() - 3, size.height() - 3);
  // The two fill colours repeat TileFace's face colours and must stay equal to them, or the
  // painted-over patch shows inside the tile.
  p.fillRect(tile.adjusted(4, 4, -4, -4),
             selected ? colour::kAccentDeep : QColor(0x22, 0x25, 0x2d));
  QColor ink = selected ? QColor(Qt::white) : colour::kTextDim;
  double cx = tile.center().x();
  double cy = tile.center().y();
  QPen pen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  for (int side : {-1, 1}) {
    double inner = cx + side * 3;
    double outer = cx + side * 12;
    p.drawLine(QPointF(inner, cy), QPointF(outer, cy));
    // Each side draws a shaft from 3 to 12 pixels off centre. Outward, the head is at the outer
    // end with barbs pointing back toward the centre (right side: tip at cx+12, barbs at cx+8);
    // inward, the head is at the inner end with barbs reaching away (tip at cx+3, barbs at cx+7).
    double tip = outward ? outer : inner;
    double back = outward ? -side * 4 : side * 4;
    p.drawLine(QPointF(tip, cy), QPointF(tip + back, cy - 4));
    p.drawLine(QPointF(tip, cy), QPointF(tip + back, cy + 4));
  }
  return image;
}

QImage VerticalTile(QSize size, bool selected, bool up) {
  // Same cover-and-redraw approach as SpreadTile, with one vertical arrow from 5 below the tile's
  // top to 5 above its bottom.
  QImage image = ChoiceTile(size, selected, Icon::kMinus);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF tile(1.5, 1.5, size.width() - 3, size.height() - 3);
  p.fillRect(tile.adjusted(4, 4, -4, -4),
             selected ? colour::kAccentDeep : QColor(0x22, 0x25, 0x2d));
  QColor ink = selected ? QColor(Qt::white) : colour::kTextDim;
  p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  double cx = tile.center().x();
  double top = tile.top() + 5;
  double bottom = tile.bottom() - 5;
  double tip = up ? top : bottom;
  // dir sends the barbs back along the shaft: up puts the tip at the top and the barbs 5 pixels
  // below it; down puts the tip at the bottom and the barbs 5 above.
  double dir = up ? 1 : -1;
  p.drawLine(QPointF(cx, top), QPointF(cx, bottom));
  p.drawLine(QPointF(cx, tip), QPointF(cx - 5, tip + dir * 5));
  p.drawLine(QPointF(cx, tip), QPointF(cx + 5, tip + dir * 5));
  return image;
}

// A filled dot of radius 8, ringed in white at radius 11 when selected; with the 2-pixel pen the
// ring reaches 12 from the centre, so the control needs about 24 pixels each way to show it whole.
QImage ColourDot(QSize size, const QColor& c, bool selected) {
  QImage image = Canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPointF m(size.width() / 2.0, size.height() / 2.0);
  if (selected) {
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(m, 11, 11);
  }
  p.setPen(QPen(c.darker(140), 1));
  p.setBrush(c);
  p.drawEllipse(m, 8, 8);
  return image;
}

QImage Multicolour(QSize size, bool on) {
  QImage image = Canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QRectF tile(1.5, 1.5, size.width() - 3, size.height() - 3);
  Rounded(p, tile, 6, on ? QColor(0x22, 0x25, 0x2d) : QColor(0x1d, 0x20, 0x26),
          on ? colour::kAccent : QColor(0x34, 0x39, 0x45));
  QPointF m = tile.center();
  QConicalGradient ring(m, 90);
  // Seven stops for six hue steps: i = 0 and i = 6 both give hue 0, so the conical gradient meets
  // itself at its start angle without a seam. Off uses low saturation and value for a washed-out
  // ring.
  for (int i = 0; i <= 6; ++i) {
    QColor c = QColor::fromHsv((i * 60) % 360, on ? 230 : 40, on ? 255 : 120);
    ring.setColorAt(i / 6.0, c);
  }
  p.setPen(QPen(QBrush(ring), 3.5));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(m, 7, 7);
  return image;
}

QImage ToolTile(QSize size, bool selected, bool bucket) {
  QImage image = Canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF tile = TileFace(p, size, selected);
  QColor ink = selected ? QColor(Qt::white) : colour::kTextDim;
  QPointF m = tile.center();
  p.setPen(QPen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  if (bucket) {
    // Base colour: a bucket, tipped.
    QPainterPath path;
    path.moveTo(m.x() - 6, m.y() - 4);
    path.lineTo(m.x() + 4, m.y() - 4);
    path.lineTo(m.x() + 2, m.y() + 6);
    path.lineTo(m.x() - 4, m.y() + 6);
    path.closeSubpath();
    // The outline is filled with the brush TileFace left on the painter, which is the face colour,
    // so only the stroke shows; the brush then switches to ink for the drop.
    p.drawPath(path);
    p.setBrush(ink);
    p.drawEllipse(QPointF(m.x() + 7, m.y() + 4), 1.8, 2.4);
  } else {
    // Paint colour: a brush.
    p.drawLine(QPointF(m.x() + 6, m.y() - 7), QPointF(m.x() - 1, m.y() + 1));
    p.setBrush(ink);
    QPainterPath tip;
    tip.moveTo(m.x() - 1, m.y() + 1);
    tip.quadTo(m.x() - 7, m.y() + 2, m.x() - 6, m.y() + 7);
    tip.quadTo(m.x() - 1, m.y() + 6, m.x() + 1, m.y() + 3);
    tip.closeSubpath();
    p.drawPath(tip);
  }
  return image;
}

// A slider face: the track filled up to the thumb, the thumb at `position` of
// `steps`, lined up with where a press on the slider lands.
QImage SliderFace(QSize size, int position, int steps, bool brightness) {
  // steps must be non-zero and position should lie in 0..steps. For a 200-pixel-wide control, pad
  // 9 gives a 182-pixel span, so position 2 of 4 puts the thumb at x 100 and fills the track from
  // 9 to 100.
  QImage image = Canvas(size);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  const double pad = 9;
  double cy = size.height() / 2.0;
  double span = size.width() - 2 * pad;
  double x = pad + span * position / steps;
  QRectF track(pad, cy - 2.5, span, 5);
  Rounded(p, track, 2.5, QColor(0x2a, 0x2e, 0x37), QColor());
  QRectF fill(pad, cy - 2.5, x - pad, 5);
  QLinearGradient g(track.topLeft(), track.topRight());
  if (brightness) {
    g.setColorAt(0, QColor(0x3a, 0x3f, 0x4a));
    g.setColorAt(1, QColor(0xf4, 0xf8, 0xff));
  } else {
    g.setColorAt(0, colour::kViolet);
    g.setColorAt(1, colour::kAccent);
  }
  // At position 0 the fill is zero wide and is skipped, leaving the bare track.
  if (fill.width() > 0)
    Rounded(p, fill, 2.5, g, QColor());
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x4a, 0x50, 0x5d));
  // steps + 1 tick dots 7 pixels below the track, at exactly the x positions the thumb can take.
  for (int i = 0; i <= steps; ++i) {
    p.drawEllipse(QPointF(pad + span * i / steps, cy + 7), 1, 1);
  }
  p.setBrush(Qt::white);
  p.setPen(QPen(brightness ? QColor(0x9a, 0xa0, 0xaa) : colour::kAccent, 2));
  p.drawEllipse(QPointF(x, cy), 6.5, 6.5);
  return image;
}

// One frame of a ten-dot spinner; frame is expected in 0..9.
QImage BusyFrame(QSize size, int frame) {
  QImage image = Canvas(size, colour::kWindowBottom);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPointF m(size.width() / 2.0, size.height() / 2.0);
  // Leaves 4 pixels so the 2.2-radius dots stay inside the image.
  double radius = std::min(size.width(), size.height()) / 2.0 - 4;
  for (int i = 0; i < 10; ++i) {
    double angle = (i * 36 - 90) * std::numbers::pi / 180;
    // Dots sit 36° apart, starting at the top and going clockwise in screen coordinates; adding 10
    // keeps the remainder non-negative. For frame 3: dot 3 has alpha 255, dot 2 215, dot 1 175,
    // dot 0 135, dot 9 95, dot 8 55, and dots 7 to 4 stay at the floor of 30.
    int age = (frame - i + 10) % 10;  // 0 is the newest dot
    QColor c = colour::kAccent;
    c.setAlpha(std::max(30, 255 - age * 40));
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(m + QPointF(std::cos(angle) * radius, std::sin(angle) * radius), 2.2, 2.2);
  }
  return image;
}

// The program's glyph: a key cap with a lit underglow.
QImage KeyboardIcon(int size, const QColor& glyph, const QColor& badge) {
  // Unlike the other bitmaps this one has an alpha channel and starts transparent, so the area
  // outside the rounded plate stays clear.
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  double s = size;
  QRectF plate(s * 0.06, s * 0.06, s * 0.88, s * 0.88);
  QLinearGradient g(plate.topLeft(), plate.bottomLeft());
  g.setColorAt(0, QColor(0x2a, 0x2e, 0x38));
  g.setColorAt(1, QColor(0x12, 0x14, 0x19));
  p.setPen(Qt::NoPen);
  p.setBrush(g);
  p.drawRoundedRect(plate, s * 0.2, s * 0.2);
  // The stroke scales as s/24 but never drops below 1.5: 64 pixels gives about 2.67, 24 pixels
  // gives 1.5.
  DrawIcon(p, plate.adjusted(s * 0.08, s * 0.1, -s * 0.08, -s * 0.14), Icon::kKeyboard, glyph,
           std::max(1.5, s / 24));
  QRectF glow(plate.left() + s * 0.16, plate.bottom() - s * 0.16, plate.width() - s * 0.32,
              s * 0.05);
  // The glow is faint (alpha 70) only when the glyph is exactly kTextDim and strong (240) for any
  // other colour.
  DrawRainbow(p, glow.toAlignedRect(), glyph == colour::kTextDim ? 70 : 240);
  // An invalid QColor means no badge; a valid one draws a dot with a dark rim near the top-right
  // corner.
  if (badge.isValid()) {
    p.setPen(QPen(QColor(0x12, 0x14, 0x19), s * 0.04));
    p.setBrush(badge);
    p.drawEllipse(QPointF(s * 0.8, s * 0.2), s * 0.15, s * 0.15);
  }
  return image;
}

}  // namespace

// Builds each lighting-panel bitmap keyed by file name, sized from the matching control of the
// main scene, so that scene must define every control key looked up here.
std::map<std::string, QImage> LightingBitmaps(const Scene& main) {
  std::map<std::string, QImage> out;
  QSize deng = SizeOf(main, "CONTROL_DengStaPic");
  out["dengup.bmp"] = Switch(deng, false);
  out["dengdown.bmp"] = Switch(deng, true);
  QSize direction = SizeOf(main, "CONTROL_BLFXLStaPic");
  out["leftup.bmp"] = ChoiceTile(direction, false, Icon::kLeft);
  out["leftdown.bmp"] = ChoiceTile(direction, true, Icon::kLeft);
  out["rightup.bmp"] = ChoiceTile(direction, false, Icon::kRight);
  out["rightdown.bmp"] = ChoiceTile(direction, true, Icon::kRight);
  out["upup.bmp"] = VerticalTile(direction, false, true);
  out["updown.bmp"] = VerticalTile(direction, true, true);
  out["downup.bmp"] = VerticalTile(direction, false, false);
  out["downdown.bmp"] = VerticalTile(direction, true, false);
  out["kuosan.bmp"] = SpreadTile(direction, false, true);
  out["kuosandown.bmp"] = SpreadTile(direction, true, true);
  out["julong.bmp"] = SpreadTile(direction, false, false);
  out["julongdown.bmp"] = SpreadTile(direction, true, false);
  QSize dot = SizeOf(main, "CONTROL_HONGPIC");
  // Each colour yields a plain dot and an "ok" dot carrying the selection ring.
  const std::pair<const char*, QColor> four[] = {{"hong", QColor(0xff, 0x3b, 0x4e)},
                                                 {"huang", QColor(0xff, 0xd0, 0x2a)},
                                                 {"lv", QColor(0x2e, 0xe0, 0x6e)},
                                                 {"lan", QColor(0x2f, 0x7d, 0xff)}};
  for (const auto& [name, c] : four) {
    out[std::string(name) + ".bmp"] = ColourDot(dot, c, false);
    out[std::string(name) + "ok.bmp"] = ColourDot(dot, c, true);
  }
  QSize multi = SizeOf(main, "CONTROL_HXsjsStaPic");
  out["sjsup.bmp"] = Multicolour(multi, false);
  out["sjsdown.bmp"] = Multicolour(multi, true);
  QSize tool = SizeOf(main, "CONTROL_USERgjStaPic1");
  out["user1up.bmp"] = ToolTile(tool, false, false);
  out["user1down.bmp"] = ToolTile(tool, true, false);
  out["user2up.bmp"] = ToolTile(tool, false, true);
  out["user2down.bmp"] = ToolTile(tool, true, true);
  QSize slider = SizeOf(main, "CONTROL_LightSlider");
  // 0..4 brightness, 5..9 speed; the rest are spare faces in the same style.
  for (int n = 0; n < 26; ++n) {
    bool brightness = n < 5;
    // Traced: n 0–4 are brightness faces at positions 0–4, n 5–9 speed faces at 0–4, n 10–17
    // speed-style faces at 0–4 then 0–2, and n 18–25 brightness-style faces at 3, 4, 0, 1, 2, 3,
    // 4, 0.
    int position = n < 10 ? n % 5 : (n - 10) % 5;
    out[std::to_string(n) + ".bmp"] = SliderFace(slider, position, 4, brightness || n >= 18);
  }
  QSize busy = SizeOf(main, "CONTROL_JDTStatic");
  // File numbers start at 1 and frames at 0, so jdt1 lights the top dot and jdt10 the last one
  // clockwise.
  for (int f = 1; f <= 10; ++f)
    out["jdt" + std::to_string(f) + ".bmp"] = BusyFrame(busy, f - 1);
  QSize preset = SizeOf(main, "CONTROL_Color1");
  const QColor presets[] = {QColor(0xff, 0x3b, 0x4e), QColor(0xff, 0x8a, 0x1f),
                            QColor(0xff, 0xd0, 0x2a), QColor(0x2e, 0xe0, 0x6e),
                            QColor(0x2a, 0xd4, 0xe8), QColor(0x2f, 0x7d, 0xff),
                            QColor(0x9b, 0x5c, 0xff), QColor(0xf4, 0xf6, 0xfa)};
  // Eight preset swatches, each a rounded tile in its colour with a darker edge of the same
  // colour, saved as Color1 to Color8.
  for (int i = 0; i < 8; ++i) {
    QImage swatch = Canvas(preset);
    QPainter p(&swatch);
    p.setRenderHint(QPainter::Antialiasing);
    Rounded(p, QRectF(1.5, 1.5, preset.width() - 3, preset.height() - 3), 4, presets[i],
            presets[i].darker(150));
    out["Color" + std::to_string(i + 1) + ".bmp"] = swatch;
  }
  return out;
}

std::map<std::string, QImage> ProgramIcons() {
  std::map<std::string, QImage> out;
  out["Icon128.png"] = KeyboardIcon(64, colour::kTextDim, QColor());
  out["Icon141.png"] = KeyboardIcon(64, colour::kAccent, QColor());
  out["Icon142.png"] = KeyboardIcon(64, colour::kAccent, QColor(0xff, 0xb0, 0x20));
  out["kelvoran.png"] = KeyboardIcon(256, colour::kAccent, QColor());
  for (int size : kProgramIconSizes) {
    out["kelvoran-" + std::to_string(size) + ".png"] =
        KeyboardIcon(size, colour::kAccent, QColor());
  }
  return out;
}

// Writes the program icon as SVG text rather than pixels, reusing KeyboardIcon's proportions at s
// = 256.
std::string ProgramIconSvg() {
  // The same figure as KeyboardIcon, at 256 units.
  constexpr double s = 256;
  const double plate = s * 0.06;
  const double plate_size = s * 0.88;
  // These reproduce the rectangle KeyboardIcon passes to DrawIcon, 184.32 wide by 163.84 high, so
  // h is half the shorter side, 81.92, and the centre (mx, my) is (128, 122.88).
  const double h = std::min(plate_size - s * 0.16, plate_size - s * 0.24) / 2;
  const double mx = plate + s * 0.08 + (plate_size - s * 0.16) / 2;
  const double my = plate + s * 0.1 + (plate_size - s * 0.24) / 2;
  const double body_x = mx - h * 0.9;
  const double body_y = my - h * 0.55;
  const QString accent = colour::kAccent.name();
  QString svg = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n"
      "<defs><linearGradient id=\"plate\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
      "<stop offset=\"0\" stop-color=\"#2a2e38\"/>"
      "<stop offset=\"1\" stop-color=\"#121419\"/></linearGradient>\n"
      "<linearGradient id=\"glow\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\">"
      "<stop offset=\"0\" stop-color=\"#ff3d77\"/>"
      "<stop offset=\"0.25\" stop-color=\"#ffb020\"/>"
      "<stop offset=\"0.5\" stop-color=\"#3ddc84\"/>"
      "<stop offset=\"0.75\" stop-color=\"#33c3ff\"/>"
      "<stop offset=\"1\" stop-color=\"#7b5cff\"/></linearGradient></defs>\n");
  // Emits one rect element with each number written to two decimals; style is inserted as raw
  // attributes.
  auto rect = [](double x, double y, double w, double hh, double r, const QString& style) {
    return QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" %6/>\n")
        .arg(x, 0, 'f', 2)
        .arg(y, 0, 'f', 2)
        .arg(w, 0, 'f', 2)
        .arg(hh, 0, 'f', 2)
        .arg(r, 0, 'f', 2)
        .arg(style);
  };
  svg +=
      rect(plate, plate, plate_size, plate_size, s * 0.2, QStringLiteral("fill=\"url(#plate)\""));
  svg += rect(body_x, body_y, h * 1.8, h * 1.1, 2,
              QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-width=\"%2\"")
                  .arg(accent)
                  .arg(s / 24, 0, 'f', 2));
  const QString key_fill = QStringLiteral("fill=\"%1\"").arg(accent);
  // Two rows of five key rectangles, h·0.29 (about 23.8) apart across and h·0.26 apart down,
  // followed by one wide bar near the body's bottom edge.
  for (int row = 0; row < 2; ++row) {
    for (int col = 0; col < 5; ++col) {
      svg += rect(body_x + h * 0.22 + col * h * 0.29, body_y + h * 0.2 + row * h * 0.26, h * 0.16,
                  h * 0.14, 0, key_fill);
    }
  }
  svg += rect(body_x + h * 0.5, body_y + h * 1.1 - h * 0.3, h * 0.8, h * 0.14, 0, key_fill);
  const double glow_height = s * 0.05;
  // The glow band sits 16% in from each side of the plate and is 5% tall with fully rounded ends;
  // 0.94 opacity is about 240/255, the alpha the lit bitmap icon passes to DrawRainbow.
  svg += rect(plate + s * 0.16, plate + plate_size - s * 0.16, plate_size - s * 0.32, glow_height,
              glow_height / 2, QStringLiteral("fill=\"url(#glow)\" fill-opacity=\"0.94\""));
  svg += QStringLiteral("</svg>\n");
  return svg.toStdString();
}

}  // namespace kelvoran::skingen
