// SPDX-License-Identifier: GPL-3.0-or-later
// macro list|show|add|delete|rename: the macro list shared by the three
// profiles, with the macro manager's rules, written with the key matrices.
#include <algorithm>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/key_words.h"
#include "cli/output.h"
#include "cli/store_session.h"
#include "model/macro_editing.h"
#include "model/profile_params.h"
#include "text/unicode.h"

namespace kelvoran::cli {
namespace {

// The full usage, shown when the subcommand word is missing or unknown.
constexpr std::string_view kUsage =
    "usage: macro list | show NAME | add NAME ACTIONS [--cycles N] [--drop-names] | "
    "delete NAME | rename OLD NEW [--drop-names]";

// Id, name converted to UTF-8, cycle count and action count, in the form list and show print them.
MacroSummary Summary(const model::Macro& macro) {
  return {macro.Id(), text::Utf16ToUtf8(macro.Name()), macro.CycleCount(), macro.ActionCount()};
}

// A name as the macro stores it; a UsageError for text that is not UTF-8 or
// breaks the naming rules.
std::u16string MacroName(const std::string& name, const model::MacroList& macros,
                         std::optional<size_t> except) {
  // A text that does not come back unchanged from the UTF-8 → UTF-16 → UTF-8 round trip is
  // refused. The except index is how Rename keeps the macro being renamed apart from the others.
  const std::u16string units = text::Utf8ToUtf16(name);
  if (text::Utf16ToUtf8(units) != name) {
    throw UsageError("a macro name must be UTF-8 text");
  }
  // An empty description means the name passed every check.
  const std::string problem =
      DescribeMacroNameError(model::CheckMacroName(macros, units, except), name);
  if (!problem.empty()) {
    throw UsageError(problem);
  }
  return units;
}

// Finds the macro by what the user typed (the help text allows a name or an id) and returns its
// index in the list. An unknown one is a usage error that points to 'macro list'.
size_t FindOrFail(const model::MacroList& macros, const std::string& name) {
  const auto index = model::FindMacro(macros, name);
  if (!index) {
    throw UsageError("no macro is called '" + name + "' (see 'macro list')");
  }
  return *index;
}

// The count includes the subcommand word itself; for example, 'macro show NAME' needs exactly 2
// words.
void Operands(const std::vector<std::string>& words, size_t count, std::string_view usage) {
  if (words.size() != count) {
    throw UsageError("usage: macro " + std::string(usage));
  }
}

// Splits a store-wide record index into profile and record. With R records per profile, index 2R+5
// is shown as profile 3 and the key of record 5.
std::string KeyOfRecord(size_t global_index, const model::TextLookup& lookup) {
  const auto record = static_cast<uint16_t>(global_index % model::kRecordsPerProfile);
  return "profile " + std::to_string(global_index / model::kRecordsPerProfile + 1) + " " +
         model::KeyDisplayName(model::RowToKeyCode(record), lookup);
}

void List(StoreSession& store, Context& ctx) {
  std::vector<MacroSummary> list;
  // Read hands the data to a callback; the summaries are collected inside it and formatted after
  // it returns.
  store.Store().Read([&](const model::StoreData& data) {
    for (const auto& macro : data.macros) {
      list.push_back(Summary(macro));
    }
  });
  ctx.out += FormatMacroList(list, ctx.globals.json);
}

void Show(StoreSession& store, const std::string& name, Context& ctx) {
  MacroDetail detail;
  store.Store().Read([&](const model::StoreData& data) {
    const model::Macro& macro = data.macros[FindOrFail(data.macros, name)];
    detail.summary = Summary(macro);
    for (const auto& action : macro.Actions()) {
      detail.actions.push_back(model::FormatMacroAction(action));
    }
    // Each key is a store-wide record index, so it is split into profile (index /
    // kRecordsPerProfile, shown one-based) and record (the remainder) the same way KeyOfRecord
    // does.
    for (const size_t key : model::KeysPlayingMacro(data, macro.Id())) {
      // The store's fourth profile is no keyboard profile.
      if (key < model::kProfileCount * model::kRecordsPerProfile) {
        const auto record = static_cast<uint16_t>(key % model::kRecordsPerProfile);
        detail.played_by.emplace_back(
            static_cast<int>(key / model::kRecordsPerProfile) + 1,
            model::KeyDisplayName(model::RowToKeyCode(record), store.Lookup()));
      }
    }
  });
  ctx.out += FormatMacro(detail, ctx.globals.json);
}

// What 'macro add' needs once its words are checked. The cycle count stays 1 unless --cycles is
// given.
struct AddRequest {
  std::string name;
  std::vector<model::MacroAction> actions;
  int cycles = 1;
  bool drop_names = false;
};

// Checks everything the keyboard need not be asked about.
AddRequest ParseAdd(const CommandArgs& parsed, Context& ctx) {
  // Three words: 'add', NAME and ACTIONS.
  Operands(parsed.operands, 3, "add NAME ACTIONS [--cycles N]");
  AddRequest request;
  request.name = parsed.operands[1];
  // Checked against an empty list, so only the rules that hold without the keyboard's macros apply
  // here. The name is checked again against the real list in Add.
  MacroName(request.name, {}, std::nullopt);
  if (const auto cycles = parsed.Option("cycles")) {
    // --cycles must lie between kMinCycleCount and kMaxCycleCount.
    request.cycles = ParseInt(*cycles, model::kMinCycleCount, model::kMaxCycleCount, "--cycles");
  }
  const model::TextLookup lookup = [&texts = ctx.texts](std::string_view key) {
    return texts.Text(key);
  };
  // Macro actions are parsed with the same text lookup that key names use, so an unknown key
  // inside an action is reported before the keyboard is opened.
  auto actions = model::ParseMacroActions(parsed.operands[2], lookup);
  if (!actions.ok()) {
    throw UsageError(DescribeMacroActionsError(actions, ctx.texts));
  }
  request.actions = std::move(actions.actions);
  return request;
}

// The keyboard stores names only while there is room for them; without room
// the name would turn into a default one at the next read. Refused unless the
// user says the names may go.
void KeepNameOrRefuse(StoreSession& store, const model::MacroList& macros, const std::string& name,
                      bool drop_names) {
  // Returns at once when names may be dropped, or when the area plan is anything but
  // kWithoutNames. Only the remaining case throws, before the store is edited.
  if (drop_names || model::PlanMacroArea(macros, store.Keyboard().MacroCapacity()) !=
                        model::MacroAreaPlan::kWithoutNames) {
    return;
  }
  throw Failure("the keyboard has no room left for macro names, so '" + name +
                "' would not be kept (nothing was changed); delete or shorten macros, or add "
                "--drop-names to store the macros without their names");
}

void Add(StoreSession& store, const AddRequest& request, Context& ctx) {
  // Works on a copy of the list, so a refusal below leaves the store untouched. The copy replaces
  // the store's list only after every check has passed.
  model::MacroList macros = store.Store().Macros();
  const std::u16string name = MacroName(request.name, macros, std::nullopt);
  const auto added = model::AddMacro(macros, name, request.actions, request.cycles);
  // Any AddMacroError other than kNone is reported with the text for the macro-count limit.
  if (added.error != model::AddMacroError::kNone) {
    throw Failure(ctx.texts.FormatNumber("MACRO_ERR_MAX", model::kMaxMacros,
                                         ctx.texts.CurrentLanguageSlot()));
  }
  // Checked on the list that already holds the new macro, so the new name and actions count toward
  // the room.
  KeepNameOrRefuse(store, macros, request.name, request.drop_names);
  store.Store().Edit([&](model::StoreData& data) { data.macros = std::move(macros); });
  // Unlike Delete, no rewrite of every profile's matrix is asked for.
  store.SaveAndWrite(false);
  ctx.out += FormatDone("added macro " + std::to_string(added.id) + ": " + ShownName(request.name) +
                            " (" + std::to_string(request.actions.size()) + " actions)",
                        ctx.globals.json);
}

void Delete(StoreSession& store, const std::string& name, Context& ctx) {
  model::DeletedMacro deleted;
  int id = 0;
  // The lookup runs inside Edit, so an unknown name throws from the callback before DeleteMacro is
  // called.
  store.Store().Edit([&](model::StoreData& data) {
    const size_t index = FindOrFail(data.macros, name);
    id = data.macros[index].Id();
    deleted = model::DeleteMacro(data, index);
  });
  // The macros after it move up one place, and the keyboard's matrices name
  // macros by place: every profile's matrix is written again, not only those
  // of the keys that played it.
  store.SaveAndWrite(true);
  std::string text = "deleted macro " + std::to_string(id) + ": " + ShownName(name);
  // Names each key DeleteMacro set back to default, e.g. "; back to default: profile 1 Caps Lock,
  // profile 2 F1".
  for (size_t i = 0; i < deleted.keys_reset.size(); ++i) {
    text += (i == 0 ? "; back to default: " : ", ") +
            KeyOfRecord(deleted.keys_reset[i], store.Lookup());
  }
  ctx.out += FormatDone(text, ctx.globals.json);
}

void Rename(StoreSession& store, const std::string& old_name, const std::string& new_name,
            bool drop_names, Context& ctx) {
  model::MacroList macros = store.Store().Macros();
  const size_t index = FindOrFail(macros, old_name);
  // The macro's own index is passed as except.
  const std::u16string name = MacroName(new_name, macros, index);
  // A trial copy carrying the new name, so the room check sees the changed name length before the
  // store is edited.
  model::MacroList renamed = macros;
  renamed[index].SetName(name);
  KeepNameOrRefuse(store, renamed, new_name, drop_names);
  // Only after the check does the store's own list change.
  store.Store().Edit([&](model::StoreData& data) { data.macros[index].SetName(name); });
  store.SaveAndWrite(false);
  ctx.out += FormatDone(
      "renamed macro " + std::to_string(macros[index].Id()) + " to " + ShownName(new_name),
      ctx.globals.json);
}

}  // namespace

void RunMacro(const Args& args, Context& ctx) {
  // --cycles is taken as an option and --drop-names as a flag for every subcommand; the checks
  // just below refuse them where they do not belong.
  const auto parsed = SplitCommandArgs(args, {"cycles"}, {"drop-names"});
  const auto& words = parsed.operands;
  // An empty command line gives an empty subcommand, which falls through to the full usage.
  const std::string sub = words.empty() ? "" : words[0];
  if (sub != "add" && parsed.Option("cycles")) {
    throw UsageError("--cycles goes with 'macro add' only");
  }
  const bool drop_names = parsed.Flag("drop-names");
  if (drop_names && sub != "add" && sub != "rename") {
    throw UsageError("--drop-names goes with 'macro add' and 'macro rename' only");
  }
  // Every word count is checked before the store is opened, so a usage error reads and writes
  // nothing.
  if (sub == "list") {
    Operands(words, 1, "list");
  } else if (sub == "show" || sub == "delete") {
    Operands(words, 2, sub + " NAME");
  } else if (sub == "rename") {
    Operands(words, 3, "rename OLD NEW");
    // The new name's own rules are checked early against an empty list; the duplicate check waits
    // for Rename.
    MacroName(words[2], {}, std::nullopt);
  } else if (sub != "add") {
    throw UsageError(std::string(kUsage));
  }
  // Only add is parsed up front. The other subcommands get a default request, of which only
  // drop_names is then set.
  AddRequest request = sub == "add" ? ParseAdd(parsed, ctx) : AddRequest{};
  request.drop_names = drop_names;

  // list and show only read; add, delete and rename open the store for writing.
  const bool reads = sub == "list" || sub == "show";
  StoreSession store(ctx, reads ? StoreAccess::kReads : StoreAccess::kWrites);
  store.Load();
  if (sub == "list") {
    List(store, ctx);
  } else if (sub == "show") {
    Show(store, words[1], ctx);
  } else if (sub == "add") {
    Add(store, request, ctx);
  } else if (sub == "delete") {
    Delete(store, words[1], ctx);
  } else {
    // Only rename can reach this branch, since every other word was refused above.
    Rename(store, words[1], words[2], drop_names, ctx);
  }
  for (auto& message : store.TakeMessages()) {
    ctx.warnings.push_back(std::move(message));
  }
}

}  // namespace kelvoran::cli
