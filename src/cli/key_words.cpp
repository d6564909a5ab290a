// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/key_words.h"

#include "model/keyboard_operations.h"

namespace kelvoran::cli {

AssignmentEntry DescribeKey(int profile, uint16_t record, const model::KeyAssignment& assignment,
                            const model::MacroList& macros, const model::TextLookup& lookup) {
  // The record index is mapped to a key code, and both the display name and the token come from
  // that code.
  const model::KeyCode code = model::RowToKeyCode(record);
  AssignmentEntry entry;
  // Profiles arrive 0-based and are reported 1-based, so profile 0 shows as 1.
  entry.profile = profile + 1;
  entry.key = model::KeyDisplayName(code, lookup);
  entry.key_token = model::KeyToken(code);
  entry.action = model::FormatAssignmentAction(assignment);
  entry.description = model::DescribeAssignment(assignment, macros, lookup);
  return entry;
}

}  // namespace kelvoran::cli
