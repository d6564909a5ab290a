// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/changes/changes_dialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_list.h"
#include "ui/skin/skin_placement.h"
#include "ui/skin/skin_style.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;

ChangesDialog::ChangesDialog(std::filesystem::path layout_file, QWidget* parent)
    : SkinnedDialog(std::move(layout_file), parent) {
  setObjectName(QStringLiteral("changes"));
}

// The base setup runs on every opening, and its failure stops the opening. The controls below are
// built only on the first successful call, guarded by set_up_, so reopening reuses them instead of
// stacking new widgets on the window.
bool ChangesDialog::SetUpForOpening() {
  if (!SkinnedDialog::SetUpForOpening()) {
    return false;
  }
  if (set_up_) {
    return true;
  }
  set_up_ = true;
  // Kept in a member, so the images last as long as the dialog and not just this call.
  surfaces_ = LoadWindowStateSurfaces(catalog::kChangesStatePictures);
  const ButtonFaces faces = FacesFrom(surfaces_, catalog::kChangesButtonFaces);
  close_ = new SkinButton(this);
  close_->setObjectName(QStringLiteral("CONTROL_OK"));
  PlaceImageButton(Layout(), "CONTROL_OK", *close_, faces);
  connect(close_, &QAbstractButton::clicked, this, &QDialog::accept);

  list_ = new QTreeWidget(this);
  list_->setObjectName(QStringLiteral("CHANGES_LIST"));
  PlaceControl(Layout(), "CHANGES_LIST", *list_);
  UseSkinListColours(*list_);
  // Column 0 holds the line text and takes the spare width. Column 1 sizes itself to the Revert
  // buttons that ShowChanges puts there.
  list_->setColumnCount(2);
  list_->setHeaderHidden(true);
  list_->setRootIsDecorated(false);
  // The rows cannot be selected or focused, so the only things in the list that react are the row
  // buttons.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setFocusPolicy(Qt::NoFocus);
  list_->header()->setStretchLastSection(false);
  list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);

  amount_ = new QLabel(this);
  amount_->setObjectName(QStringLiteral("CHANGES_AMOUNT"));
  PlaceControl(Layout(), "CHANGES_AMOUNT", *amount_);
  amount_->setWordWrap(true);
  // On the window's own face, not the desktop theme's text colour.
  QPalette amount_colours = amount_->palette();
  amount_colours.setColor(QPalette::WindowText, SkinColoursOf(Background()).text);
  amount_->setPalette(amount_colours);
  return true;
}

// Nothing happens until SetUpForOpening has built the list. After that, each call rebuilds the
// rows and the button numbering from scratch.
void ChangesDialog::ShowChanges(const std::vector<ChangeGroup>& groups, const QString& nothing,
                                const QString& amount, const QString& revert) {
  if (list_ == nullptr) {
    return;
  }
  list_->clear();  // the row widgets go with their items
  // This must be emptied together with the list. Otherwise RevertButton would return deleted
  // buttons and new numbers would not start at 0.
  revert_buttons_.clear();
  amount_->setText(amount);
  // The single `nothing` row gets no button, so RevertButton(0) returns null in this case.
  if (groups.empty()) {
    list_->addTopLevelItem(new QTreeWidgetItem(QStringList{nothing}));
    return;
  }
  QFont heading_font = list_->font();
  heading_font.setBold(true);
  for (const ChangeGroup& group : groups) {
    // Headings are rows of their own, bold and without a button, so they take no number.
    auto* heading = new QTreeWidgetItem(QStringList{group.heading});
    heading->setFont(0, heading_font);
    list_->addTopLevelItem(heading);
    for (const QString& line : group.lines) {
      auto* item = new QTreeWidgetItem(QStringList{line});
      item->setToolTip(0, line);
      list_->addTopLevelItem(item);
      auto* button = new QPushButton(revert);
      // The number is the count of buttons made so far, so numbering runs across all groups. With
      // two groups of 2 and 3 lines, the buttons report 0, 1 and then 2, 3, 4.
      const int number = static_cast<int>(revert_buttons_.size());
      button->setObjectName(QStringLiteral("revert_%1").arg(number));
      button->setAccessibleName(revert + QStringLiteral(": ") + line);
      // The number is captured by value, so each button reports its own line.
      connect(button, &QPushButton::clicked, this, [this, number] { emit revertClicked(number); });
      list_->setItemWidget(item, 1, button);
      revert_buttons_.push_back(button);
    }
  }
}

QPushButton* ChangesDialog::RevertButton(int line) const {
  if (line < 0 || static_cast<size_t>(line) >= revert_buttons_.size()) {
    return nullptr;
  }
  return revert_buttons_[static_cast<size_t>(line)];
}

}  // namespace kelvoran::ui
