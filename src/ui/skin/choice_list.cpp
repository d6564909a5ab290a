// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/choice_list.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>

namespace kelvoran::ui {
namespace {

// The keys on which a closed combo box would change its entry by itself, plus printable
// characters, which jump to a matching entry.
bool StepsThroughEntries(const QKeyEvent& key) {
  switch (key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    default:
      // Typing a letter jumps to an entry starting with it.
      return !key.text().isEmpty() && key.text().at(0).isPrint();
  }
}

class OpenListChoiceFilter : public QObject {
 public:
  // Parented to the list, so the filter is deleted with it.
  explicit OpenListChoiceFilter(QComboBox& list) : QObject(&list), list_(list) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &list_) {
      return false;
    }
    // The wheel is filtered out, so turning it over the closed list changes nothing.
    if (event->type() == QEvent::Wheel) {
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::KeyPress &&
        StepsThroughEntries(static_cast<const QKeyEvent&>(*event))) {
      // The key is swallowed and the open list shown instead, where only a click or Enter makes a
      // choice.
      list_.showPopup();
      return true;
    }
    return false;
  }

 private:
  QComboBox& list_;
};

}  // namespace

void ChooseOnlyFromOpenList(QComboBox& list) {
  list.installEventFilter(new OpenListChoiceFilter(list));
}

}  // namespace kelvoran::ui
