// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/word_errors.h"

namespace kelvoran::model {
namespace {

// Wraps the text in single quotes without escaping any quote inside it, so an empty detail reads
// as ''.
std::string Quoted(const std::string& text) {
  return "'" + text + "'";
}

}  // namespace

// kNone gives an empty string. Every other case puts the parse's detail in quotes, and most add
// the accepted forms in brackets so one line tells the user what to write instead.
std::string DescribeAssignmentError(const AssignmentParse& parsed) {
  const std::string detail = Quoted(parsed.detail);
  switch (parsed.error) {
    case AssignmentError::kNone:
      return {};
    case AssignmentError::kUnknownAction:
      return "unknown action " + detail +
             " (default, disabled, key:KEY, mouse:BUTTON, media:NAME, function:N, macro:NAME)";
    case AssignmentError::kUnknownKey:
      return "no key is called " + detail;
    case AssignmentError::kNotSendable:
      return "a key cannot send " + detail + " (media keys: media:NAME; G keys: none)";
    case AssignmentError::kUnknownMouse:
      return "unknown mouse action " + detail + " (left, right, middle, wheel-up, wheel-down)";
    case AssignmentError::kUnknownMedia:
      return "unknown media key " + detail + " (a name such as Mute, or 0..17)";
    case AssignmentError::kBadFunction:
      return "the function must be a number from 0 to 10, not " + detail;
    case AssignmentError::kUnknownMacro:
      return "no macro is called " + detail + " (see 'macro list')";
    case AssignmentError::kBadCycles:
      return "the cycle count must be a number from 1 to 255, not " + detail;
  }
  // Reached only when the error holds a value outside the listed enumerators, since every case
  // above returns.
  return "bad action";
}

std::string DescribeMacroActionsError(const MacroActionsParse& parsed, const text::Texts& texts) {
  // The item index counts from 0, so item 0 yields "action 1: ", matching the header's promise of
  // counting from 1.
  const std::string where = "action " + std::to_string(parsed.item + 1) + ": ";
  const std::string detail = Quoted(parsed.detail);
  switch (parsed.error) {
    case MacroActionError::kNone:
      return {};
    case MacroActionError::kEmptyAction:
      return where + "empty (write KEY down|up [DELAY_MS], separated by commas)";
    case MacroActionError::kUnknownKey:
      return where + "no key is called " + detail;
    case MacroActionError::kNotPlayable:
      return where + "a macro cannot play " + detail;
    case MacroActionError::kBadState:
      return where + detail + " is not KEY down|up [DELAY_MS]";
    case MacroActionError::kBadDelay:
      return where + "the delay must be a whole number of milliseconds, not " + detail;
    case MacroActionError::kDelayTooLong:
      // The limit sentence comes from the texts by key, in the current language slot, with the
      // parse's max_delay_ms put into it.
      return where + texts.FormatNumber("MACRO_ACTION_ERR_DELAY_MAX", parsed.max_delay_ms,
                                        texts.CurrentLanguageSlot());
    case MacroActionError::kDelayNegative:
      // The same keyed text lookup as above, with the minimum passed as 0.
      return where +
             texts.FormatNumber("MACRO_ACTION_ERR_DELAY_MIN", 0, texts.CurrentLanguageSlot());
    case MacroActionError::kTooManyActions:
      // This message has no "action N" prefix, because it concerns the length of the whole list
      // rather than one item.
      return "a macro holds at most " + std::to_string(kMaxMacroActions) + " actions";
  }
  // The fallback for out-of-range error values still carries the item prefix.
  return where + "bad action";
}

// The name is used only by the kDuplicate message; the other cases ignore it.
std::string DescribeMacroNameError(MacroNameError error, const std::string& name) {
  switch (error) {
    case MacroNameError::kNone:
      return {};
    case MacroNameError::kEmpty:
      return "a macro name must not be empty or begin with a blank";
    case MacroNameError::kTooLong:
      return "a macro name holds at most " + std::to_string(kMaxMacroNameUnits) + " characters";
    case MacroNameError::kControlCharacter:
      return "a macro name must not hold control characters";
    case MacroNameError::kDuplicate:
      return "a macro called " + Quoted(name) + " exists already";
  }
  return "bad macro name";
}

}  // namespace kelvoran::model
