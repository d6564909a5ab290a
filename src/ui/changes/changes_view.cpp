// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/changes/changes_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QMenu>

#include <vector>

#include "text/language.h"
#include "ui/main/store_access.h"
#include "ui/main/window_services.h"
#include "ui/skin/skinned_modal.h"

namespace kelvoran::ui {
namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Consecutive lines of one profile, or the macros, under one heading.
std::vector<ChangeGroup> Groups(const model::PendingChanges& changes,
                                const model::TextLookup& lookup) {
  std::vector<ChangeGroup> groups;
  std::string heading;
  for (const model::PendingChange& change : changes.lines) {
    const std::string group = change.kind == model::ChangeKind::kKey
                                  ? text::FormatNumber(lookup("CHANGES_PROFILE"),
                                                       static_cast<uint32_t>(change.profile + 1))
                                  : lookup("CHANGES_MACROS");
    if (groups.empty() || group != heading) {
      heading = group;
      groups.push_back(ChangeGroup{FromUtf8(group), {}});
    }
    groups.back().lines.push_back(FromUtf8(model::PendingLineText(change, lookup)));
  }
  return groups;
}

}  // namespace

ChangesView::ChangesView(WindowServices& window, std::filesystem::path layout_file)
    : window_(window), layout_file_(std::move(layout_file)) {}

void ChangesView::WatchApply(QAbstractButton* apply) {
  if (apply == nullptr || apply_ != nullptr) {
    return;
  }
  apply_ = apply;
  apply_->installEventFilter(this);
}

ChangesView::~ChangesView() {
  delete dialog_.data();
}

void ChangesView::AddToMenu() {
  QMenu* menu = window_.ButtonMenu();
  if (menu == nullptr || action_ != nullptr) {
    return;
  }
  action_ = menu->addAction(QString());
  action_->setObjectName(QStringLiteral("changes"));
  connect(action_, &QAction::triggered, this, [this] { Open(); });
  // The text is read afresh each time the menu opens, as the others are.
  connect(menu, &QMenu::aboutToShow, this, [this] { action_->setText(Text("CHANGES_MENU")); });
}

model::TextLookup ChangesView::Lookup() const {
  return [this](std::string_view key) { return window_.TextFor(key).toStdString(); };
}

QString ChangesView::Text(std::string_view key) const {
  return window_.TextFor(key);
}

model::PendingChanges ChangesView::List() const {
  return window_.Store().PendingChanges(Lookup());
}

void ChangesView::Open() {
  ChangesDialog* dialog = OpenSkinnedModal(dialog_, Text("CHANGES_TITLE"), [this] {
    auto* made = new ChangesDialog(layout_file_, window_.DialogParent());
    // Queued: the list and its buttons are rebuilt after the click is over.
    connect(made, &ChangesDialog::revertClicked, this, &ChangesView::Revert, Qt::QueuedConnection);
    return made;
  });
  if (dialog == nullptr) {
    return;
  }
  Show();
  dialog->CentreOver(window_.DialogParent());
  dialog->show();
}

void ChangesView::Show() {
  if (dialog_ == nullptr) {
    return;
  }
  shown_ = List();
  const model::TextLookup lookup = Lookup();
  dialog_->ShowChanges(
      Groups(shown_, lookup), Text("CHANGES_NONE"),
      shown_.empty() ? QString() : FromUtf8(model::PendingAmountText(shown_, lookup)),
      Text("CHANGES_REVERT"));
}

void ChangesView::Revert(int line) {
  if (line < 0 || static_cast<size_t>(line) >= shown_.lines.size()) {
    return;
  }
  // A line the store no longer has (edited meanwhile) changes nothing; the
  // list is shown afresh either way.
  if (window_.Store().RevertChange(shown_.lines[static_cast<size_t>(line)])) {
    window_.RefreshKeyButtons();
    window_.RefreshGKeyButtons();
  }
  Show();
}

QString ChangesView::ApplyTooltip() const {
  return FromUtf8(model::PendingSummaryText(List(), Lookup(), kTooltipLines));
}

bool ChangesView::eventFilter(QObject* watched, QEvent* event) {
  // Worked out when asked for: the store changes far more often than anyone
  // looks at the tooltip.
  if (watched == apply_ && event->type() == QEvent::ToolTip) {
    apply_->setToolTip(ApplyTooltip());
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvoran::ui
