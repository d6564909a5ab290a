// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_editing.h"

#include <algorithm>

#include "model/key_buttons.h"
#include "model/macro_editing.h"

namespace kelvoran::model {

// Each G-key button maps to a record by its position in kGKeyButtonIds. For example, control 1140
// sits at position 5 and gives record kFirstGKeyRecord + 5. Ordinary buttons map through their key
// code's row. Fn (1174) is in neither list, so it gives nothing.
std::optional<EditorTarget> EditorTargetOf(uint16_t control_id) {
  const auto g_key = std::find(kGKeyButtonIds.begin(), kGKeyButtonIds.end(), control_id);
  if (g_key != kGKeyButtonIds.end()) {
    const auto position = static_cast<uint16_t>(g_key - kGKeyButtonIds.begin());
    // Only the G-key button equal to kMacroOnlyControl opens in macro-only mode.
    return EditorTarget{static_cast<uint16_t>(kFirstGKeyRecord + position),
                        control_id == kMacroOnlyControl};
  }
  for (const KeyButton& button : OrdinaryKeyButtons()) {
    if (button.button_id != control_id)
      continue;
    const std::optional<uint16_t> row = KeyCodeToRow(button.key_code);
    // A button whose key has no record row cannot be edited.
    if (!row)
      return std::nullopt;
    return EditorTarget{*row, false};
  }
  return std::nullopt;
}

// Every type without a page of its own falls to the single-key page: default, key, disabled and
// the rest.
EditorPage PageOfType(AssignmentType type) {
  switch (type) {
    case AssignmentType::kPlayMacro:
      return EditorPage::kMacro;
    case AssignmentType::kMedia:
      return EditorPage::kMedia;
    case AssignmentType::kFunction:
      return EditorPage::kFunction;
    default:
      return EditorPage::kSingleKey;
  }
}

// A linear scan that returns the first mouse row sending `code`.
std::optional<size_t> MouseRowOf(KeyCode code) {
  for (size_t row = 0; row < kMouseRows.size(); ++row) {
    if (kMouseRows[row].code == code)
      return row;
  }
  return std::nullopt;
}

namespace {
constexpr KeyCode kKeyMenu = 0x15D;
}  // namespace

bool IsSystemKey(KeyCode code) {
  return code == kKeyLeftWin || code == kKeyRightWin || code == kKeyMenu;
}

// The order of the tests matters. Media keys pass before anything else. System keys are handled
// even when the mouse is chosen: taken on press, swallowed on release.
CaptureVerdict JudgeKeyEvent(KeyCode code, KeyPhase phase, bool keyboard_chosen) {
  if (code == kNoKey || MediaIndexOfKeyCode(code))
    return CaptureVerdict::kPass;
  if (IsSystemKey(code))
    return phase == KeyPhase::kPress ? CaptureVerdict::kCapture : CaptureVerdict::kSwallow;
  // A key no assignment can send (power, sleep) is never taken.
  if (!keyboard_chosen || !IsSendableKey(code))
    return CaptureVerdict::kSwallow;
  // Print Screen is taken in either phase. Every other key is taken on press only, and its release
  // is swallowed.
  if (code == kKeyPrintScreen || phase == KeyPhase::kPress)
    return CaptureVerdict::kCapture;
  return CaptureVerdict::kSwallow;
}

namespace {

// Edges are inclusive, so a rectangle touching the screen's border still fits.
bool Fits(const ScreenRect& r, const ScreenRect& screen) {
  return r.x >= screen.x && r.y >= screen.y && r.x + r.width <= screen.x + screen.width &&
         r.y + r.height <= screen.y + screen.height;
}

}  // namespace

// Tries the four corners of `button` in the listed order and keeps the first that lies wholly on
// screen. For a button at x=100 with width 20, the right-hand corners start at x=120.
ScreenRect PlaceBesideButton(const ScreenRect& button, int width, int height,
                             const ScreenRect& screen) {
  const int right = button.x + button.width;
  const int bottom = button.y + button.height;
  const std::array<ScreenRect, 4> corners = {{
      {right, bottom, width, height},                       // below right
      {right, button.y - height, width, height},            // above right
      {button.x - width, bottom, width, height},            // below left
      {button.x - width, button.y - height, width, height}  // above left
  }};
  for (const ScreenRect& corner : corners) {
    if (Fits(corner, screen))
      return corner;
  }
  // When no corner fits, the window goes below right anyway and may run off screen.
  return corners[0];
}

// Uses integer halves. A 400x300 window on a 1920x1080 screen at 0,0 lands at 760,390. A window
// larger than the screen gets a negative offset and overhangs both sides equally.
ScreenRect CentreOnScreen(int width, int height, const ScreenRect& screen) {
  return {screen.x + (screen.width - width) / 2, screen.y + (screen.height - height) / 2, width,
          height};
}

// ---- KeyEditorState ----

void KeyEditorState::Open(const EditorTarget& target, const KeyAssignment& stored,
                          const MacroList& macros) {
  *this = KeyEditorState();
  // The reset above clears every choice from a previous opening before the new target is read.
  target_ = target;
  stored_ = stored;
  macros_ = macros;
  type_ = target.macro_only ? AssignmentType::kPlayMacro : stored.type;
  // SwitchPage later uses the opening type to restore the record when the user comes back to the
  // first page.
  opened_type_ = type_;
  // With initial=true, the page reads the stored record's value into its selection.
  ShowPage(PageOfType(type_), /*initial=*/true);
  // Set after ShowPage, because opening is not an edit, whatever the page set up.
  apply_enabled_ = false;
}

void KeyEditorState::ShowPage(EditorPage page, bool initial) {
  page_ = page;
  switch (page) {
    case EditorPage::kMacro:
      // Only the first showing looks up the stored macro by id. Later visits keep whatever macro
      // was chosen before.
      if (initial && stored_.type == AssignmentType::kPlayMacro) {
        for (size_t i = 0; i < macros_.size(); ++i) {
          if (macros_[i].Id() == stored_.value) {
            macro_index_ = i;
            break;
          }
        }
      }
      // A macro page always has a macro chosen when there is one.
      if (!macro_index_ && !macros_.empty())
        macro_index_ = 0;
      if (macro_index_)
        cycles_ = std::max<int>(kMinCycleCount, macros_[*macro_index_].CycleCount());
      break;
    case EditorPage::kMedia:
      // Out-of-range stored values leave the row at its default.
      if (initial && stored_.value < kMediaKeyCount)
        media_row_ = stored_.value;
      break;
    case EditorPage::kFunction:
      if (initial && stored_.value < static_cast<uint32_t>(kFunctionCount))
        function_row_ = stored_.value;
      break;
    case EditorPage::kSingleKey:
      // Only a key record's value is a key code.
      if (initial && stored_.type == AssignmentType::kKey && stored_.value <= 0xFFFF)
        captured_ = static_cast<KeyCode>(stored_.value);
      // A key record whose code is one of the mouse rows shows the mouse choice. captured_ keeps
      // the code all the same.
      if (type_ == AssignmentType::kKey && MouseRowOf(captured_)) {
        mouse_row_ = *MouseRowOf(captured_);
        keyboard_chosen_ = false;
      } else {
        keyboard_chosen_ = true;
      }
      break;
  }
}

void KeyEditorState::SwitchPage(EditorPage page) {
  // Any page without a type of its own becomes a key record. For example, leaving a macro for the
  // single-key page makes the record kKey.
  AssignmentType wanted = AssignmentType::kKey;
  switch (page) {
    case EditorPage::kSingleKey:
      // The single-key page already shows default and key records, so the type stays as it is.
      if (type_ == AssignmentType::kDefault || type_ == AssignmentType::kKey)
        return;
      break;
    case EditorPage::kMacro:
      wanted = AssignmentType::kPlayMacro;
      break;
    case EditorPage::kMedia:
      wanted = AssignmentType::kMedia;
      break;
    case EditorPage::kFunction:
      wanted = AssignmentType::kFunction;
      break;
  }
  // Back on the page it opened with, the record is what it was.
  if (page != page_ && page == PageOfType(opened_type_))
    wanted = opened_type_;
  if (type_ == wanted)
    return;
  type_ = wanted;
  // With initial=false, rows and macros chosen on earlier visits are kept. Switching pages alone
  // does not enable Apply.
  ShowPage(page, /*initial=*/false);
}

void KeyEditorState::ChooseKeyboard() {
  keyboard_chosen_ = true;
  type_ = AssignmentType::kKey;
}

void KeyEditorState::ChooseMouse() {
  keyboard_chosen_ = false;
  type_ = AssignmentType::kKey;
}

void KeyEditorState::Clear() {
  if (page_ != EditorPage::kSingleKey)
    ShowPage(EditorPage::kSingleKey, /*initial=*/false);
  // Clearing twice changes nothing and leaves Apply as it was; Disable below follows the same
  // rule.
  if (type_ == AssignmentType::kDefault)
    return;
  // The key field empties, so the key it showed is forgotten too.
  captured_ = kNoKey;
  type_ = AssignmentType::kDefault;
  keyboard_chosen_ = true;
  apply_enabled_ = true;
}

void KeyEditorState::Disable() {
  if (page_ != EditorPage::kSingleKey)
    ShowPage(EditorPage::kSingleKey, /*initial=*/false);
  if (type_ == AssignmentType::kDisabled)
    return;
  captured_ = kNoKey;
  type_ = AssignmentType::kDisabled;
  keyboard_chosen_ = true;
  apply_enabled_ = true;
}

// Accepts any code. JudgeKeyEvent is what decides which codes reach here.
void KeyEditorState::Capture(KeyCode code) {
  captured_ = code;
  type_ = AssignmentType::kKey;
  apply_enabled_ = true;
}

// An out-of-range row is ignored and does not enable Apply; the other Select methods follow the
// same rule.
void KeyEditorState::SelectMouseRow(size_t row) {
  if (row < kMouseRows.size()) {
    mouse_row_ = row;
    apply_enabled_ = true;
  }
}

void KeyEditorState::SelectMediaRow(size_t row) {
  if (row < kMediaKeyCount) {
    media_row_ = row;
    apply_enabled_ = true;
  }
}

void KeyEditorState::SelectFunctionRow(size_t row) {
  if (row < static_cast<size_t>(kFunctionCount)) {
    function_row_ = row;
    apply_enabled_ = true;
  }
}

void KeyEditorState::SelectMacro(size_t index) {
  if (index < macros_.size()) {
    macro_index_ = index;
    cycles_ = std::max<int>(kMinCycleCount, macros_[index].CycleCount());
    apply_enabled_ = true;
  }
}

// Out-of-range counts are clamped rather than refused, and still enable Apply.
void KeyEditorState::SetCycles(int cycles) {
  cycles_ = std::clamp(cycles, kMinCycleCount, kMaxCycleCount);
  apply_enabled_ = true;
}

void KeyEditorState::SetMacros(const MacroList& macros, std::optional<size_t> index, int cycles) {
  macros_ = macros;
  // An index past the new list is dropped. The edit state's Apply flag is left untouched.
  macro_index_ = index && *index < macros_.size() ? index : std::nullopt;
  cycles_ = std::clamp(cycles, kMinCycleCount, kMaxCycleCount);
}

std::string EditedKeyName(const EditorTarget& target, const TextLookup& lookup) {
  const KeyCode code = RowToKeyCode(target.record);
  // G keys are named by their number from 1. For example, kKeyFirstGKey + 2 gives GKeyName(3).
  if (IsGKey(code))
    return GKeyName(code - kKeyFirstGKey + 1);
  return KeyName(code, lookup);
}

// Checks the macro index against the `macros` passed in, not the editor's own copy. A list that
// shrank since opening therefore yields an empty choice instead of a wrong macro.
std::optional<AssignmentChoice> KeyEditorState::Choice(const MacroList& macros) const {
  switch (type_) {
    case AssignmentType::kDefault:
      return AssignmentChoice{};
    case AssignmentType::kKey:
      if (keyboard_chosen_)
        return AssignmentChoice{AssignmentType::kKey, captured_, std::nullopt};
      // mouse_row_ is only set through range-checked paths, so it indexes kMouseRows safely.
      return AssignmentChoice{AssignmentType::kKey, kMouseRows[mouse_row_].code, std::nullopt};
    case AssignmentType::kPlayMacro:
      if (macros.empty() || !macro_index_ || *macro_index_ >= macros.size())
        return AssignmentChoice{};
      return AssignmentChoice{AssignmentType::kPlayMacro, macros[*macro_index_].Id(),
                              static_cast<uint8_t>(cycles_)};
    case AssignmentType::kMedia:
      return AssignmentChoice{AssignmentType::kMedia, static_cast<uint32_t>(media_row_),
                              std::nullopt};
    case AssignmentType::kFunction:
      return AssignmentChoice{AssignmentType::kFunction, static_cast<uint32_t>(function_row_),
                              std::nullopt};
    case AssignmentType::kDisabled:
      // A disabled record the user did not choose again is kept as read.
      if (stored_.type != AssignmentType::kDisabled || apply_enabled_)
        return AssignmentChoice{AssignmentType::kDisabled, 0, std::nullopt};
      // Nothing means the record is left as read.
      return std::nullopt;
    default:
      // Launch, stop macro, text block and unknown types: no page
      // offers them, so an Apply that did not replace them keeps the record
      // and its text exactly as read.
      return std::nullopt;
  }
}

}  // namespace kelvoran::model
