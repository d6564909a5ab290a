// SPDX-License-Identifier: GPL-3.0-or-later
// The legends of the keys that follow the desktop's keyboard layout, drawn by
// the program on the blank caps of a skin that asks for it ("LayoutLegends=1"
// in section "SCREEN"), in the default skin's type and colours.
#pragma once

#include <QRect>

#include "model/key_legends.h"
#include "ui/skin/skin_button.h"

class QPainter;

namespace kelvoran::ui {

// `cap` is the button's own rectangle; the pressed face sits lower on it.
void PaintKeyLegend(QPainter& painter, const QRect& cap, ButtonFace face,
                    const model::KeyLegend& legend);

}  // namespace kelvoran::ui
