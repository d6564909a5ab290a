// SPDX-License-Identifier: GPL-3.0-or-later
// The Changes view: what Apply will change, per profile and for the macros,
// each line with its Revert button, and how much Apply writes. The window
// shows; ChangesView (changes_view.h) lists and reverts. Window thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "ui/skin/skin_button.h"
#include "ui/skin/skinned_dialog.h"

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kelvoran::ui {

// One heading (a profile, the macros) and its lines.
struct ChangeGroup {
  QString heading;
  QStringList lines;
};

class ChangesDialog final : public SkinnedDialog {
  Q_OBJECT

 public:
  explicit ChangesDialog(std::filesystem::path layout_file, QWidget* parent = nullptr);

  // The groups in order, their lines numbered 0.. across all groups as the
  // Revert buttons report them; with no group, `nothing` alone.
  void ShowChanges(const std::vector<ChangeGroup>& groups, const QString& nothing,
                   const QString& amount, const QString& revert);
  QTreeWidget* List() const { return list_; }
  QLabel* Amount() const { return amount_; }
  SkinButton* CloseButton() const { return close_; }
  // The Revert button of line `line`; null when there is none.
  QPushButton* RevertButton(int line) const;

 signals:
  void revertClicked(int line);

 protected:
  bool SetUpForOpening() override;

 private:
  QTreeWidget* list_ = nullptr;
  QLabel* amount_ = nullptr;
  SkinButton* close_ = nullptr;
  std::vector<QPushButton*> revert_buttons_;
  std::vector<QImage> surfaces_;
  bool set_up_ = false;
};

}  // namespace kelvoran::ui
