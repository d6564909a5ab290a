// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/assignment_text.h"

#include <array>
#include <charconv>

#include "model/device_key_code.h"
#include "model/key_buttons.h"
#include "model/keyboard_operations.h"
#include "model/macro_editing.h"
#include "text/ini_file.h"
#include "text/number_text.h"

namespace kelvoran::model {
namespace {

// The prefix that KeyToken removes from a name key, giving a token that ResolveKeyName takes back.
constexpr std::string_view kNamePrefix = "IDS_KEYBOARD_";

struct MouseWord {
  std::string_view word;
  KeyCode code;
};
// Parsing and formatting share this one table, so "mouse:WORD" reads back as the same key code.
constexpr std::array<MouseWord, 5> kMouseWords = {{
    {"left", kKeyMouseLeft},
    {"right", kKeyMouseRight},
    {"middle", kKeyMouseMiddle},
    {"wheel-up", kKeyWheelUp},
    {"wheel-down", kKeyWheelDown},
}};

// The 0x prefix is taken only when digits follow, so a bare "0x" fails the decimal parse.
// from_chars must use the whole text: "0x1D" gives 29, while "1D", "" and values past uint32_t
// give nullopt.
std::optional<uint32_t> ParseCode(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && (text.starts_with("0x") || text.starts_with("0X"))) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value, base);
  if (text.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

// A number 0..max written in decimal, nothing else.
std::optional<uint32_t> ParseSmall(std::string_view text, uint32_t max) {
  std::optional<int64_t> value = text::ParseDecimal(text);
  // A leading minus is rejected separately, so "-0" fails too.
  if (!value || text.starts_with("-") || *value < 0 || *value > static_cast<int64_t>(max))
    return std::nullopt;
  return static_cast<uint32_t>(*value);
}

// G keys always count; other codes need a row inside the key table that is not empty.
bool HasRecord(KeyCode code) {
  if (IsGKey(code))
    return true;
  std::optional<uint16_t> row = KeyCodeToRow(code);
  return row && *row < kKeyTableRows && !KeyTable()[*row].IsEmpty();
}

// Always four uppercase digits of the low 16 bits; 100 gives "0x0064".
std::string Hex4(uint32_t value) {
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::string out = "0x";
  for (int shift = 12; shift >= 0; shift -= 4)
    out += kDigits[(value >> shift) & 0xF];
  return out;
}

// The record stays default-constructed; callers read only error and detail.
AssignmentParse Failed(AssignmentError error, std::string_view detail) {
  AssignmentParse out;
  out.error = error;
  out.detail = std::string(detail);
  return out;
}

// A plain index wins, then a name key, then a translated name; lookups that are empty or
// kMissingText are skipped, so a missing translation never matches.
std::optional<uint8_t> FindMedia(std::string_view text, const TextLookup& lookup) {
  if (std::optional<uint32_t> index = ParseSmall(text, kMediaKeyCount - 1))
    return static_cast<uint8_t>(*index);
  const auto& media = MediaKeyList();
  for (uint8_t i = 0; i < kMediaKeyCount; ++i) {
    if (text::EqualsIgnoreCase(text, media[i].name_key))
      return i;
  }
  if (!lookup)
    return std::nullopt;
  for (uint8_t i = 0; i < kMediaKeyCount; ++i) {
    std::string name = lookup(media[i].name_key);
    if (!name.empty() && name != kMissingText && text::EqualsIgnoreCase(text, name))
      return i;
  }
  return std::nullopt;
}

AssignmentParse ParseMacroAssignment(std::string_view text, uint16_t record,
                                     const MacroList& macros) {
  // The whole text is tried as a macro first; only on failure is it split at the last colon, so
  // "a:b:3" means macro "a:b" played 3 times.
  std::optional<size_t> index = FindMacro(macros, text);
  std::optional<uint8_t> cycles;
  if (!index) {
    // "NAME:CYCLES"; a name may hold colons itself, so the whole text was
    // tried first.
    size_t colon = text.rfind(':');
    if (colon == std::string_view::npos)
      return Failed(AssignmentError::kUnknownMacro, text);
    std::string_view count = text.substr(colon + 1);
    std::optional<uint32_t> parsed = ParseSmall(count, kMaxCycleCount);
    // Cycles are checked before the name, so "x:0" reports kBadCycles even when no macro is named
    // x.
    if (!parsed || *parsed < static_cast<uint32_t>(kMinCycleCount))
      return Failed(AssignmentError::kBadCycles, count);
    cycles = static_cast<uint8_t>(*parsed);
    index = FindMacro(macros, text.substr(0, colon));
    if (!index)
      return Failed(AssignmentError::kUnknownMacro, text.substr(0, colon));
  }
  // The macro is passed by its Id, and ChooseAssignment finds it again by that id and sets
  // macro_index.
  return ChooseAssignment({AssignmentType::kPlayMacro, macros[*index].Id(), cycles}, record,
                          macros);
}

}  // namespace

std::optional<KeyCode> ResolveKeyName(std::string_view text, const TextLookup& lookup) {
  if (std::optional<KeyCode> named = FindKeyByName(text, lookup))
    return named;
  std::optional<uint32_t> code = ParseCode(text);
  // Codes above 0xFFFF are rejected before the cast, and a code must have a record to be taken.
  if (!code || *code > 0xFFFF || !HasRecord(static_cast<KeyCode>(*code)))
    return std::nullopt;
  return static_cast<KeyCode>(*code);
}

std::string KeyToken(KeyCode code) {
  if (IsGKey(code))
    return GKeyName(code - kKeyFirstGKey + 1);
  std::optional<uint16_t> row = KeyCodeToRow(code);
  if (row && *row < kKeyTableRows) {
    std::string_view name = KeyTable()[*row].name_key;
    if (name.starts_with(kNamePrefix))
      name.remove_prefix(kNamePrefix.size());
    // Two rows share a name (Right Shift); only the first is found by it.
    if (!name.empty() && FindKeyByName(name, {}) == code)
      return std::string(name);
  }
  return Hex4(code);
}

// A linear search over the picture's ordinary key buttons; only G keys pass without one.
bool IsAssignableKey(KeyCode code) {
  if (IsGKey(code))
    return true;
  for (const KeyButton& button : OrdinaryKeyButtons()) {
    if (button.key_code == code)
      return true;
  }
  return false;
}

bool IsSendableKey(KeyCode code) {
  const uint8_t kind = KeyCodeToDeviceCode(code).kind;
  return kind == 1 || kind == 2;  // mouse, keyboard
}

AssignmentParse ParseAssignmentAction(std::string_view action, uint16_t record,
                                      const MacroList& macros, const TextLookup& lookup) {
  const KeyAssignment base = DefaultAssignment(record);
  // The text is split at the first colon, so "macro:a:b:3" has word "macro" and rest "a:b:3".
  const size_t colon = action.find(':');
  const std::string_view word = action.substr(0, colon);
  const std::string_view rest =
      colon == std::string_view::npos ? std::string_view() : action.substr(colon + 1);
  const bool has_rest = colon != std::string_view::npos;

  AssignmentParse out;
  out.record = base;
  // "default" returns DefaultAssignment(record) unchanged; any other word without a colon is an
  // unknown action, reported with the whole text.
  if (!has_rest && text::EqualsIgnoreCase(word, "default"))
    return out;
  if (!has_rest && text::EqualsIgnoreCase(word, "disabled")) {
    out.record.type = AssignmentType::kDisabled;
    return out;
  }
  if (!has_rest)
    return Failed(AssignmentError::kUnknownAction, action);

  if (text::EqualsIgnoreCase(word, "key")) {
    std::optional<KeyCode> key = ResolveKeyName(rest, lookup);
    if (!key)
      return Failed(AssignmentError::kUnknownKey, rest);
    if (!IsSendableKey(*key))
      return Failed(AssignmentError::kNotSendable, rest);
    // ChooseAssignment checks sendability again and turns the key's own key into the default.
    return ChooseAssignment({AssignmentType::kKey, *key, std::nullopt}, record, macros);
  }
  if (text::EqualsIgnoreCase(word, "mouse")) {
    for (const MouseWord& mouse : kMouseWords) {
      if (text::EqualsIgnoreCase(rest, mouse.word))
        return ChooseAssignment({AssignmentType::kKey, mouse.code, std::nullopt}, record, macros);
    }
    return Failed(AssignmentError::kUnknownMouse, rest);
  }
  if (text::EqualsIgnoreCase(word, "media")) {
    std::optional<uint8_t> index = FindMedia(rest, lookup);
    if (!index)
      return Failed(AssignmentError::kUnknownMedia, rest);
    return ChooseAssignment({AssignmentType::kMedia, *index, std::nullopt}, record, macros);
  }
  if (text::EqualsIgnoreCase(word, "function")) {
    // Only decimal 0..kFunctionCount - 1 is accepted; names are not.
    std::optional<uint32_t> number = ParseSmall(rest, kFunctionCount - 1);
    if (!number)
      return Failed(AssignmentError::kBadFunction, rest);
    return ChooseAssignment({AssignmentType::kFunction, *number, std::nullopt}, record, macros);
  }
  if (text::EqualsIgnoreCase(word, "macro"))
    return ParseMacroAssignment(rest, record, macros);
  return Failed(AssignmentError::kUnknownAction, action);
}

AssignmentParse ChooseAssignment(const AssignmentChoice& choice, uint16_t record,
                                 const MacroList& macros) {
  AssignmentParse out;
  // Every successful branch starts from the record's default, so fields that a choice does not set
  // keep their factory values.
  out.record = DefaultAssignment(record);
  switch (choice.type) {
    case AssignmentType::kDefault:
      return out;
    case AssignmentType::kDisabled:
      out.record.type = AssignmentType::kDisabled;
      return out;
    case AssignmentType::kKey: {
      // Rejected before narrowing, so a large value cannot wrap onto a real key code.
      if (choice.value > 0xFFFF)
        return Failed(AssignmentError::kUnknownKey, std::to_string(choice.value));
      const auto key = static_cast<KeyCode>(choice.value);
      // No key, or a key that sends itself, keeps its factory code.
      if (key == kNoKey || KeyCodeToRow(key) == record)
        return out;
      if (!IsSendableKey(key))
        return Failed(AssignmentError::kNotSendable, KeyToken(key));
      out.record.type = AssignmentType::kKey;
      out.record.value = key;
      return out;
    }
    case AssignmentType::kMedia:
      if (choice.value >= kMediaKeyCount)
        return Failed(AssignmentError::kUnknownMedia, std::to_string(choice.value));
      out.record.type = AssignmentType::kMedia;
      out.record.value = choice.value;
      return out;
    case AssignmentType::kFunction:
      if (choice.value >= static_cast<uint32_t>(kFunctionCount))
        return Failed(AssignmentError::kBadFunction, std::to_string(choice.value));
      out.record.type = AssignmentType::kFunction;
      out.record.value = choice.value;
      return out;
    case AssignmentType::kPlayMacro: {
      // With no macro to play the key keeps its factory code.
      if (macros.empty())
        return out;
      size_t index = 0;
      // A linear search by id; the position found becomes macro_index, which StoreAssignment uses
      // to update the cycle count.
      while (index < macros.size() && macros[index].Id() != choice.value)
        ++index;
      if (index == macros.size())
        return Failed(AssignmentError::kUnknownMacro, std::to_string(choice.value));
      // Only an explicit count is range-checked here; without one, the macro's own CycleCount is
      // copied.
      if (choice.cycles && *choice.cycles < kMinCycleCount)
        return Failed(AssignmentError::kBadCycles, std::to_string(*choice.cycles));
      out.record.type = AssignmentType::kPlayMacro;
      out.record.value = choice.value;
      // A G key's parameter holds the cycle count here, not its id.
      out.record.parameter = choice.cycles ? *choice.cycles : macros[index].CycleCount();
      out.macro_cycles = choice.cycles;
      out.macro_index = index;
      return out;
    }
    default:
      // Launch-program, stop-macro, text-block and any unlisted type cannot be chosen and fail
      // here.
      return Failed(AssignmentError::kUnknownAction,
                    "type-" + std::to_string(static_cast<unsigned>(choice.type)));
  }
}

std::string FormatAssignmentAction(const KeyAssignment& record) {
  switch (record.type) {
    case AssignmentType::kDefault:
      return "default";
    case AssignmentType::kDisabled:
      return "disabled";
    case AssignmentType::kKey:
      // Mouse codes are checked before the key token, so they format as "mouse:WORD" and not as
      // "key:...".
      for (const MouseWord& mouse : kMouseWords) {
        if (record.value == mouse.code)
          return "mouse:" + std::string(mouse.word);
      }
      return "key:" + KeyToken(static_cast<KeyCode>(record.value));
    case AssignmentType::kLaunchProgram:
      return "launch-program";
    case AssignmentType::kPlayMacro:
      // The parameter only copies the cycle count (a G key read back from the
      // keyboard holds its G-key id there); the keyboard plays the macro's own.
      return "macro:" + std::to_string(record.value);
    case AssignmentType::kStopMacro:
      return "stop-macro";
    case AssignmentType::kTextBlock:
      return "text-block";
    case AssignmentType::kMedia:
      return "media:" + std::to_string(record.value);
    case AssignmentType::kFunction:
      return "function:" + std::to_string(record.value);
  }
  // Reached only for type values outside the listed enumerators.
  return "type-" + std::to_string(static_cast<unsigned>(record.type));
}

void StoreAssignment(StoreData& data, int profile, uint16_t record, const AssignmentParse& parsed) {
  // A failed parse or an out-of-range profile or record changes nothing and reports nothing.
  if (!parsed.ok() || profile < 0 || profile >= kStoreProfileCount ||
      record >= kRecordsPerProfile) {
    return;
  }
  data.profiles[static_cast<size_t>(profile)][record] = parsed.record;
  // The text tied to this record is released at its global index.
  data.strings[GlobalRecordIndex(profile, record)].reset();
  // The cycle count is written only when both the count and an index inside data.macros are
  // present.
  if (parsed.macro_cycles && parsed.macro_index && *parsed.macro_index < data.macros.size())
    data.macros[*parsed.macro_index].SetCycleCount(*parsed.macro_cycles);
}

std::string DescribeAssignment(const KeyAssignment& record, const MacroList& macros,
                               const TextLookup& lookup) {
  // Labels are rebuilt on each call, and the target name comes from AssignmentTargetName.
  const std::vector<MacroLabel> labels = MacroLabels(macros);
  const std::string target = AssignmentTargetName(record, labels, lookup);
  if (record.type != AssignmentType::kPlayMacro) {
    return target;
  }
  for (const MacroLabel& macro : labels) {
    // The macro is matched by id; "time" is singular only for a count of 1, and a missing id gives
    // "no such macro".
    if (macro.id == record.value) {
      return "macro " + target + ", plays " + std::to_string(macro.cycles) +
             (macro.cycles == 1 ? " time" : " times");
    }
  }
  return "no such macro";
}

}  // namespace kelvoran::model
