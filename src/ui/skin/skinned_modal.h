// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a skinned window that blocks the others but not its caller: the
// profile manager and the update launcher keep one each and connect its
// signals before showing it.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <utility>

namespace kelvoran::ui {

// Raises the window in `slot` when it is showing and returns null. Otherwise
// replaces it with `make()`'s window, application-modal and titled `title`,
// and returns that one set up for its opening, not yet shown; null, keeping
// nothing, when its skin cannot be applied. A closed window is freed, with
// its pictures, once control is back in the event loop; `slot` goes null.
template <typename Dialog, typename Make>
Dialog* OpenSkinnedModal(QPointer<Dialog>& slot, const QString& title, Make&& make) {
  if (slot != nullptr && slot->isVisible()) {
    slot->raise();
    slot->activateWindow();
    return nullptr;
  }
  delete slot.data();
  slot = std::forward<Make>(make)();
  Dialog* dialog = slot;
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->setWindowTitle(title);
  if (!dialog->PrepareToOpen()) {
    delete dialog;
    return nullptr;
  }
  QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
  return dialog;
}

}  // namespace kelvoran::ui
