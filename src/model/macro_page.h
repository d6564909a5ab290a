// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor's macro page without its widgets: the dialog's own copies of
// the macros, the shown macro's action rows, adding, renaming and deleting
// macros, the cycle count, editing and moving rows, the recorder's decisions,
// the storage meter and what Apply stores. Ids, names and the repair of keys
// come from model/macro_editing, which the command line shares. Pure data;
// window thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/key_editing.h"
#include "model/key_table.h"
#include "model/macros.h"
#include "model/profile_file.h"

namespace kelvoran::model {

// The delay a recorded event gets when the record-delay option is off, and
// the delay of the extra press before a key that sends no release.
inline constexpr uint32_t kFixedRecordDelayMs = 50;
inline constexpr uint32_t kRecordPrefixDelayMs = 2;
// The key selection list an action's key is chosen from: indexes 0..105.
inline constexpr uint16_t kKeyListEntries = 106;

// ---- Typed values ----

// The cycle count field: the leading decimal number, 0 or less (or no
// number) becomes 1, 256 or more 255.
int CorrectCycleText(std::string_view text);

enum class DelayMessage : uint8_t { kNone, kTooLong, kNegative };
struct TypedDelay {
  uint32_t delay_ms = 0;
  DelayMessage message = DelayMessage::kNone;
};
// A delay cell's text: above 40,000 becomes 40,000 (with a message), a
// negative number 0 (with a message); then rounded down to a multiple of 10.
// Text without a number is 0.
TypedDelay ParseTypedDelay(std::string_view text);

// The record-delay option as stored: "1" is on, anything else off; `normal`
// is false when the stored text must be written back as "0".
struct RecordDelayOption {
  bool on = false;
  bool normal = true;
};
RecordDelayOption ParseRecordDelayOption(std::string_view stored);

enum class MoveTarget : uint8_t { kTop, kUp, kDown, kBottom };

// The action list's columns; only the first three can be edited in place.
enum class ActionColumn : uint8_t { kKey = 0, kState = 1, kDelay = 2 };

// What the recorder does with one key event.
enum class RecordVerdict : uint8_t {
  kPass,     // the event goes on to its window (unknown and media keys)
  kSwallow,  // a repeat, or not recording: swallowed, nothing recorded
  kRecorded  // swallowed and recorded (or dropped at the row limit)
};

// ---- Typing text ----

struct TypedText {
  std::vector<MacroAction> actions;  // empty when some character cannot be typed
  std::u16string untypeable;         // each such character once, in order
};
// The presses and releases that type `text` on a US layout, Shift held around
// the characters that need it; every action waits `delay_ms` (bounded to
// the typed-delay limit and its 10 ms steps).
TypedText TypeTextActions(std::u16string_view text, uint32_t delay_ms);

// ---- The storage meter ----

struct MacroMeter {
  size_t used_bytes = 0;  // the encoded area's size (without names when only that fits)
  size_t capacity = 0;    // 0 while the keyboard's capacity is unknown
  size_t count = 0;
  bool names_dropped = false;  // fits only without names
  bool fits = true;            // false: the keyboard cannot take these macros
};
// Sizes come from EncodeMacroArea itself, never from a second estimate.
MacroMeter MeasureMacros(const MacroList& macros, size_t capacity);
// The share of the keyboard's macro area used, in percent rounded up (so a
// few bytes never show as empty); over 100 when the macros do not fit,
// nullopt while the capacity is unknown.
std::optional<int> MeterPercent(const MacroMeter& meter);

// ---- The page ----

class MacroPageState {
 public:
  // At each opening: copies of the macros with their new flags cleared; no
  // macro is current. The default-name counter lives on.
  void Load(const MacroList& macros);
  // At closing: everything but the counter is dropped.
  void Close();

  // The macros with the shown rows and cycle count saved into the current.
  MacroList Saved() const;
  const MacroList& Macros() const { return macros_; }
  std::optional<size_t> Current() const { return current_; }
  const std::vector<MacroAction>& Rows() const { return rows_; }
  std::optional<size_t> SelectedRow() const { return selected_row_; }
  int CycleCount() const { return cycles_; }
  int Counter() const { return counter_; }

  // ---- The macro list ----
  // Saves the current macro and shows macro `index`.
  void Select(size_t index);
  // False (nothing added) when the list is full.
  bool Add(std::u16string_view default_prefix);
  struct Renamed {
    std::u16string name;   // the name the current macro took
    bool created = false;  // the list was empty: a new macro holds it
    bool cut = false;      // the text was longer than a record holds
  };
  // On every change of the name field's text.
  Renamed Rename(std::u16string_view text, std::u16string_view default_prefix);
  // The current macro's id, when deleting it needs the in-use check (it is
  // not new); nothing otherwise.
  std::optional<uint16_t> IdToCheckBeforeDelete() const;
  // Removes the current macro and shows its predecessor (or the first).
  bool DeleteCurrent();
  // The cycle count field changed: returns the corrected number to show.
  int SetCycleText(std::string_view text);

  // ---- The action rows ----
  void SelectRow(std::optional<size_t> row);
  bool DeleteSelectedRow();
  void ClearRows();
  // The selected row's new position; nothing when no row is selected.
  std::optional<size_t> MoveSelectedRow(MoveTarget target);
  bool SetRowKey(size_t row, uint16_t list_index);
  bool SetRowState(size_t row, uint16_t state);
  // The row's delay from typed text; the message says what to tell the user.
  TypedDelay SetRowDelay(size_t row, std::string_view text);
  // Rows inserted after the selected row (or at the end), up to the row
  // limit; the last inserted row is selected. Returns how many went in.
  size_t InsertRows(const std::vector<MacroAction>& actions);

  // ---- Recording ----
  bool Recording() const { return recording_; }
  bool RecordDelay() const { return record_delay_; }
  void SetRecordDelay(bool on) { record_delay_ = on; }
  // Only with a current macro.
  bool StartRecording(uint64_t now_ms);
  void StopRecording();
  // One key event with the time it happened in milliseconds.
  RecordVerdict RecordKeyEvent(KeyCode code, KeyPhase phase, uint64_t now_ms);

  // ---- Apply ----
  // Saves the current macro, puts the list into `data`, repairs the keys
  // that play macros and clears the new flags. Returns the global record
  // indexes of the keys that changed. Recording stops.
  std::vector<size_t> StoreInto(StoreData& data);
  // After the store took the list: recording stops, the current macro is
  // saved and no macro is new any more.
  void MarkStored();

 private:
  void SaveCurrent();
  void Show(std::optional<size_t> index);
  void Record(KeyCode code, uint16_t state, uint32_t delay_ms);
  // False when the event is a repeat of a held key or the release of one
  // not pressed while recording.
  bool TakeHeldChange(KeyCode code, KeyPhase phase);
  Macro NewMacro(std::u16string_view name) const;

  MacroList macros_;
  std::optional<size_t> current_;
  std::vector<MacroAction> rows_;
  std::optional<size_t> selected_row_;
  int cycles_ = 1;
  int counter_ = 0;
  bool recording_ = false;
  bool record_delay_ = false;
  uint64_t last_event_ms_ = 0;
  std::set<KeyCode> held_;
};

}  // namespace kelvoran::model
