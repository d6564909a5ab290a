// SPDX-License-Identifier: GPL-3.0-or-later
// Between the keyboard's colours and Qt's.
#pragma once

#include <QColor>

#include "model/rgb.h"

namespace kelvoran::ui::lighting {

inline QColor ToColor(model::Rgb colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

inline model::Rgb ToRgb(const QColor& colour) {
  return model::Rgb{static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                    static_cast<uint8_t>(colour.blue())};
}

}  // namespace kelvoran::ui::lighting
