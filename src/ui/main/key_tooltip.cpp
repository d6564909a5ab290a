// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/key_tooltip.h"

#include <algorithm>

#include "model/key_buttons.h"
#include "text/language.h"

namespace kelvoran::ui {

namespace {

// The G-key number is the 1-based position of the id in kGKeyButtonIds, so the third id gives 3;
// an id not in the list gives nothing.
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
  // Only the disabled type returns at once, with its own text and no target; default and any
  // unlisted type give an empty string, which FormatKeyTooltip reads as nothing to add.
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
  // The kind's text runs straight into the target name, and the closing parenthesis comes from
  // here, not from the texts.
  return text(kind) + model::AssignmentTargetName(assignment, macros, text, legends) + ")";
}

// "%1" and "%2" of `pattern` replaced in one pass, so an inserted name that
// holds "%2" itself stays as it is.
std::string FillTwo(std::string_view pattern, const std::string& first, const std::string& second) {
  std::string out;
  // A "%" not followed by 1 or 2, or at the very end, is copied as it is; for "%1, %2" with first
  // "A%2" and second "B" the result is "A%2, B".
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() &&
        (pattern[i + 1] == '1' || pattern[i + 1] == '2')) {
      out += pattern[i + 1] == '1' ? first : second;
      // Skips the digit just replaced.
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

}  // namespace

std::optional<uint16_t> RecordOfButton(uint16_t button_id) {
  if (const std::optional<int> g = GKeyNumber(button_id)) {
    // G key n maps to record kFirstGKeyRecord + n - 1, so G1 gets kFirstGKeyRecord itself.
    return static_cast<uint16_t>(model::kFirstGKeyRecord + *g - 1);
  }
  const std::optional<model::KeyButton> button = model::FindKeyButton(button_id);
  // A button missing from the key table, or one carrying no key code, holds no assignment record.
  if (!button || button->key_code == model::kNoKey) {
    return std::nullopt;
  }
  return model::KeyCodeToRow(button->key_code);
}

std::string ButtonName(uint16_t button_id, const model::TextLookup& text,
                       const model::KeyLegends& legends) {
  // G keys are named before the key table is searched; an id found in neither gives an empty name.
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
  // A default assignment leaves the name alone and the button in its unassigned look.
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

std::string AccessibleKeyName(uint16_t button_id, const model::KeyAssignment& assignment,
                              const std::vector<MacroLabel>& macros, const model::TextLookup& text,
                              const model::KeyLegends& legends) {
  const std::string name = ButtonName(button_id, text, legends);
  std::string what;
  // Unlike the tooltip, no kind word is spoken: only the target's name, or the disabled text.
  if (assignment.type == model::AssignmentType::kDisabled) {
    what = text("KEY_PROMPT_DISABLED");
  } else if (assignment.type != model::AssignmentType::kDefault) {
    what = model::AssignmentTargetName(assignment, macros, text, legends);
  }
  // An empty target name leaves the name alone, without the assigned pattern.
  return what.empty() ? name : FillTwo(text("ACCESS_KEY_ASSIGNED"), name, what);
}

}  // namespace kelvoran::ui
