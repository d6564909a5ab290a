// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: a plain dialog (not skinned) with the product description,
// the rights notice and a link to the web address. Its texts come from the
// language file; F1 opens the help page.
#pragma once

#include <QDialog>
#include <QIcon>
#include <functional>

#include "app/hyper_link.h"
#include "app/private_messages.h"
#include "app/text_source.h"
#include "model/prompter.h"

class QLabel;
class QPushButton;

namespace kelvoran::app {

struct AboutBoxParts {
  TextSource text;
  QString web_address;
  QIcon icon;
  LinkOpener open_link;
  std::function<void()> open_help;
};

class AboutBox : public QDialog {
  Q_OBJECT

 public:
  AboutBox(AboutBoxParts parts, model::Prompter& prompter, QWidget* parent = nullptr);

  // UM_LANGUAGE: re-reads every text; a message with another tag does nothing.
  void HandleLanguageMessage(const PrivateMessage& message);

  QLabel* Description() const { return description_; }
  QLabel* Rights() const { return rights_; }
  QPushButton* OkButton() const { return ok_button_; }
  HyperLink* Link() const { return link_; }

 private:
  AboutBoxParts parts_;
  QLabel* description_;
  QLabel* rights_;
  QPushButton* ok_button_;
  HyperLink* link_;
};

}  // namespace kelvoran::app
