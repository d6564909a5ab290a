// The SETTING=VALUE words of the lighting command, checked and turned into
// the block field each one changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/rgb.h"

namespace kelvoran::cli {

enum class LightingField {
  kEffect,
  kBrightness,
  kSpeed,
  kDirection,
  kColour,
  kMulticolour,
  kRate,
  kPreset
};

struct LightingSetting {
  LightingField field = LightingField::kEffect;
  // effect number, brightness, slider speed 0..4, direction byte (0 or 255),
  // multicolour 0/1, rate 0..3, preset 0..3, or the colour word.
  uint32_t value = 0;
};

std::vector<LightingSetting> ParseLightingSettings(const std::vector<std::string>& words);

// How a direction byte reads for an effect: left/right, up/down (12) or
// out/in (18).
std::string DirectionName(int effect, int direction);
std::string PresetName(int preset);

}  // namespace kelvoran::cli
