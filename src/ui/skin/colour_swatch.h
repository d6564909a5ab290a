// SPDX-License-Identifier: GPL-3.0-or-later
// A label drawn in one colour straight onto the skin behind it.
#pragma once

#include <QColor>
#include <QLabel>

namespace kelvoran::ui {

class ColourSwatch : public QLabel {
  Q_OBJECT

 public:
  explicit ColourSwatch(QWidget* parent = nullptr);

  void SetTextColor(const QColor& color);
  QColor TextColor() const { return text_color_; }

 private:
  QColor text_color_ = Qt::white;
};

}  // namespace kelvoran::ui
