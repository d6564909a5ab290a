// SPDX-License-Identifier: GPL-3.0-or-later
// The SETTING=VALUE words of the lighting command, checked and turned into
// the block field each one changes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/keyboard_operations.h"
#include "model/rgb.h"

namespace kelvoran::cli {

// The words become the same changes the lighting panel makes.
using LightingField = model::LightingField;
using LightingSetting = model::LightingChange;

std::vector<LightingSetting> ParseLightingSettings(const std::vector<std::string>& words);

// How a direction byte reads for an effect: left/right, up/down (12) or
// out/in (18).
std::string DirectionName(int effect, int direction);
std::string PresetName(int preset);

}  // namespace kelvoran::cli
