// SPDX-License-Identifier: GPL-3.0-or-later
// keys, assign: the keys' functions in each profile, read and changed through
// the profile store as the key editor and the Apply button change them.
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/key_words.h"
#include "cli/output.h"
#include "cli/store_session.h"
#include "model/assignment_text.h"
#include "text/unicode.h"

namespace kelvoran::cli {
namespace {

// Uses the --profile value when it was given and otherwise the profile the keyboard reports as
// active. Both are zero-based here; callers add 1 only when they show the number.
int ProfileOrActive(const std::optional<int>& option, StoreSession& store) {
  return option ? *option : store.ActiveProfile();
}

// Turns a typed key name into a key code and refuses it unless the key's function may be changed.
// The two UsageErrors keep apart a name that matches no key and a real key whose function is
// fixed.
model::KeyCode AssignableKey(std::string_view name, const model::TextLookup& lookup) {
  const auto code = model::ResolveKeyName(name, lookup);
  if (!code) {
    throw UsageError("no key is called '" + std::string(name) + "'");
  }
  if (!model::IsAssignableKey(*code)) {
    throw UsageError("'" + std::string(name) + "' is not a key whose function can be changed");
  }
  return *code;
}

}  // namespace

void RunKeys(const Args& args, Context& ctx) {
  // Only --profile is accepted, with no flags, so any word left over is a usage error.
  const auto parsed = SplitCommandArgs(args, {"profile"}, {});
  if (!parsed.operands.empty()) {
    throw UsageError("keys takes no arguments besides --profile");
  }
  const auto profile_option = ProfileOption(parsed);
  // Opened for reads only, because this command lists the store and writes nothing back.
  StoreSession store(ctx, StoreAccess::kReads);
  store.Load();
  const int profile = ProfileOrActive(profile_option, store);
  // Held as a local value, so later edits to the store do not change what is listed.
  const model::StoreData data = store.Store().Data();

  KeysResult result;
  result.profile = profile + 1;
  const auto& records = data.profiles[static_cast<size_t>(profile)];
  // Walks every record of the profile and leaves out keys still on their default assignment. An
  // untouched profile therefore gives an empty list.
  for (uint16_t record = 0; record < model::kRecordsPerProfile; ++record) {
    if (records[record].type != model::AssignmentType::kDefault) {
      result.keys.push_back(
          DescribeKey(profile, record, records[record], data.macros, store.Lookup()));
    }
  }
  ctx.out += FormatKeys(result, ctx.globals.json);
}

void RunAssign(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {"profile"}, {});
  if (parsed.operands.size() != 2) {
    throw UsageError("usage: assign [--profile N] KEY ACTION");
  }
  const auto profile_option = ProfileOption(parsed);
  const model::TextLookup lookup = [&texts = ctx.texts](std::string_view key) {
    return texts.Text(key);
  };
  const model::KeyCode key = AssignableKey(parsed.operands[0], lookup);
  // Dereferenced without a check because AssignableKey has already accepted the key.
  const uint16_t record = *model::KeyCodeToRow(key);
  const std::string& action = parsed.operands[1];
  // Everything but the macro's name can be checked before the keyboard is asked.
  if (const auto syntax = model::ParseAssignmentAction(action, record, {}, lookup);
      !syntax.ok() && syntax.error != model::AssignmentError::kUnknownMacro) {
    throw UsageError(DescribeAssignmentError(syntax));
  }

  // The write session opens only after the syntax check above has passed, so a malformed action
  // never reaches the keyboard.
  StoreSession store(ctx, StoreAccess::kWrites);
  store.Load();
  // The active profile is read even when --profile is given, because whether the two differ
  // decides how much SaveAndWrite sends.
  const int active = store.ActiveProfile();
  const int profile = profile_option.value_or(active);
  // Parsed a second time, now with the keyboard's macro list, so a macro name or id that the first
  // pass let through is resolved or refused here.
  const auto assignment =
      model::ParseAssignmentAction(action, record, store.Store().Macros(), lookup);
  if (!assignment.ok()) {
    throw UsageError(DescribeAssignmentError(assignment));
  }
  store.Store().Edit(
      [&](model::StoreData& data) { model::StoreAssignment(data, profile, record, assignment); });
  // A profile the keyboard is not running goes out with the other two, so the
  // change always reaches the keyboard.
  store.SaveAndWrite(profile != active);

  // Read again after the save, so the printed line shows what the store holds for that key after
  // the edit.
  const model::StoreData data = store.Store().Data();
  ctx.out += FormatAssignment(
      DescribeKey(profile, record, data.profiles[static_cast<size_t>(profile)][record], data.macros,
                  lookup),
      ctx.globals.json);
  // Messages the session gathered while loading and saving go to the warnings, not to the
  // command's output.
  for (auto& message : store.TakeMessages()) {
    ctx.warnings.push_back(std::move(message));
  }
}

}  // namespace kelvoran::cli
