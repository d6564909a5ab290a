// Between the keyboard's colour words and Qt's colours.
#pragma once

#include <QColor>

#include "model/lighting_files.h"
#include "model/rgb.h"

namespace kelvoran::ui::lighting {

inline QColor ToColor(model::RgbWord word) {
  return QColor(model::RedOf(word), model::GreenOf(word), model::BlueOf(word));
}

inline model::RgbWord ToWord(const QColor& colour) {
  return model::MakeRgb(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                        static_cast<uint8_t>(colour.blue()));
}

inline model::RgbWord ToWord(model::Rgb colour) {
  return model::MakeRgb(colour.red, colour.green, colour.blue);
}

inline model::Rgb ToRgb(model::RgbWord word) {
  return model::Rgb{model::RedOf(word), model::GreenOf(word), model::BlueOf(word)};
}

}  // namespace kelvoran::ui::lighting
