// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/lighting/lighting_panel_model.h"

#include <algorithm>

#include "model/profile_params.h"
#include "model/rgb.h"

namespace kelvoran::ui::lighting {
namespace {

// One row of the effect table: the groups besides the selector and the
// brightness, which every known effect shows.
struct EffectRow {
  // Rows are matched by this number, not by their position, so a number with no row (19, or
  // anything above 20) counts as unknown everywhere FindRow is used.
  int effect;
  bool speed;
  bool direction;
  bool effect_colour;
  bool reactive_colour;
  bool four_colours;
  bool user_colours;
};

// clang-format off
constexpr EffectRow kEffectRows[] = {
    // effect speed  dir    colour reactive four   user
    {1,       true,  true,  true,  false,   false, false},
    {2,       true,  true,  true,  false,   false, false},
    {3,       true,  true,  true,  false,   false, false},
    {4,       true,  false, false, false,   false, false},
    {5,       true,  false, true,  false,   false, false},
    {6,       false, false, false, true,    false, false},
    {7,       true,  false, true,  false,   false, false},
    {8,       true,  false, true,  false,   false, false},
    {9,       true,  false, true,  false,   false, false},
    {10,      true,  false, true,  false,   false, false},
    {11,      true,  false, false, false,   false, false},
    {12,      true,  true,  false, false,   false, false},
    {13,      true,  false, true,  false,   false, false},
    {14,      true,  false, true,  false,   false, false},
    {15,      true,  false, true,  false,   false, false},
    {16,      false, false, false, true,    false, false},
    {17,      false, false, false, false,   true,  false},
    {18,      false, true,  false, false,   false, false},
    {20,      false, false, false, false,   false, true},
};
// clang-format on

const EffectRow* FindRow(int effect) {
  // Linear search over the table. Because the lookup is by number, the gap at 19 needs no filler
  // row.
  const auto* found = std::find_if(std::begin(kEffectRows), std::end(kEffectRows),
                                   [effect](const EffectRow& row) { return row.effect == effect; });
  return found == std::end(kEffectRows) ? nullptr : found;
}

}  // namespace

bool IsKnownEffect(int effect) {
  return FindRow(effect) != nullptr;
}

PanelGroups GroupsFor(int effect, bool panel_on) {
  const EffectRow* row = FindRow(effect);
  // Panel off and unknown effect both give the default PanelGroups, all false. For example,
  // GroupsFor(6, false) hides everything even though effect 6 has a row.
  if (!panel_on || row == nullptr) {
    return {};
  }
  PanelGroups groups;
  // Selector and brightness have no column: every known effect shows them.
  groups.selector = true;
  groups.brightness = true;
  groups.speed = row->speed;
  groups.direction = row->direction;
  groups.effect_colour = row->effect_colour;
  groups.reactive_colour = row->reactive_colour;
  groups.four_colours = row->four_colours;
  groups.user_colours = row->user_colours;
  return groups;
}

DirectionSet DirectionSetOf(int effect) {
  // Only 12 and 18 have picture sets of their own. Every other number, known or not, falls back to
  // left/right.
  if (effect == 12) {
    return DirectionSet::kUpDown;
  }
  if (effect == 18) {
    return DirectionSet::kOutIn;
  }
  return DirectionSet::kLeftRight;
}

// PlaceDirectionControls appends this to each direction control's layout key. For example, effect
// 12 moves the label to "CONTROL_BLFXStatic3", effect 1 to "CONTROL_BLFXStatic2", and effect 18
// keeps the bare key.
std::string_view DirectionLayoutSuffix(int effect) {
  switch (DirectionSetOf(effect)) {
    case DirectionSet::kUpDown:
      return "3";
    case DirectionSet::kOutIn:
      return "";
    case DirectionSet::kLeftRight:
      break;
  }
  return "2";
}

DirectionBitmaps DirectionBitmapsFor(int effect, int direction) {
  // Only model::kDirectionLeft selects the first name of each pair; any other direction value
  // selects the second. Each of the two controls therefore swaps between two names.
  const bool first = direction == model::kDirectionLeft;
  switch (DirectionSetOf(effect)) {
    case DirectionSet::kUpDown:
      return {first ? "updown.bmp" : "upup.bmp", first ? "downup.bmp" : "downdown.bmp"};
    case DirectionSet::kOutIn:
      return {first ? "kuosandown.bmp" : "kuosan.bmp", first ? "julong.bmp" : "julongdown.bmp"};
    case DirectionSet::kLeftRight:
      break;
  }
  return {first ? "leftdown.bmp" : "leftup.bmp", first ? "rightup.bmp" : "rightdown.bmp"};
}

std::string BrightnessBitmap(int position) {
  // The position is clamped to 0..kSpeedSliderMax before naming, so position -4 gives "0.bmp" and
  // position 3 gives "3.bmp".
  return std::to_string(std::clamp(position, 0, model::kSpeedSliderMax)) + ".bmp";
}

std::string SpeedBitmap(int position) {
  // Speed names start at 5 and use the same clamp: position 0 gives "5.bmp", position 2 gives
  // "7.bmp".
  return std::to_string(5 + std::clamp(position, 0, model::kSpeedSliderMax)) + ".bmp";
}

std::string RgbFieldText(std::string_view typed) {
  int value = 0;
  bool any = false;
  for (char c : typed) {
    // Non-digits are skipped rather than ending the number, so "1a2" reads as 12. "3000" goes 3,
    // 30, min(255, 300) = 255, then stays at 255.
    if (c < '0' || c > '9') {
      continue;
    }
    any = true;
    // Saturates: a long run of digits stays at the limit.
    value = std::min(255, value * 10 + (c - '0'));
  }
  // "any" separates a text with no digit from a typed zero. Both give "0", so the result is always
  // a decimal number 0..255.
  return any ? std::to_string(value) : std::string("0");
}

RgbFieldsTarget RgbFieldsTargetOf(const model::LightingState& state, const ToolColours& tools) {
  // Only the per-key colour effect with the panel on redirects the fields. Tool 1 picks the base
  // colour, and any other tool value picks the paint colour.
  if (state.panel_on && state.effect == model::kPerKeyColourEffect) {
    return tools.tool == 1 ? RgbFieldsTarget::kBaseColour : RgbFieldsTarget::kPaintColour;
  }
  return RgbFieldsTarget::kEffectColour;
}

model::Rgb RgbFieldsColour(const model::LightingState& state, const ToolColours& tools) {
  switch (RgbFieldsTargetOf(state, tools)) {
    case RgbFieldsTarget::kPaintColour:
      return tools.paint;
    case RgbFieldsTarget::kBaseColour:
      return tools.base;
    case RgbFieldsTarget::kEffectColour:
      break;
  }
  return state.colour;
}

model::Rgb WithRgbField(model::Rgb colour, size_t field, std::string_view typed) {
  // RgbFieldText always yields digits for 0..255, so std::stoi gets a parseable number and the
  // value fits in uint8_t.
  const auto value = static_cast<uint8_t>(std::stoi(RgbFieldText(typed)));
  switch (field) {
    case 0:
      colour.red = value;
      break;
    case 1:
      colour.green = value;
      break;
    case 2:
      colour.blue = value;
      break;
    // A field index past 2 leaves the colour as it was, although the text is still parsed.
    default:
      break;
  }
  return colour;
}

std::array<std::string, 3> RgbFieldTexts(model::Rgb colour) {
  return {std::to_string(colour.red), std::to_string(colour.green), std::to_string(colour.blue)};
}

void WriteQueue::Push(const model::LightingChange& change, const model::LightingState& before) {
  // Merging looks only at the newest waiting entry. Brightness then brightness collapse into one
  // entry, but brightness, speed, brightness stay three. The merged entry keeps its first "before"
  // state, so the write starts from the state before the earliest merged change.
  if (!waiting_.empty() && waiting_.back().change.field == change.field) {
    waiting_.back().change = change;
    return;
  }
  waiting_.push_back(Entry{change, before});
}

std::optional<WriteQueue::Entry> WriteQueue::TakeNext() {
  // Nothing is taken while a write is out, which keeps a single write in flight. Finished must run
  // before the next TakeNext can return an entry.
  if (out_ || waiting_.empty()) {
    return std::nullopt;
  }
  Entry next = std::move(waiting_.front());
  waiting_.pop_front();
  // The taken entry counts as out until the caller reports its result through Finished.
  out_ = true;
  return next;
}

bool FailureNotice::OnResult(bool succeeded) {
  if (succeeded) {
    showing_ = false;
    return false;
  }
  // A failure while one is already being told returns false, so a run of failures is told once.
  // Any success resets showing_, so the next failure is told again.
  if (showing_) {
    return false;
  }
  showing_ = true;
  return true;
}

}  // namespace kelvoran::ui::lighting
