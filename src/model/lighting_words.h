// SPDX-License-Identifier: GPL-3.0-or-later
// The words the lighting's direction and preset colour are written in, shared
// by the lighting command and the export file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvoran::model {

// How a direction byte reads for an effect: left/right, up/down (12) or
// out/in (18).
std::string DirectionName(int effect, int direction);
// Any of left, right, up, down, out, in (any case) as its byte.
std::optional<uint8_t> ParseDirectionName(std::string_view word);

// red, yellow, green, blue for presets 0..3; red for anything else.
std::string PresetName(int preset);
std::optional<uint8_t> ParsePresetName(std::string_view word);

}  // namespace kelvoran::model
