// Colours as one 32-bit word, red | green << 8 | blue << 16, travelling to the
// keyboard and into files as the three bytes red, green, blue.
#pragma once

#include <cstdint>

namespace kelvoran::model {

using RgbWord = uint32_t;

constexpr RgbWord MakeRgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<RgbWord>(red) | (static_cast<RgbWord>(green) << 8) |
         (static_cast<RgbWord>(blue) << 16);
}
constexpr uint8_t RedOf(RgbWord colour) {
  return static_cast<uint8_t>(colour & 0xFF);
}
constexpr uint8_t GreenOf(RgbWord colour) {
  return static_cast<uint8_t>((colour >> 8) & 0xFF);
}
constexpr uint8_t BlueOf(RgbWord colour) {
  return static_cast<uint8_t>((colour >> 16) & 0xFF);
}

}  // namespace kelvoran::model
