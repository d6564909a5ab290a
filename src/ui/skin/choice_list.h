// SPDX-License-Identifier: GPL-3.0-or-later
// Drop-down lists whose choice is sent to the keyboard. A closed combo box
// steps through its entries on arrow keys and the mouse wheel and reports
// each as chosen, so every entry passed would be written.
#pragma once

class QComboBox;

namespace kelvoran::ui {

// From now on `list` changes only by a choice in its open list (a click or
// Enter there): on the closed list the arrow keys open it and the wheel
// does nothing.
void ChooseOnlyFromOpenList(QComboBox& list);

}  // namespace kelvoran::ui
