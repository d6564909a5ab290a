// SPDX-License-Identifier: GPL-3.0-or-later
// The program's message box: frameless like the skinned windows, in their
// colours, with its title drawn in the box (no window-manager bar), an icon,
// the text and its buttons. Enter presses the default button, Esc the escape
// button; the box is dragged by its face.
#pragma once

#include <QDialog>
#include <QDialogButtonBox>
#include <QPoint>
#include <QString>

#include <optional>

#include "ui/skin/skin_style.h"

class QAbstractButton;
class QLabel;

namespace kelvoran::ui {

class SkinnedMessageBox final : public QDialog {
  Q_OBJECT

 public:
  enum class Kind { kInformation, kWarning, kQuestion };
  using Button = QDialogButtonBox::StandardButton;

  struct Content {
    Kind kind = Kind::kInformation;
    QString title;
    QString text;
    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok;
    Button default_button = QDialogButtonBox::Ok;
    Button escape_button = QDialogButtonBox::Ok;  // also closing the box
  };

  SkinnedMessageBox(Content content, const SkinColours& colours, QWidget* parent = nullptr);

  // Shows the box modally and returns the button that ended it.
  Button Ask();

  Kind IconKind() const { return content_.kind; }
  QString Title() const;
  QString Text() const;
  QAbstractButton* ButtonOf(Button button) const;
  // The button that ended the box; the escape button until one is pressed.
  Button Clicked() const { return clicked_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void reject() override;

 private:
  void Build();

  Content content_;
  SkinColours colours_;
  QLabel* title_ = nullptr;
  QLabel* text_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  Button clicked_;
  std::optional<QPoint> drag_offset_;
};

// The colours for a box in front of `parent`: those of the skinned window it
// belongs to, the default skin's when none.
SkinColours BoxColoursFor(const QWidget* parent);

}  // namespace kelvoran::ui
