// SPDX-License-Identifier: GPL-3.0-or-later
// Macros: the fixed-size record kept in memory and in profile files, the list
// shared by all profiles, and the keyboard's macro area with its encoding,
// decoding and the capacity rule. Pure data and functions; no locking.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/key_table.h"

namespace kelvoran::model {

inline constexpr size_t kMacroSize = 32512;
inline constexpr size_t kMacroActionSize = 8;
inline constexpr size_t kMaxMacroActions = 4000;
inline constexpr size_t kMaxMacroNameUnits = 249;
inline constexpr size_t kMaxMacros = 100;
// The longest delay an action word holds: 12 bits of 10 ms units.
inline constexpr uint32_t kMaxDeviceDelayMs = 40950;

struct MacroAction {
  static constexpr uint16_t kPress = 0;
  static constexpr uint16_t kRelease = 1;

  uint32_t delay_ms = 0;  // wait after this event
  KeyCode key = kNoKey;
  uint16_t state = kPress;
  bool operator==(const MacroAction&) const = default;
};

// One macro as the 32,512 bytes that files hold, little-endian:
//   0 name (UTF-16, NUL-terminated, 500 bytes)  500 cycle count  501 reserved
//   502 new flag  504 play mode  506 id  508 action count  510 reserved
//   512 4,000 actions of 8 bytes (delay u32, key u16, state u16)
// The bytes are kept as they are, so a record read from a file is written back
// unchanged; the accessors bound every count they return.
class Macro {
 public:
  // A new macro: all zero but a cycle count of 1.
  Macro();

  // Nothing unless `bytes` is exactly kMacroSize long.
  static std::optional<Macro> FromBytes(std::span<const uint8_t> bytes);
  std::span<const uint8_t, kMacroSize> Bytes() const { return *bytes_; }

  // Up to the first NUL, at most kMaxMacroNameUnits units.
  std::u16string Name() const;
  // Cut to kMaxMacroNameUnits units (never splitting a surrogate pair); the
  // rest of the field is zeroed.
  void SetName(std::u16string_view name);

  uint8_t CycleCount() const;
  void SetCycleCount(uint8_t count);
  uint16_t NewFlag() const;
  void SetNewFlag(uint16_t flag);
  uint16_t PlayMode() const;
  void SetPlayMode(uint16_t mode);
  uint16_t Id() const;
  void SetId(uint16_t id);

  // The stored count, taken as kMaxMacroActions when larger.
  uint16_t ActionCount() const;
  // Slot `index`; an empty action for an index at or beyond kMaxMacroActions.
  MacroAction Action(size_t index) const;
  std::vector<MacroAction> Actions() const;
  // Stores the actions and their count. Refuses (returns false, changes
  // nothing) more than kMaxMacroActions. Slots beyond are zeroed.
  bool SetActions(std::span<const MacroAction> actions);

  // Copies share the bytes until one of them changes (copy on write), so a
  // copy of the store, as each edit and save makes, copies no macro bytes.
  // Moves copy too: a macro never loses its bytes.
  Macro(const Macro&) = default;
  Macro& operator=(const Macro&) = default;
  ~Macro() = default;

  bool operator==(const Macro& other) const;

 private:
  using Record = std::array<uint8_t, kMacroSize>;
  // The bytes, unshared first when another copy holds them.
  Record& Writable();

  // Never null; changed only while this macro is its only holder.
  std::shared_ptr<Record> bytes_;
};

// At most kMaxMacros macros; a macro's position is its index on the keyboard.
using MacroList = std::vector<Macro>;

// ---- The keyboard's macro area ----

inline constexpr uint16_t kMacroAreaMagic = 0x55AA;
inline constexpr size_t kMacroAreaHeaderSize = 16;
// Sizes and offsets in the area are 16-bit.
inline constexpr size_t kMaxMacroAreaSize = 0xFFFF;

using MacroArea = std::vector<uint8_t>;

struct MacroAreaSizeChoice {
  size_t with_names = 0;
  size_t without_names = 0;
};
// 16 + 2n + the sum of (4 + 4 × actions + 2 × name length) over the macros;
// without names the name terms are left out.
MacroAreaSizeChoice MacroAreaSizes(const MacroList& macros);

enum class MacroAreaPlan {
  kTooLong,       // does not fit even without names: send nothing at all
  kWithNames,     // fits with names
  kWithoutNames,  // fits only without names: send, then warn the user
};
// `capacity` is the keyboard's macro capacity in bytes (0 until known). A list
// of more than kMaxMacros macros is too long whatever its size.
MacroAreaPlan PlanMacroArea(const MacroList& macros, size_t capacity);

// Nothing when the list holds more than kMaxMacros macros or the area would
// exceed kMaxMacroAreaSize. Delays above kMaxDeviceDelayMs are sent as that.
std::optional<MacroArea> EncodeMacroArea(const MacroList& macros, bool with_names);

struct MacroAreaHeader {
  uint16_t total_size = 0;
  uint16_t count = 0;
  uint16_t names_flag = 0;
};
// The header of an area, or nothing when `bytes` is shorter than the header
// or does not start with the magic (the keyboard then holds no macros).
std::optional<MacroAreaHeader> ParseMacroAreaHeader(std::span<const uint8_t> bytes);

enum class MacroAreaError {
  kNone,
  kNoMagic,         // no macro area at all: the keyboard holds no macros
  kTruncated,       // fewer bytes than the header or its total size
  kBadTotalSize,    // total size smaller than the header
  kTooManyMacros,   // count above kMaxMacros
  kBadOffset,       // an entry outside the area or over the header/table
  kTooManyActions,  // an entry with more than kMaxMacroActions actions
  kActionsOutside,  // an entry's actions run past the total size
  kNameOutside,     // an entry's name runs past the total size
};

struct DecodedMacroArea {
  MacroAreaError error = MacroAreaError::kNone;
  size_t entry = 0;  // the entry at fault, for the errors about one entry
  MacroList macros;  // empty unless error is kNone

  bool ok() const { return error == MacroAreaError::kNone; }
};

// Decodes an area read from the keyboard, bounding everything by its total
// size and by `area`. A malformed area is rejected as a whole (no macros and
// an error), so a caller never mistakes a damaged area for a short list and
// writes the shortened list back. Names longer than a record holds are cut.
// Ids become position + 1; entries without a name are named
// `default_name_prefix` (UTF-8) followed by position + 1.
DecodedMacroArea DecodeMacroArea(std::span<const uint8_t> area,
                                 std::string_view default_name_prefix);

// A short English description for logs and the command line.
std::string_view DescribeMacroAreaError(MacroAreaError error);

}  // namespace kelvoran::model
