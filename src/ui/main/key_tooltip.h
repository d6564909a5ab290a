// SPDX-License-Identifier: GPL-3.0-or-later
// What a key button of the main window shows for its assignment: the tooltip
// text and whether it takes its assigned look. Pure functions of the record,
// the macro names and the language texts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/key_legends.h"
#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/keyboard_operations.h"

namespace kelvoran::ui {

using model::MacroLabel;

struct KeyTooltip {
  std::string text;
  bool assigned = false;  // the button shows its assigned (active) look
};

// The record that holds a key button's assignment within a profile: 256..264
// for the nine G keys, the key's table row for the 106 key buttons; nothing
// for any other button (Fn, D1..D6).
std::optional<uint16_t> RecordOfButton(uint16_t button_id);

// The button's own name: "G1".."G9" for the G keys, the key's name in the
// desktop's layout otherwise (model::KeyDisplayName).
std::string ButtonName(uint16_t button_id, const model::TextLookup& text,
                       const model::KeyLegends& legends);

// The tooltip of a key button for its assignment. An unassigned key shows
// its name; an assigned one adds "KEY_PROMPT_SET" and what it does.
// Keys are named as the desktop's layout calls them.
KeyTooltip FormatKeyTooltip(uint16_t button_id, const model::KeyAssignment& assignment,
                            const std::vector<MacroLabel>& macros, const model::TextLookup& text,
                            const model::KeyLegends& legends);

// What a screen reader says for a key button: its name alone while it does
// what it always did, otherwise "ACCESS_KEY_ASSIGNED" with the name and what
// it does ("Caps Lock, assigned Left Ctrl").
std::string AccessibleKeyName(uint16_t button_id, const model::KeyAssignment& assignment,
                              const std::vector<MacroLabel>& macros, const model::TextLookup& text,
                              const model::KeyLegends& legends);

}  // namespace kelvoran::ui
