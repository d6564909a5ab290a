// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor's controls: one name each, and the section of the skin's
// "Composite.ini" that places it. The skins rely on those strings; they stay
// exactly as spelt here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace kelvoran::ui {

enum class KeyEditorControl {
  kOk,
  kCancel,
  kApply,
  kSingleKeyPage,
  kMacroPage,
  kMediaPage,
  kFunctionPage,
  kClear,
  kPagePicture,
  kTitlePicture,
  kOnScreenKeys,
  kHeading,
  kSingleHint,
  kKeyField,
  kKeyboardRadio,
  kKeyboardLabel,
  kMouseRadio,
  kMouseLabel,
  kMouseList,
  kMediaLabel,
  kMediaList,
  kFunctionLabel,
  kFunctionList,
  kMacroLabel,
  kMacroList,
  kCyclesLabel,
  kCycles,
  kAddMacro,
  kDeleteMacro,
  kActionList,
  kRecord,
  kDeleteAction,
  kClearActions,
  kMoveTop,
  kMoveUp,
  kMoveDown,
  kMoveBottom,
  kRecordDelay,
  kRecordDelayLabel,
  kMacroMeter,
  kTypeText,
  kDisableKey,
};

struct KeyEditorControlRow {
  KeyEditorControl control;
  // "" for the controls the layout file has no place for: Apply, the mouse
  // list, the macro meter, the type-text button and the disable choice sit
  // where the dialog says.
  std::string_view layout_key;
};

namespace key_editor_table {
using enum KeyEditorControl;
// clang-format off
inline constexpr std::array<KeyEditorControlRow, 42> kRows = {{
    {kOk,                "CONTROL_OK"},
    {kCancel,            "CONTROL_CANCEL"},
    {kApply,             ""},
    {kSingleKeyPage,     "CONTROL_KEY"},
    {kMacroPage,         "CONTROL_MACRO"},
    {kMediaPage,         "CONTROL_MEDIA"},
    {kFunctionPage,      "CONTROL_FUNCTION"},
    {kClear,             "CONTROL_CLEAR"},
    {kPagePicture,       "CONTROL_MASK"},
    {kTitlePicture,      "CONTROL_TITLE"},
    {kOnScreenKeys,      "CONTROL_OSK"},
    {kHeading,           "KEY_SETTING"},
    {kSingleHint,        "TISHI_SINGLE_STATIC"},
    {kKeyField,          "FUNC_KEY_INPUT"},
    {kKeyboardRadio,     "FUNC_KEY_RADIO_KB"},
    {kKeyboardLabel,     "FUNC_KEY_RADIO_KB_STATIC"},
    {kMouseRadio,        "FUNC_KEY_RADIO_MOU"},
    {kMouseLabel,        "FUNC_KEY_RADIO_MOU_STATIC"},
    {kMouseList,         ""},
    {kMediaLabel,        "MEDIA_SETTING_TISHI"},
    {kMediaList,         "FUNC_MEDIA_SELECT"},
    {kFunctionLabel,     "FUNCTION_KEY_SETTING_TISHI"},
    {kFunctionList,      "FUNC_FUNCTION_SELECT"},
    {kMacroLabel,        "MARCO_NAME_SETTING"},
    {kMacroList,         "FUNC_MACRO_LIST"},
    {kCyclesLabel,       "FUNC_MACRO_CYCLES_PROMPT"},
    {kCycles,            "FUNC_MACRO_CYCLES"},
    {kAddMacro,          "FUNC_MACRO_ADD"},
    {kDeleteMacro,       "FUNC_MACRO_DELETE"},
    {kActionList,        "FUNC_MACRO_LIST2"},
    {kRecord,            "FUNC_MACRO_RECORD"},
    {kDeleteAction,      "FUNC_MACRO_DELETE2"},
    {kClearActions,      "FUNC_MACRO_CLEAR"},
    {kMoveTop,           "FUNC_MACRO_UP_TOP"},
    {kMoveUp,            "FUNC_MACRO_UP"},
    {kMoveDown,          "FUNC_MACRO_DOWN"},
    {kMoveBottom,        "FUNC_MACRO_DOWN_BOTTOM"},
    {kRecordDelay,       "FUNC_MACRO_RECORD_DELAY"},
    {kRecordDelayLabel,  "FUNC_MACRO_RECORD_DELAY2"},
    {kMacroMeter,        ""},
    {kTypeText,          ""},
    {kDisableKey,        ""},
}};
// clang-format on
}  // namespace key_editor_table

// In the enum's order, one row for each control.
inline constexpr const std::array<KeyEditorControlRow, 42>& kKeyEditorControls =
    key_editor_table::kRows;

constexpr bool KeyEditorTableInOrder() {
  for (size_t i = 0; i < kKeyEditorControls.size(); ++i) {
    if (static_cast<size_t>(kKeyEditorControls[i].control) != i) {
      return false;
    }
  }
  return static_cast<size_t>(KeyEditorControl::kDisableKey) + 1 == kKeyEditorControls.size();
}
static_assert(KeyEditorTableInOrder());

constexpr std::string_view LayoutKeyOf(KeyEditorControl control) {
  return kKeyEditorControls[static_cast<size_t>(control)].layout_key;
}

}  // namespace kelvoran::ui
