// SPDX-License-Identifier: GPL-3.0-or-later
// A colour button in the skin's look: a swatch of the chosen colour beside a
// small drop-down arrow, opening a palette with a free-colour entry.
#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <vector>

namespace kelvoran::ui {

class ColourPickerButton : public QAbstractButton {
  Q_OBJECT

 public:
  static constexpr int kPaletteColumns = 10;
  static constexpr int kPaletteRows = 4;
  // The face of the arrow part.
  static constexpr QRgb kArrowPartColor = 0x94928B;

  explicit ColourPickerButton(QWidget* parent = nullptr);

  // The palette, row by row, kPaletteColumns to a row.
  static std::vector<QColor> PaletteColors();

  // An invalid colour means none chosen; the automatic colour is drawn then.
  void SetColor(const QColor& color);
  QColor Color() const { return color_; }
  void SetAutomaticColor(const QColor& color);
  QColor AutomaticColor() const { return automatic_color_; }
  // Caption of the entry that opens the free colour dialog.
  void SetOtherText(const QString& text) { other_text_ = text; }

  // The palette panel the popup shows: one button per palette colour and the
  // "other" entry, no automatic entry. Choosing closes `popup` when given.
  QWidget* CreatePalettePanel(QWidget* parent, QWidget* popup = nullptr);

  QSize sizeHint() const override;

 public slots:
  // As if the user chose `color`: a valid colour different or not, it is taken
  // and announced.
  void ChooseColor(const QColor& color);

 signals:
  void ColorChanged(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void ShowPopup();
  void ChooseOther();

  QColor color_;
  QColor automatic_color_ = Qt::black;
  QString other_text_ = QStringLiteral("Other...");
};

}  // namespace kelvoran::ui
