// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/lighting_words.h"

#include <array>
#include <span>

#include "model/profile_params.h"
#include "text/ini_file.h"

namespace kelvoran::model {
namespace {

constexpr std::array<std::string_view, 4> kPresetNames = {"red", "yellow", "green", "blue"};
// Left and right words are only tested for membership, never paired by index, so "up" or "out"
// parse as left whatever the effect.
constexpr std::array<std::string_view, 3> kLeftWords = {"left", "up", "out"};
constexpr std::array<std::string_view, 3> kRightWords = {"right", "down", "in"};

bool AnyOf(std::span<const std::string_view> words, std::string_view word) {
  for (std::string_view candidate : words) {
    if (text::EqualsIgnoreCase(candidate, word))
      return true;
  }
  return false;
}

}  // namespace

// Any direction other than kDirectionLeft reads as the right-hand word. Effect 12 gives up/down,
// 18 gives out/in, and every other effect gives left/right; DirectionName(18, kDirectionLeft) is
// "out".
std::string DirectionName(int effect, int direction) {
  const bool left = direction == kDirectionLeft;
  if (effect == 12)
    return left ? "up" : "down";
  if (effect == 18)
    return left ? "out" : "in";
  return left ? "left" : "right";
}

std::optional<uint8_t> ParseDirectionName(std::string_view word) {
  if (AnyOf(kLeftWords, word))
    return kDirectionLeft;
  if (AnyOf(kRightWords, word))
    return kDirectionRight;
  return std::nullopt;
}

// An out-of-range preset such as -1 or 4 reads "red", so parsing that word back gives 0, not the
// number passed in.
std::string PresetName(int preset) {
  return preset >= 0 && preset < static_cast<int>(kPresetNames.size())
             ? std::string(kPresetNames[static_cast<size_t>(preset)])
             : std::string(kPresetNames[0]);
}

// The position in kPresetNames is the preset byte: "Green" in any case gives 2.
std::optional<uint8_t> ParsePresetName(std::string_view word) {
  for (size_t i = 0; i < kPresetNames.size(); ++i) {
    if (text::EqualsIgnoreCase(kPresetNames[i], word))
      return static_cast<uint8_t>(i);
  }
  return std::nullopt;
}

}  // namespace kelvoran::model
