// SPDX-License-Identifier: GPL-3.0-or-later
// Mistakes in key assignment and macro words, described in one line for the
// command-line tool's errors and the import file's refusals.
#pragma once

#include <string>

#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "text/language.h"

namespace kelvoran::model {

std::string DescribeAssignmentError(const AssignmentParse& parsed);
// "action N: ..." with N counted from 1 within the parsed list.
std::string DescribeMacroActionsError(const MacroActionsParse& parsed, const text::Texts& texts);
// Empty for kNone.
std::string DescribeMacroNameError(MacroNameError error, const std::string& name);

}  // namespace kelvoran::model
