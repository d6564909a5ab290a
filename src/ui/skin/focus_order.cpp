// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/focus_order.h"

#include <QWidget>

namespace kelvoran::ui {
namespace {

// Puts the widget's rectangle in `window` coordinates, so boxes of controls under different
// parents can be compared: a child at (5, 5) in a panel at (100, 40) gives a box at (105, 45).
model::ControlBox BoxIn(QWidget& window, const QWidget& widget) {
  const QPoint origin = widget.mapTo(&window, QPoint(0, 0));
  return {origin.x(), origin.y(), widget.width(), widget.height()};
}

// A widget with a focus proxy hands its focus to another widget, so it is no tab stop of its own
// even when its policy includes Tab.
bool TakesTab(const QWidget& widget) {
  return (widget.focusPolicy() & Qt::TabFocus) != 0 && widget.focusProxy() == nullptr;
}

// Walks the ancestors up to `window` but not including it, so the window itself taking Tab does
// not hide its controls.
bool InsideTabStop(const QWidget& window, const QWidget& widget) {
  for (const QWidget* up = widget.parentWidget(); up != nullptr && up != &window;
       up = up->parentWidget()) {
    if (TakesTab(*up)) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<QWidget*> TabStops(QWidget& window) {
  std::vector<QWidget*> stops;
  // findChildren searches every depth, so controls nested in plain containers are found too.
  for (QWidget* child : window.findChildren<QWidget*>()) {
    // Other windows (menus, dialogs parented here) keep their own chains.
    if (child->isWindow() || child->window() != &window) {
      continue;
    }
    if (TakesTab(*child) && !InsideTabStop(window, *child)) {
      stops.push_back(child);
    }
  }
  return stops;
}

void SetReadingTabOrder(QWidget& window) {
  const std::vector<QWidget*> stops = TabStops(window);
  std::vector<model::ControlBox> boxes;
  boxes.reserve(stops.size());
  for (QWidget* stop : stops) {
    boxes.push_back(BoxIn(window, *stop));
  }
  // `order` holds indices into `stops`, and each neighbouring pair is linked in turn, so with
  // fewer than two stops nothing is chained.
  const std::vector<size_t> order = model::ReadingOrder(boxes);
  for (size_t i = 1; i < order.size(); ++i) {
    QWidget::setTabOrder(stops[order[i - 1]], stops[order[i]]);
  }
}

QWidget* NearestControl(QWidget& window, const QWidget& from, std::span<QWidget* const> candidates,
                        model::FocusDirection direction) {
  std::vector<QWidget*> shown;
  std::vector<model::ControlBox> boxes;
  for (QWidget* candidate : candidates) {
    if (candidate != nullptr && candidate != &from && candidate->isVisible() &&
        candidate->isEnabled()) {
      shown.push_back(candidate);
      boxes.push_back(BoxIn(window, *candidate));
    }
  }
  // `from` goes last, so the candidates keep their indices.
  boxes.push_back(BoxIn(window, from));
  const std::optional<size_t> nearest =
      model::NearestInDirection(boxes, boxes.size() - 1, direction);
  return nearest ? shown[*nearest] : nullptr;
}

}  // namespace kelvoran::ui
