// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/key_words.h"

#include "model/keyboard_operations.h"
#include "text/unicode.h"

namespace kelvoran::cli {
namespace {

// The words after the key: what it does, and how often a macro plays.
std::string Description(const model::KeyAssignment& assignment, const model::MacroList& macros,
                        const model::TextLookup& lookup) {
  const std::vector<model::MacroLabel> labels = model::MacroLabels(macros);
  const std::string target = model::AssignmentTargetName(assignment, labels, lookup);
  if (assignment.type != model::AssignmentType::kPlayMacro) {
    return target;
  }
  for (const model::MacroLabel& macro : labels) {
    if (macro.id == assignment.value) {
      return "macro " + target + ", plays " + std::to_string(macro.cycles) +
             (macro.cycles == 1 ? " time" : " times");
    }
  }
  return "no such macro";
}

}  // namespace

AssignmentEntry DescribeKey(int profile, uint16_t record, const model::KeyAssignment& assignment,
                            const model::MacroList& macros, const model::TextLookup& lookup) {
  const model::KeyCode code = model::RowToKeyCode(record);
  AssignmentEntry entry;
  entry.profile = profile + 1;
  entry.key = model::KeyDisplayName(code, lookup);
  entry.key_token = model::KeyToken(code);
  entry.action = model::FormatAssignmentAction(assignment);
  entry.description = Description(assignment, macros, lookup);
  return entry;
}

}  // namespace kelvoran::cli
