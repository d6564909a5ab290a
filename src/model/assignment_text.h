// SPDX-License-Identifier: GPL-3.0-or-later
// Key assignments as a user types and reads them: which key a name means,
// and the action words "default", "disabled", "key:KEY", "mouse:BUTTON",
// "media:NAME|INDEX", "function:N" and "macro:NAME|ID[:CYCLES]". The key
// editor builds the same records from its pages; both go through
// ParseAssignmentAction's and StoreAssignment's rules (the key's own key is
// its default, G keys keep their id, a macro assignment carries the cycle
// count).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/macros.h"
#include "model/profile_file.h"

namespace kelvoran::model {

// A key by a name a user types: a name key with or without "IDS_KEYBOARD_",
// "G1".."G9" or the display name (any case), else a key code in decimal or
// 0x-hexadecimal ("0x1D"). Names win, so the digit keys are "1".."0" and
// code 2 is "0x02". Only codes that have a record (a table row or a G key)
// are taken.
std::optional<KeyCode> ResolveKeyName(std::string_view text, const TextLookup& lookup);

// The short name that ResolveKeyName takes back: the name key without its
// prefix ("LCTRL", "MEDIA_MUTE_8"), "G1".."G9", or "0x0064" for a row
// without a name.
std::string KeyToken(KeyCode code);

// Keys whose function can be changed: the key buttons of the keyboard
// picture and the nine G keys.
bool IsAssignableKey(KeyCode code);

// Keys a "key" assignment can send: keyboard usages, modifiers, mouse
// buttons and wheel steps. Media keys have their own assignment type; keys
// without a keyboard usage would send nothing.
bool IsSendableKey(KeyCode code);

enum class MouseAction : uint8_t { kLeft, kRight, kMiddle, kWheelUp, kWheelDown };
inline constexpr int kFunctionCount = 11;  // functions 0..10

enum class AssignmentError {
  kNone,
  kUnknownAction,  // none of the action words
  kUnknownKey,     // key:KEY names no key
  kNotSendable,    // key:KEY names a key an assignment cannot send
  kUnknownMouse,   // mouse:WORD
  kUnknownMedia,   // media:NAME|INDEX
  kBadFunction,    // function:N outside 0..10
  kUnknownMacro,   // macro:NAME|ID names no macro
  kBadCycles,      // cycles outside 1..255
};

struct AssignmentParse {
  AssignmentError error = AssignmentError::kNone;
  std::string detail;  // the word at fault
  KeyAssignment record;
  // Set for "macro:...:CYCLES": the macro plays that many times from now on
  // (the keyboard takes the count from the macro, not from the key).
  std::optional<uint8_t> macro_cycles;
  std::optional<size_t> macro_index;  // the macro a macro assignment plays

  bool ok() const { return error == AssignmentError::kNone; }
};

// The record that `action` gives the key at record index `record`.
AssignmentParse ParseAssignmentAction(std::string_view action, uint16_t record,
                                      const MacroList& macros, const TextLookup& lookup);

// What a user chose for a key, as the key editor's pages hold it: a key code
// (kKey), a media index (kMedia), a function number (kFunction), a macro id
// (kPlayMacro), or kDefault / kDisabled without a value.
struct AssignmentChoice {
  AssignmentType type = AssignmentType::kDefault;
  uint32_t value = 0;
  // kPlayMacro only: the macro plays that many times from now on.
  std::optional<uint8_t> cycles;
};

// The record `choice` gives the key at record index `record`, by the rules
// ParseAssignmentAction applies to the words: no key or the key's own key is
// its default, G keys keep their id unless they play a macro (the parameter
// then copies the cycle count), and a macro choice with no macros at all is
// the default. A value a type cannot hold is an error.
AssignmentParse ChooseAssignment(const AssignmentChoice& choice, uint16_t record,
                                 const MacroList& macros);

// The action words of a record, as ParseAssignmentAction takes them back:
// "key:LCTRL", "mouse:wheel-up", "media:7", "function:3", "macro:3" (the id),
// "disabled", "default". Types the tool cannot make read
// "launch-program", "stop-macro" and "text-block"; unknown ones "type-N".
std::string FormatAssignmentAction(const KeyAssignment& record);

// What a record does, in the words `kelvoranctl keys` prints after the
// action: the key it sends, "macro NAME, plays N times", the media key or the
// function; empty for a default or disabled key.
std::string DescribeAssignment(const KeyAssignment& record, const MacroList& macros,
                               const TextLookup& lookup);

// Stores a parsed assignment for `profile`'s record `record`: the record,
// the macro's new cycle count when one was given, and the key's text (kept
// only for launch-program and text-block records) is released.
void StoreAssignment(StoreData& data, int profile, uint16_t record, const AssignmentParse& parsed);

}  // namespace kelvoran::model
