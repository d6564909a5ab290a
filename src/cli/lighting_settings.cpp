// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/lighting_settings.h"

#include <utility>

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "model/lighting_words.h"
#include "model/profile_params.h"

namespace kelvoran::cli {
namespace {

uint32_t ParseDirection(std::string_view text) {
  // An empty optional means the word names no direction, and it becomes a usage error.
  if (const auto direction = model::ParseDirectionName(text)) {
    return *direction;
  }
  throw UsageError("direction must be left, right, up, down, out or in, not '" + std::string(text) +
                   "'");
}

uint32_t ParseOnOff(std::string_view text) {
  // The text is compared after Lower, while the error message quotes it as typed.
  const std::string word = Lower(text);
  if (word == "on") {
    return 1;
  }
  if (word == "off") {
    return 0;
  }
  throw UsageError("multicolour must be on or off, not '" + std::string(text) + "'");
}

uint32_t ParsePreset(std::string_view text) {
  if (const auto preset = model::ParsePresetName(text)) {
    return *preset;
  }
  throw UsageError("preset must be red, yellow, green or blue, not '" + std::string(text) + "'");
}

LightingSetting ParseOne(std::string_view word) {
  // Only the first '=' splits, so the value may itself contain one: "colour=a=b" gives the name
  // "colour" and the value "a=b".
  const size_t equals = word.find('=');
  if (equals == std::string_view::npos) {
    throw UsageError("a lighting setting is SETTING=VALUE, not '" + std::string(word) + "'");
  }
  // Only the name passes through Lower; the value goes to its parser as typed.
  const std::string name = Lower(word.substr(0, equals));
  const std::string_view value = word.substr(equals + 1);
  using F = LightingField;
  if (name == "effect") {
    // ParseInt gets the allowed range and the setting's name for its message.
    return {F::kEffect, static_cast<uint32_t>(ParseInt(value, 1, 255, "effect"))};
  }
  if (name == "brightness") {
    return {F::kBrightness, static_cast<uint32_t>(ParseInt(value, 0, 4, "brightness"))};
  }
  if (name == "speed") {
    return {F::kSpeed, static_cast<uint32_t>(ParseInt(value, 0, 4, "speed"))};
  }
  if (name == "direction") {
    return {F::kDirection, ParseDirection(value)};
  }
  // Both spellings select the same field.
  if (name == "colour" || name == "color") {
    // A colour goes in the third member and leaves the numeric value at 0.
    return {F::kColour, 0, ParseColour(value)};
  }
  if (name == "multicolour" || name == "multicolor") {
    return {F::kMulticolour, ParseOnOff(value)};
  }
  if (name == "rate") {
    // Rate is typed as 1..4 and stored as 0..3, so "rate=3" stores 2.
    return {F::kRate, static_cast<uint32_t>(ParseInt(value, 1, 4, "rate") - 1)};
  }
  if (name == "preset") {
    return {F::kPreset, ParsePreset(value)};
  }
  // The message quotes the lowered name, not the word as typed.
  throw UsageError("unknown lighting setting '" + name + "'");
}

}  // namespace

// Settings keep the order of the words, and a repeated setting stays as a separate change. The
// first bad word throws, so nothing is returned for a partly valid list.
std::vector<LightingSetting> ParseLightingSettings(const std::vector<std::string>& words) {
  std::vector<LightingSetting> settings;
  for (const auto& word : words) {
    settings.push_back(ParseOne(word));
  }
  return settings;
}

std::string DirectionName(int effect, int direction) {
  return model::DirectionName(effect, direction);
}

std::string PresetName(int preset) {
  return model::PresetName(preset);
}

}  // namespace kelvoran::cli
