// SPDX-License-Identifier: GPL-3.0-or-later
// Keyboard focus over a skinned window, whose controls are placed on a
// picture in no particular creation order: Tab follows the reading order
// of their places, and arrow keys go to the nearest control that way
// (the geometry is model/focus_geometry.h's).
#pragma once

#include <span>
#include <vector>

#include "model/focus_geometry.h"

class QWidget;

namespace kelvoran::ui {

// Every control of `window` that Tab can reach, whatever it shows now: a
// widget inside another such control (a table's cell editor) is that
// control's own business.
std::vector<QWidget*> TabStops(QWidget& window);

// Chains the tab stops of `window` in reading order. Call again after
// controls were added.
void SetReadingTabOrder(QWidget& window);

// Of the shown, enabled `candidates`, the one an arrow in `direction` moves
// to from `from`; null when none lies that way.
QWidget* NearestControl(QWidget& window, const QWidget& from, std::span<QWidget* const> candidates,
                        model::FocusDirection direction);

}  // namespace kelvoran::ui
