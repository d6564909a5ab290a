#include "ui/main/key_tooltip.h"

#include <algorithm>

#include "model/key_buttons.h"
#include "text/language.h"

namespace kelvoran::ui {

namespace {

constexpr uint32_t kFunctionRows = 11;

std::optional<int> GKeyNumber(uint16_t button_id) {
  const auto& ids = model::kGKeyButtonIds;
  const auto found = std::find(ids.begin(), ids.end(), button_id);
  if (found == ids.end()) {
    return std::nullopt;
  }
  return static_cast<int>(found - ids.begin()) + 1;
}

// A stored value names a key code; values beyond 16 bits name no key.
std::string KeyValueName(uint32_t value, const model::TextLookup& text) {
  if (value > 0xFFFF) {
    return text::FormatNumber(text("UNKNOWN_KEY"), value);
  }
  return model::KeyName(static_cast<model::KeyCode>(value), text);
}

std::string WhatItDoes(const model::KeyAssignment& assignment,
                       const std::vector<MacroLabel>& macros, const model::TextLookup& text) {
  using model::AssignmentType;
  switch (assignment.type) {
    case AssignmentType::kKey:
      return text("KEY_PROMPT_SINGLE") + KeyValueName(assignment.value, text) + ")";
    case AssignmentType::kPlayMacro: {
      std::string name;
      const auto found = std::find_if(macros.begin(), macros.end(), [&](const MacroLabel& macro) {
        return macro.id == assignment.value;
      });
      if (found != macros.end()) {
        name = found->name;
      }
      return text("KEY_PROMPT_MACRO") + name + ")";
    }
    case AssignmentType::kMedia: {
      std::string name;
      if (assignment.value < model::kMediaKeyCount) {
        name = model::KeyName(model::MediaKeyList()[assignment.value].key_code, text);
      }
      return text("KEY_PROMPT_MEDIA") + name + ")";
    }
    case AssignmentType::kFunction: {
      std::string name;
      if (assignment.value < kFunctionRows) {
        name = text("FUNC_KEY_DESC" + std::to_string(assignment.value + 1));
      }
      return text("KEY_PROMPT_FUNCTION") + name + ")";
    }
    default:
      return std::string();
  }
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

std::string ButtonName(uint16_t button_id, const model::TextLookup& text) {
  if (const std::optional<int> g = GKeyNumber(button_id)) {
    return "G" + std::to_string(*g);
  }
  const std::optional<model::KeyButton> button = model::FindKeyButton(button_id);
  return button ? model::KeyName(button->key_code, text) : std::string();
}

KeyTooltip FormatKeyTooltip(uint16_t button_id, const model::KeyAssignment& assignment,
                            const std::vector<MacroLabel>& macros, const model::TextLookup& text) {
  KeyTooltip tooltip;
  tooltip.text = ButtonName(button_id, text);
  if (assignment.type == model::AssignmentType::kDefault) {
    return tooltip;
  }
  tooltip.assigned = true;
  tooltip.text += text("KEY_PROMPT_SET");
  tooltip.text += WhatItDoes(assignment, macros, text);
  return tooltip;
}

}  // namespace kelvoran::ui
