// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting panel's controls: one name each, and the table the panel builds
// them from. A layout key is the control's section in the skin's layout file,
// so those strings stay exactly as the skins spell them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kelvoran::ui::lighting {

enum class LightingControl {
  kSwitchLabel,
  kSwitch,
  kEffectSelector,
  kBrightnessLabel,
  kBrightness,
  kSpeedLabel,
  kSpeed,
  kDirectionLabel,
  kDirectionFirst,
  kDirectionSecond,
  kEffectColourLabel,
  kEffectColour,
  kEffectMultiLabel,
  kEffectMulti,
  kReactiveColourLabel,
  kReactiveColour,
  kReactiveMultiLabel,
  kReactiveMulti,
  kRedPreset,
  kYellowPreset,
  kGreenPreset,
  kBluePreset,
  kPaintColourLabel,
  kPaintColour,
  kBaseColourLabel,
  kBaseColour,
  kToolLabel,
  kPaintTool,
  kBaseTool,
  kColourSetSelector,
  kReportRateLabel,
  kRedField,
  kGreenField,
  kBlueField,
};

enum class ControlKind {
  kLabel,         // a text on the skin
  kPicture,       // a bitmap the user clicks
  kSlider,        // a picture slider
  kColourButton,  // opens the colour chooser
  kSelector,      // a drop-down list
  kRgbField,      // one of red, green, blue of the chosen colour
};

struct LightingControlRow {
  LightingControl control;
  std::string_view layout_key;
  ControlKind kind;
  std::string_view text_key;  // a label's text in section "light"; "" for none
};

namespace control_table {
using enum LightingControl;
using enum ControlKind;
// clang-format off
inline constexpr std::array<LightingControlRow, 34> kRows = {{
    {kSwitchLabel,         "CONTROL_DengStatic",    kLabel,        "Deng"},
    {kSwitch,              "CONTROL_DengStaPic",    kPicture,      ""},
    {kEffectSelector,      "CONTROL_XGcombox",      kSelector,     ""},
    {kBrightnessLabel,     "CONTROL_LightStatic",   kLabel,        "Light"},
    {kBrightness,          "CONTROL_LightSlider",   kSlider,       ""},
    {kSpeedLabel,          "CONTROL_SpeedStatic",   kLabel,        "Speed"},
    {kSpeed,               "CONTROL_SpeedSlider",   kSlider,       ""},
    {kDirectionLabel,      "CONTROL_BLFXStatic",    kLabel,        "FX"},
    {kDirectionFirst,      "CONTROL_BLFXLStaPic",   kPicture,      ""},
    {kDirectionSecond,     "CONTROL_BLFXRStaPic",   kPicture,      ""},
    {kEffectColourLabel,   "CONTROL_HXysStatic",    kLabel,        "Color"},
    {kEffectColour,        "CONTROL_HXysButton",    kColourButton, ""},
    {kEffectMultiLabel,    "CONTROL_HXsjsStatic",   kLabel,        "DC"},
    {kEffectMulti,         "CONTROL_HXsjsStaPic",   kPicture,      ""},
    {kReactiveColourLabel, "CONTROL_FYYSStatic",    kLabel,        "Color"},
    {kReactiveColour,      "CONTROL_FYYSButton",    kColourButton, ""},
    {kReactiveMultiLabel,  "CONTROL_FYSJSStatic",   kLabel,        "DC"},
    {kReactiveMulti,       "CONTROL_FYSJSStaPic",   kPicture,      ""},
    {kRedPreset,           "CONTROL_HONGPIC",       kPicture,      ""},
    {kYellowPreset,        "CONTROL_HUANGPIC",      kPicture,      ""},
    {kGreenPreset,         "CONTROL_LVPIC",         kPicture,      ""},
    {kBluePreset,          "CONTROL_LANPIC",        kPicture,      ""},
    {kPaintColourLabel,    "CONTROL_USERysStatic",  kLabel,        "Color"},
    {kPaintColour,         "CONTROL_USERysButton",  kColourButton, ""},
    {kBaseColourLabel,     "CONTROL_USERjsStatic",  kLabel,        "JColor"},
    {kBaseColour,          "CONTROL_USERjsButton",  kColourButton, ""},
    {kToolLabel,           "CONTROL_USERgjStatic",  kLabel,        "Tool"},
    {kPaintTool,           "CONTROL_USERgjStaPic1", kPicture,      ""},
    {kBaseTool,            "CONTROL_USERgjStaPic2", kPicture,      ""},
    {kColourSetSelector,   "CONTROL_umCombo",       kSelector,     ""},
    {kReportRateLabel,     "CONTROL_UsbStatic",     kLabel,        "Usb"},
    {kRedField,            "COLOR_R",               kRgbField,     ""},
    {kGreenField,          "COLOR_G",               kRgbField,     ""},
    {kBlueField,           "COLOR_B",               kRgbField,     ""},
}};
// clang-format on
}  // namespace control_table

// In the enum's order, one row for each control.
inline constexpr const std::array<LightingControlRow, 34>& kLightingControls = control_table::kRows;

constexpr bool LightingTableInOrder() {
  for (size_t i = 0; i < kLightingControls.size(); ++i) {
    if (static_cast<size_t>(kLightingControls[i].control) != i) {
      return false;
    }
  }
  return static_cast<size_t>(LightingControl::kBlueField) + 1 == kLightingControls.size();
}
static_assert(LightingTableInOrder());

// The four preset colours, the two tools and the RGB fields, in their order.
inline constexpr std::array<LightingControl, 4> kPresetControls = {
    LightingControl::kRedPreset, LightingControl::kYellowPreset, LightingControl::kGreenPreset,
    LightingControl::kBluePreset};
inline constexpr std::array<LightingControl, 2> kToolControls = {LightingControl::kPaintTool,
                                                                 LightingControl::kBaseTool};
inline constexpr std::array<LightingControl, 3> kRgbFieldControls = {
    LightingControl::kRedField, LightingControl::kGreenField, LightingControl::kBlueField};

constexpr const LightingControlRow& RowOf(LightingControl control) {
  return kLightingControls[static_cast<size_t>(control)];
}

}  // namespace kelvoran::ui::lighting
