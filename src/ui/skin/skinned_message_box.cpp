// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/skinned_message_box.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "ui/skin/skinned_dialog.h"

namespace kelvoran::ui {

namespace {

// Spacing between rows and around the edges. Build halves it for the top margin (14 / 2 = 7), and
// paintEvent draws the strip's line half a margin below the title.
constexpr int kMargin = 14;
constexpr int kIconSide = 32;
// Minimum width of the text label, so wrapped text never gets narrower than this.
constexpr int kTextWidth = 380;
constexpr int kButtonMinWidth = 84;

// Picks the standard message icon for the kind. kInformation, and any value outside the enum,
// leaves the switch and gets the information icon.
QStyle::StandardPixmap PixmapOf(SkinnedMessageBox::Kind kind) {
  switch (kind) {
    case SkinnedMessageBox::Kind::kWarning:
      return QStyle::SP_MessageBoxWarning;
    case SkinnedMessageBox::Kind::kQuestion:
      return QStyle::SP_MessageBoxQuestion;
    case SkinnedMessageBox::Kind::kInformation:
      break;
  }
  return QStyle::SP_MessageBoxInformation;
}

}  // namespace

// clicked_ starts as the escape button, so a box closed without any press reports it. The window
// is frameless, so Build puts the title inside the box. Build runs last because it reads content_
// and the palette set just above.
SkinnedMessageBox::SkinnedMessageBox(Content content, const SkinColours& colours, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      content_(std::move(content)),
      colours_(colours),
      clicked_(content_.escape_button) {
  setObjectName(QStringLiteral("SkinnedMessageBox"));
  setModal(true);
  setWindowTitle(content_.title);
  setPalette(SkinPalette(colours_, palette()));
  UseSkinColours(*this, colours_);
  Build();
}

void SkinnedMessageBox::Build() {
  auto* column = new QVBoxLayout(this);
  // The top margin is half the others because the painted title strip starts at the very top edge.
  column->setContentsMargins(kMargin, kMargin / 2, kMargin, kMargin);
  column->setSpacing(kMargin);

  title_ = new QLabel(content_.title, this);
  title_->setObjectName(QStringLiteral("BOX_TITLE"));
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  column->addWidget(title_);

  auto* row = new QHBoxLayout();
  row->setSpacing(kMargin);
  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("BOX_ICON"));
  icon->setPixmap(
      style()->standardIcon(PixmapOf(content_.kind), nullptr, this).pixmap(kIconSide, kIconSide));
  icon->setAlignment(Qt::AlignTop);
  row->addWidget(icon);
  text_ = new QLabel(content_.text, this);
  text_->setObjectName(QStringLiteral("BOX_TEXT"));
  text_->setWordWrap(true);
  // Plain text, so markup characters in the message are shown as typed rather than interpreted.
  text_->setTextFormat(Qt::PlainText);
  text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text_->setMinimumWidth(kTextWidth);
  // Stretch 1 gives any extra row width to the text while the icon keeps its size.
  row->addWidget(text_, 1);
  column->addLayout(row);

  buttons_ = new QDialogButtonBox(content_.buttons, this);
  for (QAbstractButton* button : buttons_->buttons()) {
    button->setMinimumWidth(kButtonMinWidth);
    if (auto* push = qobject_cast<QPushButton*>(button)) {
      // With autoDefault off on every push button, Enter stays bound to the one default button set
      // below rather than to whichever button has focus.
      push->setAutoDefault(false);
    }
  }
  // If default_button is not among content_.buttons, button() returns null and no button is made
  // default or focused.
  if (auto* first = qobject_cast<QPushButton*>(buttons_->button(content_.default_button))) {
    first->setDefault(true);
    first->setFocus();
  }
  // Every button ends the box with Accepted, including one in a reject role such as Cancel.
  // Callers learn the answer from clicked_, not from the dialog result.
  connect(buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
    clicked_ = buttons_->standardButton(button);
    done(QDialog::Accepted);
  });
  column->addWidget(buttons_);
  // SetFixedSize sizes the box to its layout's size hint and keeps the user from resizing it.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

// Resetting clicked_ first keeps a second Ask on the same box from returning the earlier answer.
// exec blocks in its own event loop until a button or reject ends the box.
SkinnedMessageBox::Button SkinnedMessageBox::Ask() {
  clicked_ = content_.escape_button;
  exec();
  return clicked_;
}

QString SkinnedMessageBox::Title() const {
  return title_->text();
}

QString SkinnedMessageBox::Text() const {
  return text_->text();
}

QAbstractButton* SkinnedMessageBox::ButtonOf(Button button) const {
  return buttons_->button(button);
}

void SkinnedMessageBox::reject() {
  // Esc and closing the box answer with the escape button.
  clicked_ = content_.escape_button;
  QDialog::reject();
}

void SkinnedMessageBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), colours_.window);
  painter.setPen(colours_.line);
  // The -1 adjustment keeps the 1-px border inside the widget, because drawRect with a 1-px pen
  // reaches one pixel past the rect's right and bottom.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // A strip under the title, as the skinned windows have their bar.
  const int bar = title_->geometry().bottom() + kMargin / 2;
  painter.fillRect(QRect(1, 1, width() - 2, bar - 1), colours_.raised);
  painter.drawLine(1, bar, width() - 2, bar);
}

void SkinnedMessageBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QDialog::mousePressEvent(event);
    return;
  }
  // Left presses are always consumed. When startSystemMove succeeds, the window system does the
  // move and no offset is kept.
  event->accept();
  if (QWindow* window = windowHandle(); window && window->startSystemMove()) {
    return;
  }
  // Fallback drag: this records where in the box the press landed, so mouseMoveEvent can keep that
  // point under the cursor.
  drag_offset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void SkinnedMessageBox::mouseMoveEvent(QMouseEvent* event) {
  // The box moves only while a fallback offset exists and the left button is still held.
  if (drag_offset_ && (event->buttons() & Qt::LeftButton)) {
    move(event->globalPosition().toPoint() - *drag_offset_);
    event->accept();
    return;
  }
  QDialog::mouseMoveEvent(event);
}

void SkinnedMessageBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Clearing the offset ends the fallback drag, so a later move without a fresh press does
    // nothing.
    drag_offset_.reset();
  }
  QDialog::mouseReleaseEvent(event);
}

SkinColours BoxColoursFor(const QWidget* parent) {
  // Walks from parent up through its ancestors, and the nearest SkinnedDialog decides the colours.
  // A null parent, or a chain with none, gets the default colours.
  for (const QWidget* widget = parent; widget != nullptr; widget = widget->parentWidget()) {
    if (const auto* skinned = qobject_cast<const SkinnedDialog*>(widget)) {
      return SkinColoursOf(skinned->Background());
    }
  }
  return DefaultSkinColours();
}

}  // namespace kelvoran::ui
