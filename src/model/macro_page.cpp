// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/macro_page.h"

#include <algorithm>
#include <limits>

#include "model/macro_editing.h"

namespace kelvoran::model {
namespace {

// The leading decimal number of `text` (after blanks, with a sign), bounded
// to +-10^9; nothing when there is none.
std::optional<int64_t> LeadingNumber(std::string_view text) {
  // Only spaces and tabs are skipped; any other leading character, such as a newline, ends the
  // scan with no digits, so the result is nothing.
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  // At most one sign is taken, so "+-5" has no digit after its sign and yields nothing, while "-0"
  // yields 0.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  constexpr int64_t kBound = 1000000000;
  int64_t value = 0;
  size_t digits = 0;
  // Each step saturates at kBound, so a long digit string cannot overflow: "12345678901" stays at
  // 1000000000 from its tenth digit on.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    value = std::min<int64_t>(kBound, value * 10 + (text[i] - '0'));
  // "-" or "abc" give nothing while "0" gives 0, so callers can tell a missing number from zero.
  if (digits == 0)
    return std::nullopt;
  return negative ? -value : value;
}

// RecordKeyEvent lets kNoKey and media keys pass to their window instead of recording them.
bool IsRecordable(KeyCode code) {
  return code != kNoKey && !MediaIndexOfKeyCode(code);
}

struct UsKey {
  KeyCode code = kNoKey;
  bool shift = false;
};

// TypeTextActions presses this code before each shifted character and releases it after.
constexpr KeyCode kLeftShiftCode = 0x2A;

// Where a printable ASCII character sits on a US keyboard.
UsKey UsKeyOf(char16_t c) {
  // Each shifted string lines up with the unshifted row of the same index, so one position in
  // either gives the same key code.
  static constexpr std::string_view kRows[] = {"1234567890-=", "qwertyuiop[]", "asdfghjkl;'",
                                               "zxcvbnm,./"};
  static constexpr std::string_view kShifted[] = {"!@#$%^&*()_+", "QWERTYUIOP{}", "ASDFGHJKL:\"",
                                                  "ZXCVBNM<>?"};
  static constexpr KeyCode kRowStart[] = {0x02, 0x10, 0x1E, 0x2C};
  // Space, backtick/tilde and backslash/bar are in neither table and get their codes directly.
  if (c == u' ')
    return {0x39, false};
  if (c == u'`' || c == u'~')
    return {0x29, c == u'~'};
  if (c == u'\\' || c == u'|')
    return {0x2B, c == u'|'};
  // Narrowing a unit above 0x7F to char would keep only its low byte and could match an unrelated
  // table character, so such units are rejected first.
  if (c > 0x7F)
    return {};
  const char ascii = static_cast<char>(c);
  // Example: 'W' is not in row 1's unshifted string but sits at position 1 of kShifted[1], giving
  // code 0x10 + 1 = 0x11 with shift; characters found in no row fall through to an empty UsKey
  // (kNoKey).
  for (size_t row = 0; row < 4; ++row) {
    if (size_t at = kRows[row].find(ascii); at != std::string_view::npos)
      return {static_cast<KeyCode>(kRowStart[row] + at), false};
    if (size_t at = kShifted[row].find(ascii); at != std::string_view::npos)
      return {static_cast<KeyCode>(kRowStart[row] + at), true};
  }
  return {};
}

}  // namespace

TypedText TypeTextActions(std::u16string_view text, uint32_t delay_ms) {
  TypedText out;
  // Clamped to kMaxTypedDelayMs, then rounded down to a whole step; with 10 ms steps, 125 becomes
  // 120.
  const uint32_t delay = std::min(delay_ms, kMaxTypedDelayMs) / kDelayStepMs * kDelayStepMs;
  auto add = [&](KeyCode code, uint16_t state) { out.actions.push_back({delay, code, state}); };
  // Works on UTF-16 units, so a surrogate pair gives two untypeable units, each listed once.
  for (char16_t c : text) {
    const UsKey key = UsKeyOf(c);
    if (key.code == kNoKey) {
      // The linear search keeps untypeable free of duplicates, in first-seen order.
      if (out.untypeable.find(c) == std::u16string::npos)
        out.untypeable.push_back(c);
      continue;
    }
    if (key.shift)
      add(kLeftShiftCode, MacroAction::kPress);
    add(key.code, MacroAction::kPress);
    add(key.code, MacroAction::kRelease);
    if (key.shift)
      add(kLeftShiftCode, MacroAction::kRelease);
  }
  // All or nothing: one untypeable character discards every action, so a caller never inserts half
  // a text.
  if (!out.untypeable.empty())
    out.actions.clear();
  return out;
}

int CorrectCycleText(std::string_view text) {
  // No number reads as 0, which the clamp lifts to kMinCycleCount; "300x" reads as 300 and is
  // lowered to kMaxCycleCount.
  const int64_t value = LeadingNumber(text).value_or(0);
  return static_cast<int>(std::clamp<int64_t>(value, kMinCycleCount, kMaxCycleCount));
}

TypedDelay ParseTypedDelay(std::string_view text) {
  TypedDelay out;
  int64_t value = LeadingNumber(text).value_or(0);
  // Bounds are applied before the step rounding; "  125ms" gives 120 with no message, "-5" gives 0
  // with kNegative.
  if (value > kMaxTypedDelayMs) {
    out.message = DelayMessage::kTooLong;
    value = kMaxTypedDelayMs;
  } else if (value < 0) {
    out.message = DelayMessage::kNegative;
    value = 0;
  }
  out.delay_ms = static_cast<uint32_t>(value) / kDelayStepMs * kDelayStepMs;
  return out;
}

RecordDelayOption ParseRecordDelayOption(std::string_view stored) {
  // Missing reads as "0".
  const int64_t value = stored.empty() ? 0 : LeadingNumber(stored).value_or(-1);
  return {value == 1, value == 0 || value == 1};
}

MacroMeter MeasureMacros(const MacroList& macros, size_t capacity) {
  MacroMeter meter;
  meter.capacity = capacity;
  meter.count = macros.size();
  const std::optional<MacroArea> with_names = EncodeMacroArea(macros, true);
  // While the capacity is unknown (0), names are kept whenever the named encoding succeeds.
  if (with_names && (capacity == 0 || with_names->size() <= capacity)) {
    meter.used_bytes = with_names->size();
    return meter;
  }
  // Reached when the named area is too large for the capacity or could not be encoded.
  const std::optional<MacroArea> without_names = EncodeMacroArea(macros, false);
  if (without_names) {
    meter.used_bytes = without_names->size();
    meter.names_dropped = true;
    meter.fits = capacity == 0 || without_names->size() <= capacity;
    return meter;
  }
  // Too large for the area's 16-bit sizes: report the size it would need.
  meter.used_bytes = MacroAreaSizes(macros).without_names;
  meter.names_dropped = true;
  meter.fits = false;
  return meter;
}

std::optional<int> MeterPercent(const MacroMeter& meter) {
  if (meter.capacity == 0)
    return std::nullopt;
  // Macro areas are at most a few megabytes: no overflow in 64 bits.
  const uint64_t used = meter.used_bytes;
  // Ceiling division: 1 byte of 1000 gives (100 + 999) / 1000 = 1 percent rather than 0; 1500 of
  // 1000 gives 150, and the result is capped at 1000.
  const uint64_t percent = (used * 100 + meter.capacity - 1) / meter.capacity;
  return static_cast<int>(std::min<uint64_t>(percent, 1000));
}

// ---- Loading and showing ----

void MacroPageState::Load(const MacroList& macros) {
  // Close first, so no rows, selection, held keys or recording state from an earlier opening
  // survive.
  Close();
  macros_ = macros;
  // Loaded macros count as existing ones, so IdToCheckBeforeDelete asks for the in-use check on
  // them.
  for (Macro& macro : macros_)
    macro.SetNewFlag(0);
}

void MacroPageState::Close() {
  macros_.clear();
  current_.reset();
  rows_.clear();
  selected_row_.reset();
  cycles_ = 1;
  recording_ = false;
  held_.clear();
}

void MacroPageState::SaveCurrent() {
  // Also tolerates a current_ that points past the end of the list.
  if (!current_ || *current_ >= macros_.size())
    return;
  Macro& macro = macros_[*current_];
  // cycles_ is clamped before narrowing to uint8_t, so a value such as 300 cannot wrap to a small
  // count.
  macro.SetCycleCount(static_cast<uint8_t>(std::clamp(cycles_, kMinCycleCount, kMaxCycleCount)));
  // Rows never exceed the limit, so this always stores them.
  macro.SetActions(rows_);
}

void MacroPageState::Show(std::optional<size_t> index) {
  // An out-of-range index is treated as showing no macro.
  if (index && *index >= macros_.size())
    index.reset();
  current_ = index;
  selected_row_.reset();
  if (!index) {
    rows_.clear();
    cycles_ = 1;
    return;
  }
  rows_ = macros_[*index].Actions();
  // A stored cycle count of 0 shows as kMinCycleCount.
  cycles_ = std::max<int>(kMinCycleCount, macros_[*index].CycleCount());
}

MacroList MacroPageState::Saved() const {
  // Works on a copy so the pending rows can be included without changing this object; Macro copies
  // share their record until Writable copies it.
  MacroPageState copy = *this;
  copy.SaveCurrent();
  return copy.macros_;
}

void MacroPageState::Select(size_t index) {
  if (index >= macros_.size())
    return;
  // Save before Show, because Show replaces rows_ and cycles_ with the target macro's stored
  // values.
  SaveCurrent();
  Show(index);
}

// ---- Adding, renaming, deleting ----

Macro MacroPageState::NewMacro(std::u16string_view name) const {
  Macro macro;
  macro.SetName(name);
  macro.SetCycleCount(1);
  macro.SetNewFlag(1);
  // Falls back to id 0 when FreeMacroId finds no free id.
  macro.SetId(FreeMacroId(macros_).value_or(0));
  return macro;
}

bool MacroPageState::Add(std::u16string_view default_prefix) {
  if (macros_.size() >= kMaxMacros)
    return false;
  const std::u16string name = NextDefaultMacroName(macros_, default_prefix, counter_);
  const Macro macro = NewMacro(name);
  // The shown macro is saved before the new one is appended and shown with no rows and one cycle.
  SaveCurrent();
  macros_.push_back(macro);
  Show(macros_.size() - 1);
  return true;
}

MacroPageState::Renamed MacroPageState::Rename(std::u16string_view text,
                                               std::u16string_view default_prefix) {
  Renamed out;
  std::u16string name(text);
  // The probe's SetName drops a high surrogate left at the cut, so the cut name matches what the
  // record stores.
  if (name.size() > kMaxMacroNameUnits) {
    // Cut where the record cuts it, so the list shows what is stored.
    Macro probe;
    probe.SetName(name);
    name = probe.Name();
    out.cut = true;
  }
  // A blank name is empty or starts with a space or tab; it is replaced by a default name.
  const bool blank = name.empty() || name.front() == u' ' || name.front() == u'\t';
  if (macros_.empty()) {
    // Example: with prefix "M" and counter_ 2, counter_ becomes 3 and the name "M3"; the digits
    // are ASCII, so widening each char is exact.
    if (blank) {
      ++counter_;
      const std::string digits = std::to_string(counter_);
      name = std::u16string(default_prefix) + std::u16string(digits.begin(), digits.end());
    }
    macros_.push_back(NewMacro(name));
    Show(macros_.size() - 1);
    out.created = true;
    out.name = name;
    return out;
  }
  // A non-empty list with no current macro renames nothing and returns an empty name.
  if (!current_)
    return out;
  // Passing current_ lets the macro keep its own name while duplicates of another macro's name get
  // a default instead.
  if (blank || MacroNameTaken(macros_, name, current_))
    name = NextDefaultMacroName(macros_, default_prefix, counter_);
  macros_[*current_].SetName(name);
  // Reads the name back from the record, so the caller sees exactly what is stored.
  out.name = macros_[*current_].Name();
  return out;
}

std::optional<uint16_t> MacroPageState::IdToCheckBeforeDelete() const {
  // A macro still flagged new has not been applied yet, so no id is returned for it.
  if (!current_ || macros_[*current_].NewFlag() != 0)
    return std::nullopt;
  return macros_[*current_].Id();
}

bool MacroPageState::DeleteCurrent() {
  // Refused while recording, so recorded events never land in another macro's rows; the deleted
  // macro's unsaved rows are dropped.
  if (!current_ || recording_)
    return false;
  const size_t index = *current_;
  macros_.erase(macros_.begin() + static_cast<std::ptrdiff_t>(index));
  current_.reset();
  if (macros_.empty()) {
    Show(std::nullopt);
  } else {
    // Deleting index 2 shows index 1; deleting index 0 shows the macro that moved into index 0.
    Show(index > 0 ? index - 1 : 0);
  }
  return true;
}

int MacroPageState::SetCycleText(std::string_view text) {
  cycles_ = CorrectCycleText(text);
  return cycles_;
}

// ---- Rows ----

void MacroPageState::SelectRow(std::optional<size_t> row) {
  // An out-of-range row clears the selection, which keeps selected_row_ below rows_.size() as
  // MoveSelectedRow relies on.
  selected_row_ = row && *row < rows_.size() ? row : std::nullopt;
}

bool MacroPageState::DeleteSelectedRow() {
  if (!selected_row_)
    return false;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*selected_row_));
  if (rows_.empty())
    selected_row_.reset();
  else
    selected_row_ = std::min(*selected_row_, rows_.size() - 1);
  return true;
}

void MacroPageState::ClearRows() {
  rows_.clear();
  selected_row_.reset();
}

std::optional<size_t> MacroPageState::MoveSelectedRow(MoveTarget target) {
  if (!selected_row_)
    return std::nullopt;
  const size_t from = *selected_row_;
  // A selected row implies rows_ is non-empty, so last cannot underflow.
  const size_t last = rows_.size() - 1;
  size_t to = from;
  switch (target) {
    case MoveTarget::kTop:
      to = 0;
      break;
    case MoveTarget::kUp:
      to = from > 0 ? from - 1 : 0;
      break;
    case MoveTarget::kDown:
      to = std::min(from + 1, last);
      break;
    case MoveTarget::kBottom:
      to = last;
      break;
  }
  // The row is copied before the erase; after it, to is at most last, which equals the shortened
  // size, so the insert position is valid: moving row 1 of 5 to kBottom erases it and inserts at
  // index 4, the end.
  const MacroAction moved = rows_[from];
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(from));
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(to), moved);
  selected_row_ = to;
  return to;
}

bool MacroPageState::SetRowKey(size_t row, uint16_t list_index) {
  // List indexes that map to kNoKey are refused and the row is left unchanged.
  const KeyCode code = ListIndexToKeyCode(list_index);
  if (row >= rows_.size() || code == kNoKey)
    return false;
  rows_[row].key = code;
  return true;
}

bool MacroPageState::SetRowState(size_t row, uint16_t state) {
  // State values above MacroAction::kRelease are refused.
  if (row >= rows_.size() || state > MacroAction::kRelease)
    return false;
  rows_[row].state = state;
  return true;
}

TypedDelay MacroPageState::SetRowDelay(size_t row, std::string_view text) {
  const TypedDelay typed = ParseTypedDelay(text);
  // The parse result and its message come back even when the row is out of range and nothing is
  // stored.
  if (row < rows_.size())
    rows_[row].delay_ms = typed.delay_ms;
  return typed;
}

void MacroPageState::Record(KeyCode code, uint16_t state, uint32_t delay_ms) {
  if (!record_delay_)
    delay_ms = kFixedRecordDelayMs;
  // Shown as the keyboard will keep it, in whole steps.
  delay_ms = std::min(delay_ms, kMaxDeviceDelayMs) / kDelayStepMs * kDelayStepMs;
  // At the row limit the event is dropped, yet RecordKeyEvent still reports kRecorded.
  if (rows_.size() >= kMaxMacroActions)
    return;
  const size_t at = selected_row_ ? *selected_row_ + 1 : rows_.size();
  MacroAction action;
  action.key = code;
  action.state = state;
  // The predecessor now waits for this event; this one takes over its wait.
  if (at > 0) {
    // Example: after row A with delay 50, an event 300 ms later gives A the delay 300 and the new
    // row A's old 50; at the top there is no predecessor, so the measured delay is not stored.
    action.delay_ms = rows_[at - 1].delay_ms;
    rows_[at - 1].delay_ms = delay_ms;
  }
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), action);
  selected_row_ = at;
}

size_t MacroPageState::InsertRows(const std::vector<MacroAction>& actions) {
  size_t inserted = 0;
  for (const MacroAction& action : actions) {
    if (rows_.size() >= kMaxMacroActions)
      break;
    // Each inserted row becomes the selection, so the next goes after it and the input order is
    // kept; delays are taken as given, not shifted as in Record.
    const size_t at = selected_row_ ? *selected_row_ + 1 : rows_.size();
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), action);
    selected_row_ = at;
    ++inserted;
  }
  return inserted;
}

// ---- Recording ----

bool MacroPageState::StartRecording(uint64_t now_ms) {
  if (!current_)
    return false;
  recording_ = true;
  // The baseline for the first recorded event's delay.
  last_event_ms_ = now_ms;
  held_.clear();
  return true;
}

void MacroPageState::StopRecording() {
  recording_ = false;
  held_.clear();
}

// A held key arrives again and again: the desktop repeats presses (not
// always marked as repeats) and may send a release before each. Only the
// first press and the release of a held key are part of the macro.
bool MacroPageState::TakeHeldChange(KeyCode code, KeyPhase phase) {
  if (phase == KeyPhase::kRepeat)
    return false;
  // insert reports true only for the first press of a key not yet held.
  if (phase == KeyPhase::kPress)
    return held_.insert(code).second;
  // The desktop may keep Print Screen's press to itself.
  return held_.erase(code) > 0 || IsRecordPrefixKey(code);
}

RecordVerdict MacroPageState::RecordKeyEvent(KeyCode code, KeyPhase phase, uint64_t now_ms) {
  if (!recording_)
    return RecordVerdict::kPass;
  if (!IsRecordable(code))
    return RecordVerdict::kPass;
  if (!TakeHeldChange(code, phase))
    return RecordVerdict::kSwallow;
  // A clock that goes back gives a delay of 0 instead of wrapping.
  const uint64_t elapsed = now_ms >= last_event_ms_ ? now_ms - last_event_ms_ : 0;
  const auto delay =
      static_cast<uint32_t>(std::min<uint64_t>(elapsed, std::numeric_limits<uint32_t>::max()));
  if (IsRecordPrefixKey(code))
    Record(code, MacroAction::kPress, kRecordPrefixDelayMs);
  Record(code, phase == KeyPhase::kRelease ? MacroAction::kRelease : MacroAction::kPress, delay);
  // Only recorded events move the baseline, so swallowed repeats do not shorten the next delay.
  last_event_ms_ = now_ms;
  return RecordVerdict::kRecorded;
}

// ---- Apply ----

std::vector<size_t> MacroPageState::StoreInto(StoreData& data) {
  StopRecording();
  // Stopping and saving first puts the shown rows into the list the repair sees.
  SaveCurrent();
  data.macros = macros_;
  std::vector<size_t> changed = RepairMacroAssignments(data);
  // The repair sees the new flags still set; they are cleared afterwards and data.macros is
  // assigned again to carry the cleared flags.
  for (Macro& macro : macros_)
    macro.SetNewFlag(0);
  data.macros = macros_;
  return changed;
}

void MacroPageState::MarkStored() {
  StopRecording();
  SaveCurrent();
  for (Macro& macro : macros_)
    macro.SetNewFlag(0);
}

}  // namespace kelvoran::model
