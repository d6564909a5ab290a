// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/edit_history.h"

#include <algorithm>
#include <array>
#include <span>

#include "model/assignment_text.h"
#include "model/keyboard_operations.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

using ByteList = std::vector<uint8_t>;

// A macro without its zero tail: most of a record is unused action slots.
ByteList Trimmed(const Macro& macro) {
  // An all-zero record trims to an empty list.
  const auto bytes = macro.Bytes();
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == 0)
    --end;
  return ByteList(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end));
}

Macro Untrimmed(const ByteList& trimmed) {
  std::array<uint8_t, kMacroSize> bytes{};
  // At most kMacroSize bytes are copied and the rest stay zero, which undoes Trimmed; bytes that
  // FromBytes rejects give a default Macro.
  std::copy_n(trimmed.begin(), std::min(trimmed.size(), bytes.size()), bytes.begin());
  return Macro::FromBytes(bytes).value_or(Macro());
}

bool SameAsTrimmed(const Macro& macro, const ByteList& trimmed) {
  return Trimmed(macro) == trimmed;
}

bool WindowHolds(const Macro& macro, size_t offset, const ByteList& window) {
  const auto bytes = macro.Bytes();
  // The bounds check comes first, so a window running past the record fails instead of being
  // compared beyond its end.
  return offset + window.size() <= bytes.size() &&
         std::equal(window.begin(), window.end(), bytes.begin() + offset);
}

Macro Patched(const Macro& macro, size_t offset, const ByteList& window) {
  std::array<uint8_t, kMacroSize> bytes{};
  std::copy(macro.Bytes().begin(), macro.Bytes().end(), bytes.begin());
  // Both windows of a patch come from the same byte range in PatchOf, so the window being written
  // has the same length as the one WindowHolds checked; if FromBytes rejects the result, the macro
  // stays as it was.
  std::copy(window.begin(), window.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset));
  return Macro::FromBytes(bytes).value_or(macro);
}

MacroPatch PatchOf(uint16_t position, const Macro& before, const Macro& after) {
  const auto b = before.Bytes();
  const auto a = after.Bytes();
  // Narrows to the smallest window holding every differing byte: records that differ only at bytes
  // 5 and 9 give offset 5 and five-byte windows for bytes 5..9, with the equal bytes in between
  // included; equal records give empty windows.
  size_t first = 0;
  while (first < b.size() && b[first] == a[first])
    ++first;
  size_t last = b.size();
  while (last > first && b[last - 1] == a[last - 1])
    --last;
  MacroPatch patch;
  patch.position = position;
  patch.offset = static_cast<uint16_t>(first);
  patch.before.assign(b.begin() + static_cast<std::ptrdiff_t>(first),
                      b.begin() + static_cast<std::ptrdiff_t>(last));
  patch.after.assign(a.begin() + static_cast<std::ptrdiff_t>(first),
                     a.begin() + static_cast<std::ptrdiff_t>(last));
  return patch;
}

// The common head and tail stay out of the step; what lies between is
// patched where both lists have a macro and spliced where one has more.
void DiffMacros(const MacroList& before, const MacroList& after, StepExtras& extras) {
  const size_t shorter = std::min(before.size(), after.size());
  size_t head = 0;
  while (head < shorter && before[head] == after[head])
    ++head;
  size_t tail = 0;
  // Bounding tail by shorter - head keeps the tail from overlapping the head. Example: before A B
  // C D, after A X D gives head 1, tail 1, two removed and one inserted, so B→X becomes a patch at
  // position 1, splice is 2 and C is removed.
  while (tail < shorter - head &&
         before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  const size_t removed = before.size() - head - tail;
  const size_t inserted = after.size() - head - tail;
  const size_t paired = std::min(removed, inserted);
  for (size_t i = 0; i < paired; ++i)
    extras.patches.push_back(
        PatchOf(static_cast<uint16_t>(head + i), before[head + i], after[head + i]));
  extras.splice = head + paired;
  for (size_t i = paired; i < removed; ++i)
    extras.removed.push_back(Trimmed(before[head + i]));
  for (size_t i = paired; i < inserted; ++i)
    extras.inserted.push_back(Trimmed(after[head + i]));
  extras.macros_before = before.size();
  extras.macros_after = after.size();
}

bool HasChanges(const StepExtras& extras) {
  // A header change alone is enough for a step to keep its extras.
  return extras.file_header || extras.key_header || !extras.texts.empty() ||
         !extras.patches.empty() || !extras.removed.empty() || !extras.inserted.empty();
}

// A save sets the value of each text record to its text's offset, which
// moves when other texts come or go: that value says nothing of the edit.
bool SameRecord(const KeyAssignment& a, const KeyAssignment& b) {
  if (a == b)
    return true;
  KeyAssignment a_without = a;
  KeyAssignment b_without = b;
  // The value is ignored only for types that hold a text; any other difference in value still
  // counts.
  a_without.value = b_without.value = 0;
  return HoldsText(a.type) && a_without == b_without;
}

template <typename T>
const T& Side(const T& before, const T& after, StepDirection direction) {
  return direction == StepDirection::kUndo ? before : after;
}

// Where the step starts from in this direction, and where it goes.
template <typename T>
std::pair<const T&, const T&> FromTo(const T& before, const T& after, StepDirection direction) {
  // Undo starts from the after side and goes to before; redo does the reverse.
  if (direction == StepDirection::kUndo)
    return {after, before};
  return {before, after};
}

// The headers are not checked: the store rewrites the edit mark in its own
// header when the keyboard takes it, and a save brings the rest up to date.
bool ExtrasFit(const StepExtras& extras, StepDirection direction, const StoreData& data) {
  const auto& macros = data.macros;
  for (const TextChange& text : extras.texts)
    if (data.strings[text.index] != FromTo(text.before, text.after, direction).first)
      return false;
  const bool moves_macros =
      !extras.patches.empty() || !extras.removed.empty() || !extras.inserted.empty();
  // The macro count is checked only when the step moves macros, since only then do positions and
  // splice depend on it.
  if (moves_macros &&
      macros.size() != FromTo(extras.macros_before, extras.macros_after, direction).first)
    return false;
  for (const MacroPatch& patch : extras.patches)
    if (patch.position >= macros.size() ||
        !WindowHolds(macros[patch.position], patch.offset,
                     FromTo(patch.before, patch.after, direction).first))
      return false;
  const auto& leaving = FromTo(extras.removed, extras.inserted, direction).first;
  // The splice range is bounds-checked before its macros are read.
  if (extras.splice + leaving.size() > macros.size())
    return false;
  for (size_t i = 0; i < leaving.size(); ++i)
    if (!SameAsTrimmed(macros[extras.splice + i], leaving[i]))
      return false;
  return true;
}

void ApplyExtras(const StepExtras& extras, StepDirection direction, StoreData& data) {
  if (extras.file_header)
    data.file_header = Side(extras.file_header->first, extras.file_header->second, direction);
  if (extras.key_header)
    data.key_header = Side(extras.key_header->first, extras.key_header->second, direction);
  for (const TextChange& text : extras.texts)
    data.strings[text.index] = Side(text.before, text.after, direction);
  for (const MacroPatch& patch : extras.patches)
    data.macros[patch.position] = Patched(data.macros[patch.position], patch.offset,
                                          Side(patch.before, patch.after, direction));
  const auto [leaving, coming] = FromTo(extras.removed, extras.inserted, direction);
  const auto at = data.macros.begin() + static_cast<std::ptrdiff_t>(extras.splice);
  // Erasing the leaving macros and inserting the coming ones at the same splice position keeps the
  // positions of the macros after them consistent with the recorded counts.
  data.macros.erase(at, at + static_cast<std::ptrdiff_t>(leaving.size()));
  std::vector<Macro> incoming;
  incoming.reserve(coming.size());
  for (const ByteList& bytes : coming)
    incoming.push_back(Untrimmed(bytes));
  data.macros.insert(data.macros.begin() + static_cast<std::ptrdiff_t>(extras.splice),
                     incoming.begin(), incoming.end());
}

// "%1" and "%2" filled in one pass, so a name holding "%2" stays as it is.
std::string Fill(std::string_view format, std::string_view first, std::string_view second = {}) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // A '%' not followed by 1 or 2, or ending the format, is copied as is; "%1 to %2" with first
    // "a%2" and second "b" gives "a%2 to b".
    if (format[i] == '%' && i + 1 < format.size() &&
        (format[i + 1] == '1' || format[i + 1] == '2')) {
      out += format[i + 1] == '1' ? first : second;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string MacroName(const Macro& macro) {
  return text::Utf16ToUtf8(macro.Name());
}

// What one key does after the step, as the key editor's lists name it.
std::string TargetName(const KeyAssignment& record, const MacroList& macros,
                       const TextLookup& lookup) {
  if (record.type == AssignmentType::kDefault)
    return lookup("HISTORY_KEY_DEFAULT");
  if (record.type == AssignmentType::kDisabled)
    return lookup("HISTORY_KEY_DISABLED");
  const std::vector<MacroLabel> labels = MacroLabels(macros);
  std::string name = AssignmentTargetName(record, labels, lookup);
  // When the lists give no name for the target, the record's action text is shown instead.
  return name.empty() ? FormatAssignmentAction(record) : name;
}

std::optional<std::string> NameMacroStep(const StepExtras& extras, const StoreData& before,
                                         const StoreData& after, const TextLookup& lookup) {
  const bool spliced = !extras.removed.empty() || !extras.inserted.empty();
  if (!spliced && extras.patches.size() == 1) {
    const MacroPatch& patch = extras.patches.front();
    const Macro& old_macro = before.macros[patch.position];
    const Macro& new_macro = after.macros[patch.position];
    // A rename is reported only when the actions are unchanged; a name change together with an
    // action change counts as an edit under the new name.
    if (old_macro.Name() != new_macro.Name() && old_macro.Actions() == new_macro.Actions())
      return Fill(lookup("HISTORY_MACRO_RENAMED"), MacroName(old_macro), MacroName(new_macro));
    return Fill(lookup("HISTORY_MACRO_EDITED"), MacroName(new_macro));
  }
  if (extras.patches.empty() && extras.removed.empty() && extras.inserted.size() == 1)
    return Fill(lookup("HISTORY_MACRO_ADDED"), MacroName(after.macros[extras.splice]));
  if (extras.patches.empty() && extras.inserted.empty() && extras.removed.size() == 1)
    return Fill(lookup("HISTORY_MACRO_DELETED"), MacroName(before.macros[extras.splice]));
  // Anything else, such as several patches or a splice with patches, gets no specific name and
  // falls back to the generic text in NameStep.
  return std::nullopt;
}

}  // namespace

bool EditStep::ChangesMacros() const {
  return extras &&
         (!extras->patches.empty() || !extras->removed.empty() || !extras->inserted.empty());
}

size_t EditStep::Bytes() const {
  size_t bytes = sizeof(EditStep) + records.capacity() * sizeof(RecordChange);
  // A name held in the string's own buffer adds nothing; only a larger, allocated buffer is
  // counted, plus one byte for the terminator.
  if (name.capacity() > std::string().capacity())
    bytes += name.capacity() + 1;
  if (!extras)
    return bytes;
  bytes += sizeof(StepExtras) + extras->texts.capacity() * sizeof(TextChange) +
           extras->patches.capacity() * sizeof(MacroPatch) +
           (extras->removed.capacity() + extras->inserted.capacity()) * sizeof(ByteList);
  for (const TextChange& text : extras->texts)
    bytes += 2 * (text.before.value_or(u"").capacity() + text.after.value_or(u"").capacity());
  for (const MacroPatch& patch : extras->patches)
    bytes += patch.before.capacity() + patch.after.capacity();
  for (const auto* list : {&extras->removed, &extras->inserted})
    for (const ByteList& macro : *list)
      bytes += macro.capacity();
  return bytes;
}

std::optional<EditStep> DiffStores(const StoreData& before, const StoreData& after) {
  EditStep step;
  for (size_t i = 0; i < kStoreRecordCount; ++i) {
    const KeyAssignment& old_record = before.Record(i);
    const KeyAssignment& new_record = after.Record(i);
    if (!(old_record == new_record))
      step.records.push_back({static_cast<uint16_t>(i), old_record, new_record});
  }
  // Shrinking makes Bytes count only the changed records, not spare capacity.
  step.records.shrink_to_fit();
  auto extras = std::make_unique<StepExtras>();
  if (before.file_header != after.file_header)
    extras->file_header.emplace(before.file_header, after.file_header);
  if (before.key_header != after.key_header)
    extras->key_header.emplace(before.key_header, after.key_header);
  for (size_t i = 0; i < kStoreRecordCount; ++i)
    if (before.strings[i] != after.strings[i])
      extras->texts.push_back({static_cast<uint16_t>(i), before.strings[i], after.strings[i]});
  if (before.macros != after.macros)
    DiffMacros(before.macros, after.macros, *extras);
  // A step with only record changes carries no extras, which keeps it small and makes
  // ChangesMacros false.
  if (HasChanges(*extras))
    step.extras = std::move(extras);
  // No differing records and no other change means there is nothing to undo, so no step is made.
  if (step.records.empty() && !step.extras)
    return std::nullopt;
  return step;
}

std::string NameStep(const EditStep& step, const StoreData& before, const StoreData& after,
                     const TextLookup& lookup) {
  if (step.ChangesMacros()) {
    if (std::optional<std::string> name = NameMacroStep(*step.extras, before, after, lookup))
      return *name;
    return lookup("HISTORY_CHANGES");
  }
  if (step.records.size() == 1) {
    const RecordChange& change = step.records.front();
    // The index modulo kRecordsPerProfile is the key's row within its profile, so the same key has
    // the same name in every profile.
    const auto row = static_cast<uint16_t>(change.index % kRecordsPerProfile);
    return Fill(lookup("HISTORY_KEY_STEP"), KeyDisplayName(RowToKeyCode(row), lookup),
                TargetName(change.after, after.macros, lookup));
  }
  if (step.records.empty())
    return lookup("HISTORY_CHANGES");
  return Fill(lookup("HISTORY_KEYS_CHANGED"), std::to_string(step.records.size()));
}

bool ApplyStep(const EditStep& step, StepDirection direction, StoreData& data) {
  // Every check runs before any write, so a refused step leaves data exactly as it was.
  for (const RecordChange& change : step.records)
    if (!SameRecord(data.Record(change.index),
                    FromTo(change.before, change.after, direction).first))
      return false;
  if (step.extras && !ExtrasFit(*step.extras, direction, data))
    return false;
  for (const RecordChange& change : step.records)
    data.Record(change.index) = Side(change.before, change.after, direction);
  if (step.extras)
    ApplyExtras(*step.extras, direction, data);
  return true;
}

void EditHistory::Push(EditStep step) {
  // Ids keep rising across clears and dropped steps, so TopId identifies the top state
  // unambiguously.
  step.id = next_id_++;
  // A new edit ends the redo branch; its steps' bytes are taken off the total.
  for (const EditStep& dropped : redo_)
    bytes_ -= dropped.Bytes();
  redo_.clear();
  const size_t size = step.Bytes();
  // A single step larger than the byte limit is not kept, and the whole history is cleared, since
  // the older steps could no longer lead back to the current state.
  if (size > limits_.bytes) {
    Clear();
    return;
  }
  bytes_ += size;
  undo_.push_back(std::move(step));
  // Oldest steps go first until both limits hold; the new step survives because its size alone
  // fits the byte limit.
  while (undo_.size() > limits_.steps || bytes_ > limits_.bytes)
    DropOldest();
}

void EditHistory::DropOldest() {
  bytes_ -= undo_.front().Bytes();
  undo_.pop_front();
}

EditHistory::Result EditHistory::Move(std::deque<EditStep>& from, std::deque<EditStep>& to,
                                      StepDirection direction, StoreData& data) {
  if (from.empty())
    return {};
  if (!ApplyStep(from.back(), direction, data)) {
    // A step that no longer fits the data means the history is out of step with the store, so all
    // of it is dropped.
    Clear();
    return {Outcome::kOutOfStep, {}};
  }
  // The name is read before the step is moved.
  Result result{Outcome::kDone, from.back().name};
  to.push_back(std::move(from.back()));
  from.pop_back();
  return result;
}

EditHistory::Result EditHistory::Undo(StoreData& data) {
  return Move(undo_, redo_, StepDirection::kUndo, data);
}

EditHistory::Result EditHistory::Redo(StoreData& data) {
  return Move(redo_, undo_, StepDirection::kRedo, data);
}

std::string EditHistory::UndoName() const {
  return undo_.empty() ? std::string() : undo_.back().name;
}

std::string EditHistory::RedoName() const {
  return redo_.empty() ? std::string() : redo_.back().name;
}

uint64_t EditHistory::TopId() const {
  // 0 stands for an empty undo list, since ids begin at next_id_.
  return undo_.empty() ? 0 : undo_.back().id;
}

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
  bytes_ = 0;
}

}  // namespace kelvoran::model
