// SPDX-License-Identifier: GPL-3.0-or-later
// Key assignments and macro mistakes in words, for the tool's output and its
// one-line errors.
#pragma once

#include <cstdint>
#include <string>

#include "cli/results.h"
#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "model/word_errors.h"
#include "text/language.h"

namespace kelvoran::cli {

// The key at `record` of `profile` (0..3) and what its record does.
AssignmentEntry DescribeKey(int profile, uint16_t record, const model::KeyAssignment& assignment,
                            const model::MacroList& macros, const model::TextLookup& lookup);

// The word mistakes are described by the core, shared with the import file.
using model::DescribeAssignmentError;
using model::DescribeMacroActionsError;
using model::DescribeMacroNameError;

}  // namespace kelvoran::cli
