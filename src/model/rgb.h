// SPDX-License-Identifier: GPL-3.0-or-later
// A colour as the keyboard, its files and the preview hold it: red, green and
// blue, one byte each, sent in that order.
#pragma once

#include <cstdint>

namespace kelvoran::model {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

}  // namespace kelvoran::model
