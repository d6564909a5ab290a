// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Changes..." entry in its button menu and the Apply
// button's tooltip: what Apply will change (model/pending_changes.h), read
// from the store with quick copies on the window thread, never from the
// keyboard. A Revert is an ordinary edit of the store that puts back what
// the keyboard holds for that line.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <filesystem>
#include <string_view>

#include "model/pending_changes.h"
#include "ui/changes/changes_dialog.h"

class QAbstractButton;
class QAction;

namespace kelvoran::ui {

class WindowServices;

class ChangesView final : public QObject {
  Q_OBJECT

 public:
  // How many lines the Apply button's tooltip shows before "...and N more".
  static constexpr size_t kTooltipLines = 5;

  // `window` must outlive the view; `layout_file` is Skins/Changes.ini.
  ChangesView(WindowServices& window, std::filesystem::path layout_file);
  ~ChangesView() override;

  // Once the window has built its button menu: the entry goes last.
  void AddToMenu();
  // Once the window has its controls: `apply` gets the summary as its
  // tooltip whenever one is asked for.
  void WatchApply(QAbstractButton* apply);
  // Shows the window with the changes as they are now.
  void Open();
  // Puts back line `line` of the list shown; the list follows.
  void Revert(int line);
  // The Apply button's tooltip as it would read now.
  QString ApplyTooltip() const;

  ChangesDialog* Dialog() const { return dialog_; }
  QAction* MenuAction() const { return action_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  model::TextLookup Lookup() const;
  QString Text(std::string_view key) const;
  model::PendingChanges List() const;
  void Show();

  WindowServices& window_;
  const std::filesystem::path layout_file_;
  QPointer<QAbstractButton> apply_;
  QPointer<ChangesDialog> dialog_;
  QAction* action_ = nullptr;
  // The lines the window shows, as its Revert buttons number them.
  model::PendingChanges shown_;
};

}  // namespace kelvoran::ui
