// SPDX-License-Identifier: GPL-3.0-or-later
// What the commands find out, as plain data: the commands fill these and
// output.h turns them into text or JSON.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/rgb.h"

namespace kelvoran::cli {

struct DeviceEntry {
  std::string path;
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  std::optional<uint16_t> usage_page;  // unknown when the node could not be looked at
  std::optional<uint16_t> usage;
  bool can_open = false;  // for reading and writing, by this user
  std::string error;      // why not, when it cannot
};

struct EffectEntry {
  int number = 0;
  std::string name;
};

struct InfoResult {
  int active_profile = 1;  // 1..3
  size_t macro_capacity = 0;
  std::vector<EffectEntry> effects;
};

struct LightingResult {
  int profile = 1;  // 1..3
  EffectEntry effect;
  int brightness = 0;
  int speed = 0;  // as the slider shows it: 4 - the stored value
  std::string direction;
  bool multicolour = false;
  model::Rgb colour{};
  int rate = 1;  // 1..4
  std::string preset;
};

struct KeyColour {
  std::string key;
  int key_number = 0;
  model::Rgb colour{};
};

struct ColourResult {
  int profile = 1;  // 1..3
  int set = 0;
  std::vector<KeyColour> keys;
};

// One key whose function is not its default.
struct AssignmentEntry {
  int profile = 1;          // 1..3
  std::string key;          // display name
  std::string key_token;    // the short name 'assign' takes
  std::string action;       // in the words 'assign' takes
  std::string description;  // what the action means, in words; may be empty
};

struct KeysResult {
  int profile = 1;  // 1..3
  std::vector<AssignmentEntry> keys;
};

struct MacroSummary {
  int id = 0;
  std::string name;
  int cycles = 1;
  size_t actions = 0;
};

struct MacroDetail {
  MacroSummary summary;
  std::vector<std::string> actions;  // "LCTRL down 100"
  // The keys that play it: profile 1..3 and display name.
  std::vector<std::pair<int, std::string>> played_by;
};

}  // namespace kelvoran::cli
