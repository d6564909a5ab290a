// SPDX-License-Identifier: GPL-3.0-or-later
// pending, diff: what Apply or an import would change on the keyboard, in the
// words of 'keys', changing nothing (model/pending_changes.h, as the window's
// Changes view lists it).
#include "cli/cli_error.h"
#include "cli/colour_set_files.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "cli/output.h"
#include "cli/store_session.h"
#include "exchange/keyboard_exchange.h"
#include "model/assignment_text.h"
#include "model/pending_changes.h"

namespace kelvoran::cli {
namespace {

// Gives the word for the "change" field of macro lines. The empty string covers a value outside
// the listed enumerators.
std::string_view KindWord(model::ChangeKind kind) {
  switch (kind) {
    case model::ChangeKind::kKey:
      return "key";
    case model::ChangeKind::kMacroAdded:
      return "added";
    case model::ChangeKind::kMacroChanged:
      return "changed";
    case model::ChangeKind::kMacroRemoved:
      return "removed";
  }
  return "";
}

// One side of a key change: the action in the words assign takes, and its description.
Json SideJson(const std::string& action, const std::string& words) {
  return {{"action", action}, {"description", words}};
}

// Key lines carry the one-based profile, the shown name, the key's token and both sides. Macro
// lines carry id, name and kind, plus before_name only when a changed macro's name differs. Every
// line also gets "text", the same line the plain output prints.
Json ChangeJson(const model::PendingChange& change, const model::TextLookup& lookup) {
  Json line;
  if (change.kind == model::ChangeKind::kKey) {
    line = {{"profile", change.profile + 1},
            {"key", change.name},
            {"key_name", model::KeyToken(model::RowToKeyCode(change.record))},
            {"before", SideJson(change.before_action, change.before)},
            {"after", SideJson(change.after_action, change.after)}};
  } else {
    line = {{"id", change.macro_id},
            {"name", change.name},
            {"change", std::string(KindWord(change.kind))}};
    if (change.kind == model::ChangeKind::kMacroChanged && change.before != change.after) {
      line["before_name"] = change.before;
    }
  }
  line["text"] = model::PendingLineText(change, lookup);
  return line;
}

std::string FormatChangesJson(const model::PendingChanges& changes,
                              const model::TextLookup& lookup) {
  // Two arrays, each keeping the order of changes.lines.
  Json keys = Json::array();
  Json macros = Json::array();
  for (const auto& change : changes.lines) {
    (change.kind == model::ChangeKind::kKey ? keys : macros).push_back(ChangeJson(change, lookup));
  }
  // "pending" is true when there is any change at all.
  return JsonText({{"pending", !changes.empty()},
                   {"keys", std::move(keys)},
                   {"macros", std::move(macros)},
                   {"reports", changes.reports},
                   {"bytes", changes.bytes}});
}

// One heading per profile and one for the macros, a line per change under
// it, then the amount written.
std::string FormatChangesText(const model::PendingChanges& changes, const model::TextLookup& lookup,
                              std::string_view nothing) {
  // With no change, the caller's sentence is printed instead of headings.
  if (changes.empty()) {
    return std::string(nothing) + "\n";
  }
  std::string out;
  std::string heading;
  // A heading is printed whenever the group differs from the previous line's group. Lines of one
  // group that are not next to each other get the heading again.
  for (const auto& change : changes.lines) {
    const std::string group = change.kind == model::ChangeKind::kKey
                                  ? "profile " + std::to_string(change.profile + 1) + ":"
                                  : std::string("macros:");
    if (group != heading) {
      heading = group;
      out += heading + "\n";
    }
    out += "  " + ShownName(model::PendingLineText(change, lookup)) + "\n";
  }
  // After the lines comes the amount Apply would write, also in words.
  return out + model::PendingAmountText(changes, lookup) + "\n";
}

std::string FormatChanges(const model::PendingChanges& changes, const model::TextLookup& lookup,
                          std::string_view nothing, bool json) {
  return json ? FormatChangesJson(changes, lookup) : FormatChangesText(changes, lookup, nothing);
}

// The tray's unapplied edits: the working file when it is marked as holding
// them; nothing when it is not. A marked file that cannot be read is a
// failure, not "nothing pending".
std::optional<model::StoreData> TrayEdits(const std::filesystem::path& file) {
  // Four cases. An unreadable file without the mark means nothing is pending, but an unreadable
  // file that carries the mark fails. A valid file without the mark means nothing is pending, and
  // a valid, marked file that does not decode fails.
  const model::ProfileFileRead read = model::ReadProfileFile(file);
  if (read.check != model::ProfileFileCheck::kValid) {
    if (!read.bytes.empty() && model::MarksEditsPending(read.bytes)) {
      throw Failure("the working profile file " + file.string() +
                    " cannot be read: " + read.reason);
    }
    return std::nullopt;
  }
  if (!model::MarksEditsPending(read.bytes)) {
    return std::nullopt;
  }
  std::optional<model::StoreData> data = model::DecodeProfileFile(read.bytes);
  if (!data) {
    throw Failure("the working profile file " + file.string() + " cannot be read");
  }
  return data;
}

}  // namespace

void RunPending(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {});
  if (!parsed.operands.empty()) {
    throw UsageError("pending takes no arguments");
  }
  StoreSession store(ctx, StoreAccess::kReads);
  // The working file is examined before Load, so the keyboard's data is loaded only when there are
  // edits to compare.
  const std::optional<model::StoreData> edits = TrayEdits(store.Store().WorkingFile());
  model::PendingChanges changes;
  if (edits) {
    store.Load();
    changes = model::ListPendingChanges(store.Store().Data(), *edits, store.Lookup(),
                                        store.Store().Mirror().DefaultMatrix());
  }
  // When nothing is marked, changes stays empty and the "nothing pending" sentence is printed.
  ctx.out += FormatChanges(changes, store.Lookup(),
                           "nothing pending: the keyboard holds every edit of the working file",
                           ctx.globals.json);
}

void RunDiff(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {});
  // Exactly one operand, and it must not be empty.
  if (parsed.operands.size() != 1 || parsed.operands[0].empty()) {
    throw UsageError("usage: diff FILE.json");
  }
  const std::string& file = parsed.operands[0];
  StoreSession store(ctx, StoreAccess::kReads);
  store.Load();
  exchange::ExchangeSetup setup{store.Store(), ctx.session.Protocol(),
                                UserLightingFiles(ctx.env, ctx.program_paths), ctx.texts};
  model::StoreData imported;
  // PreviewImport fills imported. A refusal, meaning a mistake in the file, is checked before a
  // failed status.
  const exchange::ExchangeResult result = exchange::PreviewImport(setup, file, imported);
  if (result.refusal) {
    throw Failure(file + " cannot be imported: " + result.refusal->Describe());
  }
  if (!result.status) {
    throw Failure(result.status.reason());
  }
  // The same comparison pending makes, with the file's data in place of the tray's edits.
  const model::PendingChanges changes = model::ListPendingChanges(
      store.Store().Data(), imported, store.Lookup(), store.Store().Mirror().DefaultMatrix());
  ctx.out += FormatChanges(changes, store.Lookup(),
                           "no change: the keyboard holds the file's key assignments and macros",
                           ctx.globals.json);
}

}  // namespace kelvoran::cli
