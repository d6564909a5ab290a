// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/colour_picker_button.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QPolygon>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "ui/skin/focus_ring.h"

namespace kelvoran::ui {
namespace {

// Pixel size of each swatch; column c of the hue rows gets hue c * kHueStep degrees, e.g. column 3
// gets 108.
constexpr int kSwatchButtonSize = 18;
constexpr int kHueStep = 36;

}  // namespace

// A click opens the palette popup.
ColourPickerButton::ColourPickerButton(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, &ColourPickerButton::ShowPopup);
}

// Four rows of kPaletteColumns colours each; in the grey row the level falls from 255 in the first
// column to 0 in the last, by integer steps of 255 / (kPaletteColumns - 1).
std::vector<QColor> ColourPickerButton::PaletteColors() {
  std::vector<QColor> colors;
  colors.reserve(kPaletteColumns * kPaletteRows);
  // Full hues, light tints, deep shades, then a grey ramp from white to black.
  for (int c = 0; c < kPaletteColumns; ++c)
    colors.push_back(QColor::fromHsv(c * kHueStep, 255, 255));
  for (int c = 0; c < kPaletteColumns; ++c)
    colors.push_back(QColor::fromHsv(c * kHueStep, 110, 255));
  for (int c = 0; c < kPaletteColumns; ++c)
    colors.push_back(QColor::fromHsv(c * kHueStep, 255, 150));
  for (int c = 0; c < kPaletteColumns; ++c) {
    int level = 255 - c * 255 / (kPaletteColumns - 1);
    colors.push_back(QColor(level, level, level));
  }
  return colors;
}

// Sets the shown colour without emitting ColorChanged; only ChooseColor reports a choice.
void ColourPickerButton::SetColor(const QColor& color) {
  color_ = color;
  update();
}

// The colour shown while no valid colour is set.
void ColourPickerButton::SetAutomaticColor(const QColor& color) {
  automatic_color_ = color;
  update();
}

// An invalid colour, such as a cancelled colour dialog's, changes nothing and emits nothing.
void ColourPickerButton::ChooseColor(const QColor& color) {
  if (!color.isValid())
    return;
  color_ = color;
  update();
  emit ColorChanged(color);
}

QSize ColourPickerButton::sizeHint() const {
  return QSize(48, 22);
}

// Each swatch captures its colour by value and closes the popup before reporting the choice, so
// the menu is gone when ColorChanged is handled.
QWidget* ColourPickerButton::CreatePalettePanel(QWidget* parent, QWidget* popup) {
  auto* panel = new QWidget(parent);
  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  auto* grid = new QGridLayout();
  grid->setSpacing(2);
  std::vector<QColor> colors = PaletteColors();
  for (size_t i = 0; i < colors.size(); ++i) {
    QColor color = colors[i];
    auto* swatch = new QToolButton(panel);
    swatch->setObjectName(QStringLiteral("swatch"));
    swatch->setFixedSize(kSwatchButtonSize, kSwatchButtonSize);
    swatch->setAutoRaise(true);
    swatch->setToolTip(color.name());
    swatch->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: 1px solid #444; }"
                                         "QToolButton:hover { border: 2px solid #fff; }")
                              .arg(color.name()));
    connect(swatch, &QToolButton::clicked, this, [this, color, popup] {
      if (popup)
        popup->close();
      ChooseColor(color);
    });
    // Swatch i goes to grid row i / kPaletteColumns and column i % kPaletteColumns, the order
    // PaletteColors builds.
    grid->addWidget(swatch, static_cast<int>(i) / kPaletteColumns,
                    static_cast<int>(i) % kPaletteColumns);
  }
  column->addLayout(grid);
  auto* other = new QPushButton(other_text_, panel);
  other->setObjectName(QStringLiteral("other"));
  // "Other" also closes the popup first, then opens the desktop's colour dialog.
  connect(other, &QPushButton::clicked, this, [this, popup] {
    if (popup)
      popup->close();
    ChooseOther();
  });
  column->addWidget(other);
  return panel;
}

// The menu lives only for this call: exec blocks until it closes, and the action and panel go with
// it; it opens below the button's bottom-left corner.
void ColourPickerButton::ShowPopup() {
  QMenu menu(this);
  auto* action = new QWidgetAction(&menu);
  action->setDefaultWidget(CreatePalettePanel(&menu, &menu));
  menu.addAction(action);
  menu.exec(mapToGlobal(QPoint(0, height())));
  update();
}

// The colour dialog starts from the set colour, or the automatic one when none is valid.
void ColourPickerButton::ChooseOther() {
  QColor start = color_.isValid() ? color_ : automatic_color_;
  QColor chosen = QColorDialog::getColor(start, this);
  if (chosen.isValid())
    ChooseColor(chosen);
  update();
}

// E.g. at the size hint, 48 by 22: the swatch covers x from -1 to 28, the arrow part starts at x
// 27 and paints over it, and the triangle's corners are (37, 9), (43, 9) and (40, 12).
void ColourPickerButton::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  int w = width();
  int h = height();
  painter.fillRect(rect(), palette().color(QPalette::Button));
  // A disabled button shows no swatch, only the background and the arrow.
  if (isEnabled()) {
    // Swatch: the rectangle grown by a pixel, its right edge at half the width plus 5.
    QRect swatch(-1, -1, w / 2 + 5 + 1, h + 2);
    painter.fillRect(swatch, color_.isValid() ? color_ : automatic_color_);
    painter.setPen(palette().color(QPalette::Shadow));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(swatch.adjusted(0, 0, -1, -1));
  }
  QRect arrow_part(w / 2 + 3, 0, w - (w / 2 + 3), h);
  painter.fillRect(arrow_part, QColor(kArrowPartColor));
  // A black triangle, 6 wide and 3 high, ending 5 pixels from the right edge.
  int right = w - 5;
  int top = h / 2 - 2;
  QPolygon triangle({QPoint(right - 6, top), QPoint(right, top), QPoint(right - 3, top + 3)});
  painter.setPen(Qt::NoPen);
  painter.setBrush(Qt::black);
  painter.drawPolygon(triangle);
  if (hasFocus()) {
    DrawFocusRing(painter, rect());
  }
}

// Repaints when the pointer leaves, before the base handling.
void ColourPickerButton::leaveEvent(QEvent* event) {
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace kelvoran::ui
