// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/pending_changes.h"

#include <algorithm>
#include <optional>
#include <set>

#include "device/command_protocol.h"
#include "device/keyboard_facts.h"
#include "model/assignment_text.h"
#include "model/keyboard_operations.h"
#include "model/macro_editing.h"
#include "text/language.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

// The words of one side: what the key does, its own name when it keeps its
// factory function, else the action word ("disabled").
std::string FunctionWords(uint16_t record, const KeyAssignment& assignment, const MacroList& macros,
                          const TextLookup& lookup) {
  // DescribeAssignment's words win whenever it returns any. Otherwise a key that keeps its factory
  // function is named by its own key code, and any other type falls back to the action word that
  // 'assign' takes.
  if (std::string described = DescribeAssignment(assignment, macros, lookup); !described.empty()) {
    return described;
  }
  if (assignment.type == AssignmentType::kDefault) {
    return KeyDisplayName(RowToKeyCode(record), lookup);
  }
  return FormatAssignmentAction(assignment);
}

// One line per record whose assignment or text differs, walking device::kProfileCount profiles in
// record order. Each side is described against its own macro list, so a key playing a macro shows
// the name each side knows it by.
void ListKeys(const StoreData& keyboard, const StoreData& working, const TextLookup& lookup,
              std::vector<PendingChange>& lines) {
  for (int profile = 0; profile < device::kProfileCount; ++profile) {
    const auto& ours = working.profiles[static_cast<size_t>(profile)];
    const auto& theirs = keyboard.profiles[static_cast<size_t>(profile)];
    for (uint16_t record = 0; record < kRecordsPerProfile; ++record) {
      const size_t global = GlobalRecordIndex(profile, record);
      // The text is compared too, so a record whose text alone changed still gets a line.
      if (ours[record] == theirs[record] && working.strings[global] == keyboard.strings[global]) {
        continue;
      }
      PendingChange line;
      line.kind = ChangeKind::kKey;
      line.profile = profile;
      line.record = record;
      line.name = KeyDisplayName(RowToKeyCode(record), lookup);
      line.before = FunctionWords(record, theirs[record], keyboard.macros, lookup);
      line.after = FunctionWords(record, ours[record], working.macros, lookup);
      line.before_action = FormatAssignmentAction(theirs[record]);
      line.after_action = FormatAssignmentAction(ours[record]);
      lines.push_back(std::move(line));
    }
  }
}

// The first macro carrying `id`, or null when none does. This is a linear scan.
const Macro* MacroWithId(const MacroList& macros, uint16_t id) {
  const auto found =
      std::find_if(macros.begin(), macros.end(), [id](const Macro& m) { return m.Id() == id; });
  return found == macros.end() ? nullptr : &*found;
}

void ListMacros(const StoreData& keyboard, const StoreData& working,
                std::vector<PendingChange>& lines) {
  // The ids of both lists merged in a std::set. Each id therefore yields at most one line, and the
  // lines come out in ascending id order.
  std::set<uint16_t> ids;
  for (const Macro& macro : keyboard.macros)
    ids.insert(macro.Id());
  for (const Macro& macro : working.macros)
    ids.insert(macro.Id());
  for (uint16_t id : ids) {
    const Macro* theirs = MacroWithId(keyboard.macros, id);
    const Macro* ours = MacroWithId(working.macros, id);
    if (theirs && ours && *theirs == *ours)
      continue;
    PendingChange line;
    // An id missing on the keyboard is an addition, and one missing in the store is a removal.
    // When both hold it, it is a change, since the equal case was skipped above.
    line.kind = !theirs ? ChangeKind::kMacroAdded
                : !ours ? ChangeKind::kMacroRemoved
                        : ChangeKind::kMacroChanged;
    line.macro_id = id;
    // For a removal only the keyboard's macro exists, so the name is taken from whichever side
    // holds it, preferring the store's.
    line.name = text::Utf16ToUtf8((ours ? ours : theirs)->Name());
    if (theirs)
      line.before = text::Utf16ToUtf8(theirs->Name());
    if (ours)
      line.after = text::Utf16ToUtf8(ours->Name());
    lines.push_back(std::move(line));
  }
}

// Rounds up: zero bytes need no report, and one byte more than a payload needs two.
size_t ReportsFor(size_t bytes) {
  return (bytes + device::kPayloadSize - 1) / device::kPayloadSize;
}

// Tries the area with names first, then without. It is empty only when neither encodes, which
// happens with more than kMaxMacros macros or an area over kMaxMacroAreaSize.
std::optional<MacroArea> AreaOf(const MacroList& macros) {
  if (auto area = EncodeMacroArea(macros, true))
    return area;
  return EncodeMacroArea(macros, false);
}

// A profile costs one key matrix only when its encoded matrices differ. A line whose difference
// does not change the encoded matrix therefore adds nothing to the amount.
void CountAmount(const StoreData& keyboard, const StoreData& working,
                 const KeyMatrix& default_matrix, PendingChanges& changes) {
  for (int profile = 0; profile < device::kProfileCount; ++profile) {
    const auto index = static_cast<size_t>(profile);
    if (EncodeKeyMatrix(working.profiles[index], default_matrix, working.macros) !=
        EncodeKeyMatrix(keyboard.profiles[index], default_matrix, keyboard.macros)) {
      changes.bytes += kKeyMatrixBytes;
      changes.reports += ReportsFor(kKeyMatrixBytes);
    }
  }
  const std::optional<MacroArea> ours = AreaOf(working.macros);
  // The whole area counts once when the store's area differs from the keyboard's, including when
  // the keyboard's cannot be encoded. Nothing counts when the store's own area cannot be encoded.
  if (ours && ours != AreaOf(keyboard.macros)) {
    changes.bytes += ours->size();
    changes.reports += ReportsFor(ours->size());
  }
  // Only when something is written, so an empty change set shows zero reports.
  if (changes.reports > 0)
    changes.reports += 2;  // the begin and end commands
}

std::string Quoted(const std::string& name) {
  return "\"" + name + "\"";
}

// Only called once CanRevertPendingChange said yes.
void RevertMacro(StoreData& working, const StoreData& keyboard, const PendingChange& change) {
  const Macro* theirs = MacroWithId(keyboard.macros, change.macro_id);
  auto ours = std::find_if(working.macros.begin(), working.macros.end(),
                           [&](const Macro& m) { return m.Id() == change.macro_id; });
  // CanRevertPendingChange guaranteed what this needs. For an addition `ours` exists; for a change
  // both exist; for a removal `theirs` exists and the list has room.
  if (change.kind == ChangeKind::kMacroAdded) {
    working.macros.erase(ours);
  } else if (change.kind == ChangeKind::kMacroChanged) {
    *ours = *theirs;
  } else {
    // Back where the keyboard has it, as far as the list now allows.
    const auto position =
        std::min(static_cast<size_t>(theirs - keyboard.macros.data()), working.macros.size());
    working.macros.insert(working.macros.begin() + static_cast<std::ptrdiff_t>(position), *theirs);
  }
  // Erasing or inserting shifts the positions after it, and undoing an addition can leave keys
  // playing a macro that is gone. The repair runs after every macro revert to settle both.
  RepairMacroAssignments(working);
}

}  // namespace

// Key lines first, then macro lines, matching the order PendingChanges.lines documents. The amount
// is computed on its own from the two stores.
PendingChanges ListPendingChanges(const StoreData& keyboard, const StoreData& working,
                                  const TextLookup& lookup, const KeyMatrix& default_matrix) {
  PendingChanges changes;
  ListKeys(keyboard, working, lookup, changes.lines);
  ListMacros(keyboard, working, changes.lines);
  CountAmount(keyboard, working, default_matrix, changes);
  return changes;
}

std::string PendingLineText(const PendingChange& change, const TextLookup& lookup) {
  switch (change.kind) {
    case ChangeKind::kKey:
      return change.name + ": " + change.before + " \u2192 " + change.after;
    case ChangeKind::kMacroAdded:
      return text::FormatText(lookup("CHANGES_MACRO_ADDED"), Quoted(change.name));
    case ChangeKind::kMacroChanged:
      // A rename shows the old and new name. Otherwise the macro is named once.
      if (change.before != change.after) {
        return text::FormatText(lookup("CHANGES_MACRO_CHANGED"), Quoted(change.before)) +
               " \u2192 " + Quoted(change.after);
      }
      return text::FormatText(lookup("CHANGES_MACRO_CHANGED"), Quoted(change.name));
    case ChangeKind::kMacroRemoved:
      return text::FormatText(lookup("CHANGES_MACRO_REMOVED"), Quoted(change.name));
  }
  // Reached only for a value outside the enum.
  return {};
}

std::string PendingAmountText(const PendingChanges& changes, const TextLookup& lookup) {
  // Two numbers in their order: the second "%u" is left for the second call.
  const std::string reports =
      text::FormatNumber(lookup("CHANGES_WRITES"), static_cast<uint32_t>(changes.reports));
  // Formatting reports first fills the first number. The second call then fills the one left with
  // the byte count.
  return text::FormatNumber(reports, static_cast<uint32_t>(changes.bytes));
}

std::string PendingSummaryText(const PendingChanges& changes, const TextLookup& lookup,
                               size_t shown) {
  if (changes.empty())
    return lookup("CHANGES_NONE");
  std::string text;
  // Example: 5 lines with `shown` 3 gives three lines, then the "more" line with 2, then the
  // amount.
  const size_t listed = std::min(shown, changes.lines.size());
  for (size_t line = 0; line < listed; ++line)
    text += PendingLineText(changes.lines[line], lookup) + "\n";
  if (listed < changes.lines.size()) {
    text += text::FormatNumber(lookup("CHANGES_MORE"),
                               static_cast<uint32_t>(changes.lines.size() - listed)) +
            "\n";
  }
  return text + PendingAmountText(changes, lookup);
}

bool CanRevertPendingChange(const StoreData& working, const StoreData& keyboard,
                            const PendingChange& change) {
  // A key line can always be put back while its profile and record are in range, because it just
  // copies the keyboard's record.
  if (change.kind == ChangeKind::kKey) {
    return change.profile >= 0 && change.profile < device::kProfileCount &&
           change.record < kRecordsPerProfile;
  }
  const bool theirs = MacroWithId(keyboard.macros, change.macro_id) != nullptr;
  const bool ours = MacroWithId(working.macros, change.macro_id) != nullptr;
  switch (change.kind) {
    case ChangeKind::kMacroAdded:
      return ours && !theirs;
    case ChangeKind::kMacroChanged:
      return ours && theirs;
    case ChangeKind::kMacroRemoved:
      // Putting a removed macro back needs room. A store already holding kMaxMacros macros
      // refuses.
      return !ours && theirs && working.macros.size() < kMaxMacros;
    case ChangeKind::kKey:
      break;
  }
  // Also reached for a kind outside the enum.
  return false;
}

bool RevertPendingChange(StoreData& working, const StoreData& keyboard,
                         const PendingChange& change) {
  // A stale line leaves the store untouched.
  if (!CanRevertPendingChange(working, keyboard, change))
    return false;
  if (change.kind != ChangeKind::kKey) {
    RevertMacro(working, keyboard, change);
    return true;
  }
  // The record and its text are restored together, so the pair stays as the keyboard has it.
  const size_t global = GlobalRecordIndex(change.profile, change.record);
  working.Record(global) = keyboard.Record(global);
  working.strings[global] = keyboard.strings[global];
  return true;
}

}  // namespace kelvoran::model
