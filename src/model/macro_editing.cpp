// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/macro_editing.h"

#include <algorithm>

#include "model/assignment_text.h"
#include "model/device_key_code.h"
#include "text/ini_file.h"
#include "text/number_text.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

// Only ASCII A to Z are folded, so accented or other non-ASCII letters must match exactly.
char16_t LowerAscii(char16_t unit) {
  return unit >= u'A' && unit <= u'Z' ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool EqualIgnoringCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(),
                    [](char16_t x, char16_t y) { return LowerAscii(x) == LowerAscii(y); });
}

bool StartsIgnoringCase(std::u16string_view text, std::u16string_view prefix) {
  return text.size() >= prefix.size() && EqualIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// std::to_string yields only ASCII digits and '-', so widening each char to one UTF-16 unit
// converts them exactly.
std::u16string DecimalUtf16(int number) {
  std::string digits = std::to_string(number);
  return std::u16string(digits.begin(), digits.end());
}

// Only space and tab are blanks; a line break or other whitespace stays inside a word.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// The words are views into `text`, which must outlive them; ParseItem relies on this to measure
// the key name's span by pointer difference.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsBlank(text[i]))
      ++i;
    size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
      ++i;
    if (i > start)
      words.push_back(text.substr(start, i - start));
  }
  return words;
}

std::optional<uint16_t> StateWord(std::string_view word) {
  if (text::EqualsIgnoreCase(word, "down"))
    return MacroAction::kPress;
  if (text::EqualsIgnoreCase(word, "up"))
    return MacroAction::kRelease;
  return std::nullopt;
}

// ParseItem passes item 0 here and ParseItems overwrites it with the item's position.
MacroActionsParse Failed(MacroActionError error, size_t item, std::string_view detail) {
  MacroActionsParse out;
  out.error = error;
  out.item = item;
  out.detail = std::string(detail);
  return out;
}

// One "KEY down|up [DELAY]" item; the error's item number is set by the caller.
MacroActionsParse ParseItem(std::string_view item, const TextLookup& lookup, uint32_t max_delay_ms,
                            MacroAction& action) {
  // For "A down 100" the last word is no state but the one before it is, so the delay is 100 and
  // the words shrink to "A down" and then to "A".
  std::vector<std::string_view> words = Words(item);
  if (words.empty())
    return Failed(MacroActionError::kEmptyAction, 0, item);
  std::optional<uint16_t> state = StateWord(words.back());
  int64_t delay = 0;
  if (!state) {
    // The last word is a delay when the word before it is the state.
    const bool after_state = words.size() >= 2 && StateWord(words[words.size() - 2]);
    std::optional<int64_t> number = text::ParseDecimal(words.back());
    // A non-number after a state is a bad delay ("A down x" reports "x"); with no state before it
    // the state is what is missing ("A x").
    if (!number)
      return Failed(after_state ? MacroActionError::kBadDelay : MacroActionError::kBadState, 0,
                    words.back());
    delay = *number;
    words.pop_back();
    // A number with no state before it, as in "A 100", is a missing state, reported with the whole
    // item.
    if (!after_state)
      return Failed(MacroActionError::kBadState, 0, item);
    state = StateWord(words.back());
  }
  words.pop_back();
  if (words.empty())
    return Failed(MacroActionError::kUnknownKey, 0, item);
  // The key name is everything before the state, blanks and all.
  const size_t key_start = static_cast<size_t>(words.front().data() - item.data());
  const size_t key_end =
      static_cast<size_t>(words.back().data() - item.data()) + words.back().size();
  std::string_view key_name = item.substr(key_start, key_end - key_start);
  std::optional<KeyCode> key = ResolveKeyName(key_name, lookup);
  if (!key)
    return Failed(MacroActionError::kUnknownKey, 0, key_name);
  if (!IsMacroKey(*key))
    return Failed(MacroActionError::kNotPlayable, 0, key_name);
  // The key is checked before the delay, so an unknown key is reported even when the delay is also
  // out of range.
  if (delay < 0)
    return Failed(MacroActionError::kDelayNegative, 0, std::to_string(delay));
  if (delay > max_delay_ms)
    return Failed(MacroActionError::kDelayTooLong, 0, std::to_string(delay));
  action.key = *key;
  action.state = *state;
  // The delay is rounded down to the step: 105 gives 100 and 9 gives 0. The cast cannot overflow
  // because delay is already at most max_delay_ms.
  action.delay_ms = static_cast<uint32_t>(delay) / kDelayStepMs * kDelayStepMs;
  return {};
}

// The items of a list; the caller sets the bound the result speaks of.
MacroActionsParse ParseItems(std::string_view text, const TextLookup& lookup,
                             uint32_t max_delay_ms) {
  MacroActionsParse out;
  // Text of only blanks fails as one empty item 0.
  if (Trim(text).empty())
    return Failed(MacroActionError::kEmptyAction, 0, text);
  size_t item = 0;
  size_t start = 0;
  for (;;) {
    // Every comma splits, so a key name cannot contain one.
    const size_t comma = text.find(',', start);
    // A trailing comma, as in "A down,", leaves an empty last piece that ParseItem rejects as
    // kEmptyAction at that item.
    const std::string_view piece = Trim(text.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    // The count is checked before the item is parsed, so exactly kMaxMacroActions items pass and
    // the next one fails, whatever its text.
    if (out.actions.size() >= kMaxMacroActions)
      return Failed(MacroActionError::kTooManyActions, item, piece);
    MacroAction action;
    if (MacroActionsParse parsed = ParseItem(piece, lookup, max_delay_ms, action); !parsed.ok()) {
      parsed.item = item;
      return parsed;
    }
    out.actions.push_back(action);
    if (comma == std::string_view::npos)
      break;
    start = comma + 1;
    ++item;
  }
  return out;
}

// The remainder gives the record within its profile: index p × kRecordsPerProfile + r resets to
// record r's default.
KeyAssignment ResetRecord(size_t global_index) {
  return DefaultAssignment(static_cast<uint16_t>(global_index % kRecordsPerProfile));
}

}  // namespace

std::optional<uint16_t> FreeMacroId(const MacroList& macros) {
  // Ids are tried in ascending order: a list using 1, 2 and 4 gets 3.
  for (uint16_t id = 1; id <= kMaxMacros; ++id) {
    bool used = std::any_of(macros.begin(), macros.end(),
                            [id](const Macro& macro) { return macro.Id() == id; });
    if (!used)
      return id;
  }
  return std::nullopt;
}

bool MacroNameTaken(const MacroList& macros, std::u16string_view name,
                    std::optional<size_t> except) {
  for (size_t i = 0; i < macros.size(); ++i) {
    // A nullopt `except` differs from every index. A name is taken when it is a prefix, so an
    // existing "Macro10" blocks "Macro1".
    if (i != except && StartsIgnoringCase(macros[i].Name(), name))
      return true;
  }
  return false;
}

std::u16string NextDefaultMacroName(const MacroList& macros, std::u16string_view prefix,
                                    int& counter) {
  // The counter restarts only on an empty list; otherwise numbers keep rising across calls and
  // deletions.
  if (macros.empty())
    counter = 0;
  std::u16string name;
  // At most 100 macros can block 100 numbers, so this ends.
  do {
    ++counter;
    name = std::u16string(prefix) + DecimalUtf16(counter);
  } while (MacroNameTaken(macros, name));
  return name;
}

MacroNameError CheckMacroName(const MacroList& macros, std::u16string_view name,
                              std::optional<size_t> except) {
  // Only the first unit is tested for a blank, so trailing blanks pass.
  if (name.empty() || name.front() == u' ' || name.front() == u'\t')
    return MacroNameError::kEmpty;
  if (name.size() > kMaxMacroNameUnits)
    return MacroNameError::kTooLong;
  if (text::HoldsControlCharacter(name))
    return MacroNameError::kControlCharacter;
  // Unlike MacroNameTaken, this check needs equal length, so "Macro1" and "Macro10" may coexist.
  for (size_t i = 0; i < macros.size(); ++i) {
    if (i != except && EqualIgnoringCase(macros[i].Name(), name))
      return MacroNameError::kDuplicate;
  }
  return MacroNameError::kNone;
}

std::optional<size_t> FindMacro(const MacroList& macros, std::string_view name_or_id) {
  // The exact, case-sensitive name is tried first, so a macro named "5" wins over the macro with
  // id 5.
  const std::u16string name = text::Utf8ToUtf16(name_or_id);
  for (size_t i = 0; i < macros.size(); ++i) {
    if (macros[i].Name() == name)
      return i;
  }
  std::optional<int64_t> id = text::ParseDecimal(name_or_id);
  // A leading minus is refused, so "-3" never matches an id.
  if (!id || name_or_id.starts_with("-"))
    return std::nullopt;
  for (size_t i = 0; i < macros.size(); ++i) {
    if (macros[i].Id() == *id)
      return i;
  }
  return std::nullopt;
}

bool IsMacroKey(KeyCode code) {
  const uint8_t kind = KeyCodeToDeviceCode(code).kind;
  return kind == 1 || kind == 2 || kind == 4;  // mouse, keyboard, system control
}

MacroActionsParse ParseMacroActions(std::string_view text, const TextLookup& lookup,
                                    uint32_t max_delay_ms) {
  MacroActionsParse out = ParseItems(text, lookup, max_delay_ms);
  // The bound is set on both success and failure so that a kDelayTooLong message can quote it.
  out.max_delay_ms = max_delay_ms;
  return out;
}

std::string FormatMacroAction(const MacroAction& action) {
  std::string out = KeyToken(action.key);
  // Any state other than kRelease prints as "down".
  out += action.state == MacroAction::kRelease ? " up" : " down";
  if (action.delay_ms != 0)
    out += " " + std::to_string(action.delay_ms);
  return out;
}

AddedMacro AddMacro(MacroList& macros, std::u16string_view name,
                    std::span<const MacroAction> actions, int cycle_count) {
  AddedMacro out;
  // The size check runs first; kNoFreeId can then arise only when ids repeat, since fewer than
  // kMaxMacros distinct ids cannot fill 1..kMaxMacros.
  if (macros.size() >= kMaxMacros) {
    out.error = AddMacroError::kListFull;
    return out;
  }
  std::optional<uint16_t> id = FreeMacroId(macros);
  if (!id) {
    out.error = AddMacroError::kNoFreeId;
    return out;
  }
  Macro macro;
  macro.SetName(name);
  // The cycle count is clamped: 0 becomes 1 and 300 becomes 255.
  macro.SetCycleCount(
      static_cast<uint8_t>(std::clamp(cycle_count, kMinCycleCount, kMaxCycleCount)));
  macro.SetId(*id);
  // The macro is appended only after its actions are accepted, so a failure leaves the list
  // unchanged.
  if (!macro.SetActions(actions)) {
    out.error = AddMacroError::kTooManyActions;
    return out;
  }
  macros.push_back(macro);
  out.index = macros.size() - 1;
  out.id = *id;
  return out;
}

std::vector<size_t> KeysPlayingMacro(const StoreData& data, uint16_t id) {
  std::vector<size_t> keys;
  // Every record of every profile is scanned; the indexes are global.
  for (size_t i = 0; i < kStoreRecordCount; ++i) {
    const KeyAssignment& record = data.Record(i);
    if (record.type == AssignmentType::kPlayMacro && record.value == id)
      keys.push_back(i);
  }
  return keys;
}

std::vector<size_t> RepairMacroAssignments(StoreData& data) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < kStoreRecordCount; ++i) {
    KeyAssignment& record = data.Record(i);
    if (record.type != AssignmentType::kPlayMacro)
      continue;
    // Id 0 means no macro was chosen; with an empty list the key keeps 0 and is not reported.
    if (record.value == 0) {
      if (!data.macros.empty()) {
        record.value = data.macros.front().Id();
        changed.push_back(i);
      }
      continue;
    }
    auto macro = std::find_if(data.macros.begin(), data.macros.end(),
                              [&](const Macro& m) { return m.Id() == record.value; });
    // A new macro may have taken a deleted one's id; the key meant the old one.
    if (macro == data.macros.end() || macro->NewFlag() != 0) {
      // The key gets its per-profile default function and its global index is reported as changed.
      record = ResetRecord(i);
      changed.push_back(i);
    }
  }
  return changed;
}

DeletedMacro DeleteMacro(StoreData& data, size_t index) {
  DeletedMacro out;
  // An out-of-range index returns deleted = false and leaves the data unchanged.
  if (index >= data.macros.size())
    return out;
  // The keys are collected before the erase, because afterwards no macro has the id; keys merely
  // given the first macro's id by the repair below are not in keys_reset.
  out.keys_reset = KeysPlayingMacro(data, data.macros[index].Id());
  data.macros.erase(data.macros.begin() + static_cast<std::ptrdiff_t>(index));
  out.deleted = true;
  RepairMacroAssignments(data);
  return out;
}

}  // namespace kelvoran::model
