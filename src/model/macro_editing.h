// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of editing macros, shared by the key editor's macro page and the
// command-line tool: ids, names, limits, the typed action list, and what
// happens to the keys that play a macro when it goes. Pure functions over the
// store's data; the caller holds the store lock and enables Apply.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/key_table.h"
#include "model/macros.h"
#include "model/profile_file.h"

namespace kelvoran::model {

// A delay typed by hand: 0..40,000 ms in steps of 10.
inline constexpr uint32_t kMaxTypedDelayMs = 40000;
inline constexpr uint32_t kDelayStepMs = 10;
inline constexpr int kMinCycleCount = 1;
inline constexpr int kMaxCycleCount = 255;

// The smallest id 1..100 that no macro of the list uses; nothing when all
// are taken.
std::optional<uint16_t> FreeMacroId(const MacroList& macros);

// The key editor's rule: a name is taken when some macro's name begins with
// it, letters compared without case (ASCII letters only). `except` is left
// out of the search (the macro being renamed).
bool MacroNameTaken(const MacroList& macros, std::u16string_view name,
                    std::optional<size_t> except = std::nullopt);

// The next default name: `prefix` and `counter` + 1, counting on while the
// name is taken. A counter of an empty list starts again at 0. Updates
// `counter`.
std::u16string NextDefaultMacroName(const MacroList& macros, std::u16string_view prefix,
                                    int& counter);

enum class MacroNameError {
  kNone,
  kEmpty,             // empty, or begins with a blank
  kTooLong,           // more than kMaxMacroNameUnits UTF-16 units
  kDuplicate,         // another macro has the same name, letters compared without case
  kControlCharacter,  // holds a control character (a line break, say)
};
// Checks a name that a user gives a macro by hand (the command line names
// macros by their names, so two must never be equal). `except` is the macro
// being renamed.
MacroNameError CheckMacroName(const MacroList& macros, std::u16string_view name,
                              std::optional<size_t> except = std::nullopt);

// The macro a user names: exactly by name first, then, for a decimal
// number, by id. Nothing when neither matches.
std::optional<size_t> FindMacro(const MacroList& macros, std::string_view name_or_id);

// ---- Actions typed as text ----

enum class MacroActionError {
  kNone,
  kEmptyAction,     // an empty item between commas, or no actions at all
  kUnknownKey,      // the key name means no key
  kNotPlayable,     // a key a macro cannot play (G keys, media keys, keys without a usage)
  kBadState,        // neither "down" nor "up"
  kBadDelay,        // not a whole number
  kDelayTooLong,    // above the parse's max_delay_ms
  kDelayNegative,   // below 0
  kTooManyActions,  // more than kMaxMacroActions
};

struct MacroActionsParse {
  MacroActionError error = MacroActionError::kNone;
  size_t item = 0;                           // 0-based item at fault
  std::string detail;                        // the text at fault
  uint32_t max_delay_ms = kMaxTypedDelayMs;  // the bound kDelayTooLong speaks of
  std::vector<MacroAction> actions;

  bool ok() const { return error == MacroActionError::kNone; }
};

// A comma-separated list of "KEY down|up [DELAY_MS]". KEY is anything
// ResolveKeyName takes (it may contain blanks); the delay defaults to 0, is
// at most `max_delay_ms` and is rounded down to a multiple of 10, as the key
// editor stores typed delays. Words read back from a file pass
// kMaxDeviceDelayMs: the keyboard may hold longer delays than can be typed.
MacroActionsParse ParseMacroActions(std::string_view text, const TextLookup& lookup,
                                    uint32_t max_delay_ms = kMaxTypedDelayMs);

// One action in the same form: "LCTRL down 100"; the delay is left out when
// 0.
std::string FormatMacroAction(const MacroAction& action);

// Keys a macro action can carry: everything with a device code of its own
// (keyboard usages, modifiers, mouse buttons, wheel steps, system controls),
// without media keys, which the recorder never takes.
bool IsMacroKey(KeyCode code);

// ---- The list in the store ----

enum class AddMacroError { kNone, kListFull, kNoFreeId, kTooManyActions };
struct AddedMacro {
  AddMacroError error = AddMacroError::kNone;
  size_t index = 0;  // position in the list
  uint16_t id = 0;
};
// Appends a macro with the smallest free id. Its name is taken as given
// (check it first with CheckMacroName); the cycle count is clamped to 1..255.
AddedMacro AddMacro(MacroList& macros, std::u16string_view name,
                    std::span<const MacroAction> actions, int cycle_count);

// Global record indexes (profile × 512 + record) of every key that plays
// macro `id`, in every profile of the store.
std::vector<size_t> KeysPlayingMacro(const StoreData& data, uint16_t id);

// After the list changed: a key that plays an id no macro has, or a macro
// still marked new, goes back to its default function; a key that plays id
// 0 gets the first macro's id when there is one. Returns the global record
// indexes that changed.
std::vector<size_t> RepairMacroAssignments(StoreData& data);

struct DeletedMacro {
  bool deleted = false;
  // The keys that played it and now have their default function again.
  std::vector<size_t> keys_reset;
};
// Removes macro `index` and repairs the keys. When keys played it, the
// caller must write all three profiles (the all-profiles request).
DeletedMacro DeleteMacro(StoreData& data, size_t index);

}  // namespace kelvoran::model
