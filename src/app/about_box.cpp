// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace kelvoran::app {

namespace {

constexpr int kIconSize = 32;

// Copies the label's palette, sets WindowText to black and writes the palette back; update()
// schedules a repaint so the new colour shows.
void MakeBlack(QLabel* label) {
  QPalette colours = label->palette();
  colours.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(colours);
  label->update();
}

}  // namespace

// Every child widget is created with the dialog as parent, so the dialog owns and deletes it. The
// link is built from parts_.open_link, which works because parts_ is declared before link_ and so
// is initialized first. No text is set here: the title, labels and button stay empty until
// HandleLanguageMessage runs.
AboutBox::AboutBox(AboutBoxParts parts, model::Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      parts_(std::move(parts)),
      description_(new QLabel(this)),
      rights_(new QLabel(this)),
      ok_button_(new QPushButton(this)),
      link_(new HyperLink(parts_.open_link, prompter, this)) {
  setWindowIcon(parts_.icon);
  auto* icon = new QLabel(this);
  icon->setPixmap(parts_.icon.pixmap(kIconSize, kIconSize));
  // Plain text, so markup in the language file's strings shows as written and is not rendered.
  description_->setTextFormat(Qt::PlainText);
  rights_->setTextFormat(Qt::PlainText);
  ok_button_->setDefault(true);
  link_->SetAddress(parts_.web_address);

  auto* layout = new QGridLayout(this);
  // The icon spans the three text rows in column 0, and column 1 takes all extra width.
  layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
  layout->addWidget(description_, 0, 1);
  layout->addWidget(rights_, 1, 1);
  layout->addWidget(link_, 2, 1);
  layout->addWidget(ok_button_, 0, 2, Qt::AlignTop);
  layout->setColumnStretch(1, 1);

  connect(ok_button_, &QPushButton::clicked, this, &QDialog::accept);
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  // With no help function set, F1 does nothing.
  connect(help, &QShortcut::activated, this, [this] {
    if (parts_.open_help) {
      parts_.open_help();
    }
  });
}

void AboutBox::HandleLanguageMessage(const PrivateMessage& message) {
  // Every text is read again from parts_.text on each call, so a later language change is picked
  // up by calling this again.
  if (message.number != kUmLanguage.number || !IsActionable(message)) {
    return;
  }
  setWindowTitle(Text(parts_.text, "LANG_ABOUT_TITLE"));
  description_->setText(Text(parts_.text, "GUANYU_JIESHAO"));
  rights_->setText(Text(parts_.text, "GUANYU_BANQUAN"));
  MakeBlack(description_);
  MakeBlack(rights_);
  ok_button_->setText(Text(parts_.text, "LANG_ABOUT_OK"));
}

}  // namespace kelvoran::app
