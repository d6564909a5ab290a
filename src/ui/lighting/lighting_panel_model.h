// SPDX-License-Identifier: GPL-3.0-or-later
// What the lighting panel shows and writes, without any widget: which control
// groups an effect shows, which pictures its direction uses, the RGB fields'
// rewriting, and the queue that carries the panel's writes to the device
// worker one at a time, merging slider steps that have not gone out yet.
// Plain C++; the widgets (lighting_panel_view.h) only follow it.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "model/keyboard_operations.h"

namespace kelvoran::ui::lighting {

// Control groups of the panel.
struct PanelGroups {
  bool selector = false;
  bool brightness = false;
  bool speed = false;
  bool direction = false;
  bool effect_colour = false;
  bool reactive_colour = false;
  bool four_colours = false;
  bool user_colours = false;
  friend bool operator==(const PanelGroups&, const PanelGroups&) = default;
};

// The groups `effect` shows. With the panel off, or an effect the panel does
// not know (19, above 20), nothing is shown.
PanelGroups GroupsFor(int effect, bool panel_on);

// Whether the panel knows `effect` at all.
bool IsKnownEffect(int effect);

// The direction pictures' sets: left/right, up/down (effect 12), outward/
// inward (effect 18).
enum class DirectionSet { kLeftRight, kUpDown, kOutIn };
DirectionSet DirectionSetOf(int effect);

// The suffix of the direction controls' layout keys ("2", "3" or none).
std::string_view DirectionLayoutSuffix(int effect);

// The bitmaps of the two direction pictures (1149, 1150) for `effect` and
// the direction byte: 255 selects the first, anything else the second.
struct DirectionBitmaps {
  std::string_view first;
  std::string_view second;
  friend bool operator==(const DirectionBitmaps&, const DirectionBitmaps&) = default;
};
DirectionBitmaps DirectionBitmapsFor(int effect, int direction);

// Slider pictures: brightness position p shows "p.bmp", speed "5+p.bmp".
std::string BrightnessBitmap(int position);
std::string SpeedBitmap(int position);

// The four-colour pictures (normal, selected) in preset order.
struct PictureNames {
  std::string_view normal;
  std::string_view selected;
};
inline constexpr PictureNames kFourColourBitmaps[4] = {{"hong.bmp", "hongok.bmp"},
                                                       {"huang.bmp", "huangok.bmp"},
                                                       {"lv.bmp", "lvok.bmp"},
                                                       {"lan.bmp", "lanok.bmp"}};
inline constexpr PictureNames kSwitchBitmaps = {"dengup.bmp", "dengdown.bmp"};
inline constexpr PictureNames kMulticolourBitmaps = {"sjsup.bmp", "sjsdown.bmp"};
inline constexpr PictureNames kToolBitmaps[2] = {{"user1up.bmp", "user1down.bmp"},
                                                 {"user2up.bmp", "user2down.bmp"}};

// An RGB field's text after the user typed `typed`: its digits read as a
// decimal number limited to 255; "0" when it holds no digit, so a field
// never stands empty.
std::string RgbFieldText(std::string_view typed);

// The per-key colour effect's painting colours and the chosen tool (0 paint
// colour, 1 base colour).
struct ToolColours {
  model::Rgb paint{};
  model::Rgb base{};
  int tool = 0;
};

// The colour the RGB fields stand for: with the panel on and the per-key
// colour effect chosen, the colour the tool paints with; otherwise the effect
// colour. A value typed into a field changes that colour.
enum class RgbFieldsTarget { kEffectColour, kPaintColour, kBaseColour };
RgbFieldsTarget RgbFieldsTargetOf(const model::LightingState& state, const ToolColours& tools);
model::Rgb RgbFieldsColour(const model::LightingState& state, const ToolColours& tools);

// `colour` with field `field` (0 red, 1 green, 2 blue) read from `typed` as
// RgbFieldText reads it; a field past blue changes nothing.
model::Rgb WithRgbField(model::Rgb colour, size_t field, std::string_view typed);

// The three fields' texts for `colour`: red, green, blue in decimal.
std::array<std::string, 3> RgbFieldTexts(model::Rgb colour);

// The panel's writes waiting for the device worker. One write is out at a
// time; a new change of the same field as the last waiting one replaces it
// (a slider dragged through many positions sends only the newest), changes
// of different fields keep their order.
class WriteQueue {
 public:
  struct Entry {
    model::LightingChange change;
    // The state the write starts from: the panel's state when the change was
    // first queued (the keyboard's fields the write compares with).
    model::LightingState before;
  };

  void Push(const model::LightingChange& change, const model::LightingState& before);
  // The next write to send, now out; nothing while one is out or none waits.
  std::optional<Entry> TakeNext();
  // The write that was out has its result.
  void Finished() { out_ = false; }
  // Forgets what waits (after a failure the keyboard's values are read again).
  void DropWaiting() { waiting_.clear(); }

  bool Out() const { return out_; }
  bool Idle() const { return !out_ && waiting_.empty(); }
  size_t Waiting() const { return waiting_.size(); }

 private:
  std::deque<Entry> waiting_;
  bool out_ = false;
};

// Telling the user about failed writes once: a failure is told when none is
// being shown; a write that succeeds ends the telling.
class FailureNotice {
 public:
  // True when this result should be told now.
  bool OnResult(bool succeeded);
  bool Showing() const { return showing_; }

 private:
  bool showing_ = false;
};

}  // namespace kelvoran::ui::lighting
