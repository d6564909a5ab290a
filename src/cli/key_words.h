// Key assignments and macro mistakes in words, for the tool's output and its
// one-line errors.
#pragma once

#include <cstdint>
#include <string>

#include "cli/results.h"
#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "text/language.h"

namespace kelvoran::cli {

// The key at `record` of `profile` (0..3) and what its record does.
AssignmentEntry DescribeKey(int profile, uint16_t record, const model::KeyAssignment& assignment,
                            const model::MacroList& macros, const model::TextLookup& lookup);

std::string DescribeAssignmentError(const model::AssignmentParse& parsed);
std::string DescribeMacroActionsError(const model::MacroActionsParse& parsed,
                                      const text::Texts& texts);
// Empty for kNone.
std::string DescribeMacroNameError(model::MacroNameError error, const std::string& name);

}  // namespace kelvoran::cli
