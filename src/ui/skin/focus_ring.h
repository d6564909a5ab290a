// SPDX-License-Identifier: GPL-3.0-or-later
// The focus ring every skinned control draws over its own face when it has
// the keyboard focus, in the skin's highlight colour: the pictures carry no
// focused state of their own, and the desktop style's dotted rectangle is
// lost on them.
#pragma once

#include <QColor>
#include <QRect>

class QPainter;

namespace kelvoran::ui {

// The skin's highlight (its lists' selection colour) and a light inner line
// that keeps the ring readable on dark and light faces alike.
inline const QColor kFocusRingColour{0x30, 0x8c, 0xc6};
inline const QColor kFocusRingInnerColour{0xff, 0xff, 0xff};

// Draws the ring just inside `rect`: two pixels of the highlight, one of
// the inner colour.
void DrawFocusRing(QPainter& painter, const QRect& rect);

}  // namespace kelvoran::ui
