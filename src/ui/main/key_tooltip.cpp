// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/key_tooltip.h"

#include <algorithm>

#include "model/key_buttons.h"
#include "text/language.h"

namespace kelvoran::ui {

namespace {

std::optional<int> GKeyNumber(uint16_t button_id) {
  const auto& ids = model::kGKeyButtonIds;
  const auto found = std::find(ids.begin(), ids.end(), button_id);
  if (found == ids.end()) {
    return std::nullopt;
  }
  return static_cast<int>(found - ids.begin()) + 1;
}

// The kind of assignment, then what it does, in the tooltip's words.
std::string WhatItDoes(const model::KeyAssignment& assignment,
                       const std::vector<MacroLabel>& macros, const model::TextLookup& text,
                       const model::KeyLegends& legends) {
  using model::AssignmentType;
  std::string_view kind;
  switch (assignment.type) {
    case AssignmentType::kDisabled:
      return text("KEY_PROMPT_DISABLED");
    case AssignmentType::kKey:
      kind = "KEY_PROMPT_SINGLE";
      break;
    case AssignmentType::kPlayMacro:
      kind = "KEY_PROMPT_MACRO";
      break;
    case AssignmentType::kMedia:
      kind = "KEY_PROMPT_MEDIA";
      break;
    case AssignmentType::kFunction:
      kind = "KEY_PROMPT_FUNCTION";
      break;
    default:
      return std::string();
  }
  return text(kind) + model::AssignmentTargetName(assignment, macros, text, legends) + ")";
}

}  // namespace

std::optional<uint16_t> RecordOfButton(uint16_t button_id) {
  if (const std::optional<int> g = GKeyNumber(button_id)) {
    return static_cast<uint16_t>(model::kFirstGKeyRecord + *g - 1);
  }
  const std::optional<model::KeyButton> button = model::FindKeyButton(button_id);
  if (!button || button->key_code == model::kNoKey) {
    return std::nullopt;
  }
  return model::KeyCodeToRow(button->key_code);
}

std::string ButtonName(uint16_t button_id, const model::TextLookup& text,
                       const model::KeyLegends& legends) {
  if (const std::optional<int> g = GKeyNumber(button_id)) {
    return model::GKeyName(*g);
  }
  const std::optional<model::KeyButton> button = model::FindKeyButton(button_id);
  return button ? model::KeyDisplayName(button->key_code, text, legends) : std::string();
}

KeyTooltip FormatKeyTooltip(uint16_t button_id, const model::KeyAssignment& assignment,
                            const std::vector<MacroLabel>& macros, const model::TextLookup& text,
                            const model::KeyLegends& legends) {
  KeyTooltip tooltip;
  tooltip.text = ButtonName(button_id, text, legends);
  if (assignment.type == model::AssignmentType::kDefault) {
    return tooltip;
  }
  tooltip.assigned = true;
  // A kind without words of its own gets no dangling separator.
  const std::string what = WhatItDoes(assignment, macros, text, legends);
  if (!what.empty()) {
    tooltip.text += text("KEY_PROMPT_SET");
    tooltip.text += what;
  }
  return tooltip;
}

}  // namespace kelvoran::ui
