// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skin_style.h"

#include <QWidget>

namespace kelvoran::ui {

namespace {

// A small copy is averaged rather than every pixel of a large picture.
constexpr int kSampleSide = 16;
// Derives a skinned window's native-widget colours from its background picture and turns them into
// a palette and a style sheet. SkinColoursOf averages a small smooth-scaled copy of the picture.
// If that average's lightness is under kDarkFaceLimit, it steps the raised and line colours
// lighter and keeps the default light text. Otherwise it steps them darker and uses dark text.
// SkinPalette and SkinStyleSheet only read the resulting struct. UseSkinColours sets the sheet on
// a window only when the text differs from the sheet it already has.
constexpr int kDarkFaceLimit = 128;  // lightness below this: a dark face
// Qt's factors are percentages: lighter(135) gives a colour 35% brighter, lighter(175) one 75%
// brighter.
constexpr int kRaisedStep = 135;     // QColor::lighter/darker factors
constexpr int kLineStep = 175;

QColor AverageColour(const QImage& picture) {
  // Converting to RGB32 first means pixel() gives plain RGB. The scaled copy is always 16 by 16,
  // whatever the picture's aspect.
  const QImage sample =
      picture.convertToFormat(QImage::Format_RGB32)
          .scaled(kSampleSide, kSampleSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  long long red = 0;
  long long green = 0;
  long long blue = 0;
  for (int y = 0; y < sample.height(); ++y) {
    for (int x = 0; x < sample.width(); ++x) {
      const QRgb pixel = sample.pixel(x, y);
      red += qRed(pixel);
      green += qGreen(pixel);
      blue += qBlue(pixel);
    }
  }
  // Callers pass only non-null pictures, so count is 256: a red sum of 10240 gives an average red
  // of 40.
  const long long count = static_cast<long long>(sample.width()) * sample.height();
  return QColor(static_cast<int>(red / count), static_cast<int>(green / count),
                static_cast<int>(blue / count));
}

QString Css(const QColor& colour) {
  // Gives the #rrggbb form that the style sheet text takes.
  return colour.name(QColor::HexRgb);
}

}  // namespace

SkinColours DefaultSkinColours() {
  return {QColor(0x17, 0x1a, 0x20), QColor(0x27, 0x2a, 0x32), QColor(0x3a, 0x3f, 0x4b),
          QColor(0xd8, 0xdc, 0xe4), QColor(0x6c, 0x72, 0x7e), QColor(0x12, 0x6e, 0x9a),
          QColor(0xff, 0xff, 0xff)};
}

SkinColours SkinColoursOf(const QImage& background) {
  if (background.isNull() || background.width() <= 0 || background.height() <= 0) {
    return DefaultSkinColours();
  }
  // Starting from the defaults means the dark branch keeps the default text, text_dim, accent and
  // accent_text.
  SkinColours colours = DefaultSkinColours();
  colours.window = AverageColour(background);
  // Lightness is (max + min) / 2 of the channels: an average of (30, 30, 40) gives 35, so it takes
  // the dark branch.
  if (colours.window.lightness() < kDarkFaceLimit) {
    colours.raised = colours.window.lighter(kRaisedStep);
    colours.line = colours.window.lighter(kLineStep);
    // A nearly black face stays black under lighter(): step up from a grey.
    if (colours.raised == colours.window) {
      // These are the default raised and line colours.
      colours.raised = QColor(0x27, 0x2a, 0x32);
      colours.line = QColor(0x3a, 0x3f, 0x4b);
    }
  } else {
    // darker(110) and darker(130): on a light face the steps are smaller than the lightening steps
    // of the dark branch.
    colours.raised = colours.window.darker(kRaisedStep - 25);
    colours.line = colours.window.darker(kLineStep - 45);
    // Only the text colours change on a light face; the accent and accent_text keep their
    // defaults.
    colours.text = QColor(0x14, 0x16, 0x1a);
    colours.text_dim = QColor(0x70, 0x74, 0x7c);
  }
  return colours;
}

QPalette SkinPalette(const SkinColours& colours, QPalette palette) {
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Window, colours.window);
    palette.setColor(group, QPalette::Base, colours.window);
    palette.setColor(group, QPalette::AlternateBase, colours.raised);
    palette.setColor(group, QPalette::Button, colours.raised);
    palette.setColor(group, QPalette::WindowText, colours.text);
    palette.setColor(group, QPalette::Text, colours.text);
    palette.setColor(group, QPalette::ButtonText, colours.text);
    palette.setColor(group, QPalette::Highlight, colours.accent);
    palette.setColor(group, QPalette::HighlightedText, colours.accent_text);
    palette.setColor(group, QPalette::ToolTipBase, colours.raised);
    palette.setColor(group, QPalette::ToolTipText, colours.text);
  }
  // In the disabled group only these three text roles, the window and the button change; highlight
  // and the other roles keep the values of the palette passed in.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    palette.setColor(QPalette::Disabled, role, colours.text_dim);
  }
  palette.setColor(QPalette::Disabled, QPalette::Window, colours.window);
  palette.setColor(QPalette::Disabled, QPalette::Button, colours.window);
  return palette;
}

QString SkinStyleSheet(const SkinColours& colours) {
  // Type selectors only: a rule for QWidget or QLabel would reach the
  // skinned controls too. A header's padding stays within the style's
  // header margin, which the macro page's heading font is fitted to.
  return QStringLiteral(
             "QMenu { background: %1; color: %4; border: 1px solid %3; padding: 3px; }"
             "QMenu::item { padding: 4px 22px 4px 22px; }"
             "QMenu::item:selected { background: %6; color: %7; }"
             "QMenu::item:disabled { color: %5; }"
             "QMenu::separator { height: 1px; background: %3; margin: 3px 6px; }"
             "QComboBox QAbstractItemView { background: %1; color: %4; border: 1px solid %3;"
             " selection-background-color: %6; selection-color: %7; outline: 0; }"
             "QHeaderView::section { background: %2; color: %4; border: 0;"
             " border-right: 1px solid %3; border-bottom: 1px solid %3; padding: 1px 3px; }"
             "QTableCornerButton::section { background: %2; border: 0; }"
             "QToolTip { background: %2; color: %4; border: 1px solid %3; padding: 2px; }")
      .arg(Css(colours.window), Css(colours.raised), Css(colours.line), Css(colours.text),
           Css(colours.text_dim), Css(colours.accent), Css(colours.accent_text));
}

void UseSkinColours(QWidget& window, const SkinColours& colours) {
  const QString sheet = SkinStyleSheet(colours);
  // Setting a sheet polishes every child again: only when it changed.
  if (window.styleSheet() != sheet) {
    window.setStyleSheet(sheet);
  }
}

}  // namespace kelvoran::ui
