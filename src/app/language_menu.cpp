// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language_menu.h"

#include <QActionGroup>

#include "text/language.h"

namespace kelvoran::app {

// Builds one checkable item per entry of kSupportedLanguages, with the table index stored as the
// item's data; the QActionGroup keeps only one item checked at a time.
LanguageMenu::LanguageMenu(LanguageMenuParts parts, QWidget* parent)
    : QMenu(parent), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("language_menu"));
  auto* group = new QActionGroup(this);  // owned by the menu
  for (size_t slot = 0; slot < text::kSupportedLanguages.size(); ++slot) {
    const std::string_view name = text::kSupportedLanguages[slot].own_name;
    QAction* item = addAction(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    item->setCheckable(true);
    item->setData(static_cast<int>(slot));
    group->addAction(item);
    // The slot is captured as an int. Refresh then sets the check from current_slot, whatever
    // `choose` did.
    connect(item, &QAction::triggered, this, [this, slot = static_cast<int>(slot)] {
      if (parts_.choose) {
        parts_.choose(slot);
      }
      // A refused choice puts the check back on the language still in use.
      Refresh();
    });
  }
  // The title and the check are brought up to date each time this menu opens.
  connect(this, &QMenu::aboutToShow, this, &LanguageMenu::Refresh);
  Refresh();
}

void LanguageMenu::FollowOpening(QMenu& parent_menu) {
  connect(&parent_menu, &QMenu::aboutToShow, this, &LanguageMenu::Refresh);
}

void LanguageMenu::Refresh() {
  setTitle(Text(parts_.text, "MENU_LANGUAGE"));
  // Without a current_slot function, slot 0 gets the check.
  const int current = parts_.current_slot ? parts_.current_slot() : 0;
  for (QAction* item : actions()) {
    item->setChecked(item->data().toInt() == current);
  }
}

// Linear search on the item data; a slot with no item, such as -1 or the table size, gives null.
QAction* LanguageMenu::ItemForSlot(int slot) const {
  for (QAction* item : actions()) {
    if (item->data().toInt() == slot) {
      return item;
    }
  }
  return nullptr;
}

}  // namespace kelvoran::app
