// SPDX-License-Identifier: GPL-3.0-or-later
// export, import: the keyboard's settings to and from a readable JSON file,
// through the operations both front ends share (exchange/keyboard_exchange.h).
#include "cli/cli_error.h"
#include "cli/colour_set_files.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/store_session.h"
#include "exchange/keyboard_exchange.h"

namespace kelvoran::cli {
namespace {

std::string OneFileOperand(const CommandArgs& parsed, std::string_view usage) {
  // Exactly one non-empty operand is accepted.
  if (parsed.operands.size() != 1 || parsed.operands[0].empty()) {
    throw UsageError("usage: " + std::string(usage));
  }
  return parsed.operands[0];
}

exchange::ExchangeSetup Setup(StoreSession& store, Context& ctx) {
  // `UserLightingFiles` makes the per-user folder before the export or import starts, and may
  // itself throw a Failure.
  return exchange::ExchangeSetup{store.Store(), ctx.session.Protocol(),
                                 UserLightingFiles(ctx.env, ctx.program_paths), ctx.texts};
}

std::string Counted(size_t count, const std::string& what) {
  // The plural is the word plus "s". For example, 0 gives "0 profiles" and 1 gives "1 profile".
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

void TakeWarnings(std::vector<std::string>& warnings, Context& ctx) {
  // The strings are moved out, so the source vector is left holding moved-from strings.
  for (auto& warning : warnings) {
    ctx.warnings.push_back(std::move(warning));
  }
}

}  // namespace

void RunExport(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {"profile"}, {});
  const std::string file = OneFileOperand(parsed, "export [--profile N] FILE.json|-");
  const auto profile = ProfileOption(parsed);

  // Export opens the store for reading and loads it. Import below opens it for writing and calls
  // no `Load` here.
  StoreSession store(ctx, StoreAccess::kReads);
  store.Load();
  exchange::ExchangeSetup setup = Setup(store, ctx);
  std::string json;
  const bool to_stdout = file == kStandardOutput;
  // "-" keeps the document in `json` for standard output; any other name writes the file.
  exchange::ExchangeResult result = to_stdout ? exchange::ExportKeyboardText(setup, json, profile)
                                              : exchange::ExportKeyboard(setup, file, profile);
  if (!result.status) {
    throw Failure(result.status.reason());
  }
  // Warnings still go to stderr when the document is the output, so stdout stays the document
  // alone.
  TakeWarnings(result.warnings, ctx);
  if (to_stdout) {
    // The document is the output; a report after it would spoil it.
    ctx.out += json;
    ctx.out_is_file = true;
    return;
  }
  ctx.out += FormatDone("exported " + Counted(result.profiles, "profile") + " and " +
                            Counted(result.macros, "macro") + " to " + file,
                        ctx.globals.json);
}

void RunImport(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {});
  const std::string file = OneFileOperand(parsed, "import FILE.json");

  StoreSession store(ctx, StoreAccess::kWrites);
  exchange::ExchangeSetup setup = Setup(store, ctx);
  exchange::ExchangeResult result = exchange::ImportKeyboard(setup, file);
  // A refusal is checked first, and its message states that nothing changed.
  if (result.refusal) {
    throw Failure("import refused, nothing was changed: " + result.refusal->Describe());
  }
  if (!result.status) {
    // The store's own words for its failure, then what the import got done.
    try {
      // Any Failure that leaves the try block, whether from `store.Fail` or the next line, gets
      // `result.Progress()` appended by the catch.
      if (result.store_failed || result.status.reason().starts_with(model::kNotKeptReason)) {
        store.Fail(result.status.reason());
      }
      throw Failure(result.status.reason());
    } catch (const Failure& failure) {
      throw Failure(failure.what() + result.Progress());
    }
  }
  TakeWarnings(result.warnings, ctx);
  // The store's messages follow the exchange warnings on stderr.
  for (auto& message : store.TakeMessages()) {
    ctx.warnings.push_back(std::move(message));
  }
  // The working file is updated only on the success path, after all warnings are gathered.
  store.UpdateWorkingFile();
  ctx.out +=
      FormatDone("imported " + Counted(result.profiles, "profile") + " and " +
                     Counted(result.macros, "macro") + " from " + file +
                     (result.verified ? "; the keyboard read back equal" : " (not verified)"),
                 ctx.globals.json);
}

}  // namespace kelvoran::cli
