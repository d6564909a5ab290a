// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor's rules without its widgets: which record a key button
// edits, what each page holds, what a page switch, Clear or a captured key
// does, how a key event on the single-key page is judged, where the editor
// goes on the screen, and the record Apply stores. The dialog shows this
// state and forwards the user's actions to it. Pure data; window thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/assignment_text.h"
#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/macros.h"

namespace kelvoran::model {

// The main window's macro button opens the editor on the last G key's
// record in macro-only mode.
inline constexpr uint16_t kMacroOnlyControl = 1143;

struct EditorTarget {
  uint16_t record = 0;  // record index within the profile
  bool macro_only = false;
};

// The G-key buttons edit records 256..264, the 106 key buttons their key's
// row; any other control (Fn, D1..D6) edits nothing.
std::optional<EditorTarget> EditorTargetOf(uint16_t control_id);

enum class EditorPage : uint8_t { kSingleKey, kMacro, kMedia, kFunction };

// The page that shows an assignment type; types without a page of their own
// show the single-key page.
EditorPage PageOfType(AssignmentType type);

// The mouse list of the single-key page.
struct MouseRow {
  std::string_view text_key;
  KeyCode code;
};
inline constexpr std::array<MouseRow, 5> kMouseRows = {{
    {"IDS_KEYBOARD_MOU_LEFT", kKeyMouseLeft},
    {"IDS_KEYBOARD_MOU_RIGHT", kKeyMouseRight},
    {"IDS_KEYBOARD_MOU_MIDDLE", kKeyMouseMiddle},
    {"IDS_KEYBOARD_ROLL_UP", kKeyWheelUp},
    {"IDS_KEYBOARD_ROLL_DOWN", kKeyWheelDown},
}};
std::optional<size_t> MouseRowOf(KeyCode code);

// ---- Key capture ----

enum class KeyPhase : uint8_t { kPress, kRepeat, kRelease };
enum class CaptureVerdict : uint8_t {
  kPass,     // the event goes on to its window (unknown and media keys)
  kSwallow,  // nobody sees it
  kCapture,  // swallowed and taken as the key to send
};

// The Super keys and the Menu key, which the desktop may keep for itself:
// captured whatever the keyboard/mouse choice.
bool IsSystemKey(KeyCode code);

// What the single-key page does with one key event. Media keys pass on so
// that they keep working; a held key is captured once (its repeats are
// swallowed); Print Screen counts on any event, as its press is often taken
// by the desktop; keys no assignment can send are swallowed, not taken.
CaptureVerdict JudgeKeyEvent(KeyCode code, KeyPhase phase, bool keyboard_chosen);

// ---- Placement ----

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The editor's place next to the key button that opened it: the first
// corner that fits on the screen of below right, above right, below left,
// above left; below right when none fits.
ScreenRect PlaceBesideButton(const ScreenRect& button, int width, int height,
                             const ScreenRect& screen);
ScreenRect CentreOnScreen(int width, int height, const ScreenRect& screen);

// The key an opening edits, as the user knows it ("Esc", "G3").
std::string EditedKeyName(const EditorTarget& target, const TextLookup& lookup);

// ---- The editor's state for one opening ----

class KeyEditorState {
 public:
  // A new opening for `target`, showing `stored` (the record as read).
  void Open(const EditorTarget& target, const KeyAssignment& stored, const MacroList& macros);

  const EditorTarget& Target() const { return target_; }
  EditorPage Page() const { return page_; }
  AssignmentType Type() const { return type_; }
  const KeyAssignment& Stored() const { return stored_; }
  // Something was chosen, or a page switch changed the record's type.
  bool ApplyEnabled() const { return apply_enabled_ || type_ != opened_type_; }

  // Single-key page.
  KeyCode CapturedKey() const { return captured_; }
  bool KeyboardChosen() const { return keyboard_chosen_; }
  size_t MouseRow() const { return mouse_row_; }
  // Other pages.
  size_t MediaRow() const { return media_row_; }
  size_t FunctionRow() const { return function_row_; }
  // The selected macro (an index into the opening's macro list).
  std::optional<size_t> MacroIndex() const { return macro_index_; }
  int Cycles() const { return cycles_; }

  // ---- The user's actions ----
  // The page buttons: the single-key button switches only from a type that
  // is neither default nor key; the others whenever the type differs. The
  // page the opening showed gives back the type it opened with.
  void SwitchPage(EditorPage page);
  void ChooseKeyboard();
  void ChooseMouse();
  // Back to the default function, shown on the single-key page.
  void Clear();
  // The key does nothing: the record `kelvoranctl assign KEY disabled`
  // stores. Shown on the single-key page.
  void Disable();
  bool Disabled() const { return type_ == AssignmentType::kDisabled; }
  // A key taken on the single-key page.
  void Capture(KeyCode code);
  void SelectMouseRow(size_t row);
  void SelectMediaRow(size_t row);
  void SelectFunctionRow(size_t row);
  void SelectMacro(size_t index);
  void SetCycles(int cycles);
  // The macro page changed the list, its current macro or its cycle count.
  void SetMacros(const MacroList& macros, std::optional<size_t> index, int cycles);
  // Off after Apply stored the choice: what is shown is the record now.
  void SetApplyEnabled(bool enabled) {
    apply_enabled_ = enabled;
    if (!enabled)
      opened_type_ = type_;
  }

  // What Apply stores: nothing when the record is kept as read (a type no
  // page offers that the user did not replace), else the choice. `macros`
  // is the list the macro page shows.
  std::optional<AssignmentChoice> Choice(const MacroList& macros) const;

 private:
  void ShowPage(EditorPage page, bool initial);

  EditorTarget target_;
  KeyAssignment stored_;
  MacroList macros_;
  EditorPage page_ = EditorPage::kSingleKey;
  AssignmentType type_ = AssignmentType::kDefault;
  AssignmentType opened_type_ = AssignmentType::kDefault;
  KeyCode captured_ = kNoKey;
  bool keyboard_chosen_ = true;
  size_t mouse_row_ = 0;
  size_t media_row_ = 0;
  size_t function_row_ = 0;
  std::optional<size_t> macro_index_;
  int cycles_ = 1;
  bool apply_enabled_ = false;
};

}  // namespace kelvoran::model
