// SPDX-License-Identifier: GPL-3.0-or-later
// The look of lists on skinned dialogs. The skins are dark pictures with
// light list fields drawn on them, so a list cannot take its colours from
// the desktop's theme: a dark theme's light text on that field reads as a
// disabled list.
#pragma once

#include <QPalette>

class QWidget;

namespace kelvoran::ui {

// `palette` with the list colours set: dark text on a light field while
// enabled, grey text on a grey field while disabled, whatever it held.
QPalette SkinListPalette(QPalette palette);

// Gives `list` those colours.
void UseSkinListColours(QWidget& list);

}  // namespace kelvoran::ui
