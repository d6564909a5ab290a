// SPDX-License-Identifier: GPL-3.0-or-later
// The "Language" submenu of the tray menu and of the main window's button
// menu: one item per supported language, each under its own name so that a
// user finds theirs whatever language is shown now, and a check on the one in
// use.
#pragma once

#include <QMenu>
#include <functional>

#include "app/text_source.h"

namespace kelvoran::app {

struct LanguageMenuParts {
  TextSource text;                       // the menu's own title
  std::function<int()> current_slot;     // the language in use
  std::function<void(int slot)> choose;  // stores the choice and switches
};

class LanguageMenu : public QMenu {
  Q_OBJECT

 public:
  explicit LanguageMenu(LanguageMenuParts parts, QWidget* parent = nullptr);

  // Brings the title and the check up to date whenever `parent_menu`, the
  // menu this one is a submenu of, opens.
  void FollowOpening(QMenu& parent_menu);
  // The title in the language in use, and the check on that language.
  void Refresh();
  // The item of the language in `slot` (null outside the table).
  QAction* ItemForSlot(int slot) const;

 private:
  LanguageMenuParts parts_;
};

}  // namespace kelvoran::app
