// SPDX-License-Identifier: GPL-3.0-or-later
// backup, restore, reset: the whole store to and from a profile file, and the
// return to factory settings, as the main window's menu and defaults button
// do them.
#include <numeric>

#include "cli/cli_error.h"
#include "cli/colour_set_files.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "cli/store_session.h"
#include "model/colour_map.h"
#include "model/profile_params.h"

namespace kelvoran::cli {
namespace {

std::filesystem::path OneFile(const Args& args, std::string_view command,
                              std::string_view operand = "FILE") {
  const auto parsed = SplitCommandArgs(args, {}, {});
  if (parsed.operands.size() != 1 || parsed.operands[0].empty()) {
    throw UsageError("usage: " + std::string(command) + " " + std::string(operand));
  }
  return parsed.operands[0];
}

void TakeWarnings(StoreSession& store, Context& ctx) {
  for (auto& message : store.TakeMessages()) {
    ctx.warnings.push_back(std::move(message));
  }
}

// The profile's colour-set file back to the shipped sets, and its selected
// set sent to the keyboard.
model::StoreStatus ResetColours(Context& ctx, device::CommandProtocol& protocol, int profile) {
  std::vector<int> numbers(model::kMaxKeyNumber + 1);
  std::iota(numbers.begin(), numbers.end(), 0);
  const auto colours = ResetColourSets(ctx.env, ctx.program_paths, profile, numbers);
  model::ColourMap map;
  for (const auto& [number, colour] : colours.keys) {
    map.StoreKeyColour(profile, static_cast<size_t>(number), colour);
  }
  if (const auto sent = model::SendColourMap(protocol, map, profile);
      sent != device::CommandResult::kSuccess) {
    return model::StoreStatus::Failure("sending the colours of profile " +
                                       std::to_string(profile + 1) + " failed (" +
                                       std::to_string(static_cast<int>(sent)) + ")");
  }
  return {};
}

}  // namespace

void RunBackup(const Args& args, Context& ctx) {
  const std::filesystem::path file = OneFile(args, "backup", "FILE|-");
  StoreSession store(ctx, StoreAccess::kReads);
  store.Load();
  if (file == kStandardOutput) {
    ctx.out += store.Store().EncodeStore();
    ctx.out_is_file = true;
    return;
  }
  const model::StoreStatus saved = store.Store().Backup(file);
  if (!saved) {
    throw Failure("cannot write the backup: " + saved.reason());
  }
  ctx.out +=
      FormatDone("saved all three profiles and the macros to " + file.string(), ctx.globals.json);
}

void RunRestore(const Args& args, Context& ctx) {
  const std::filesystem::path file = OneFile(args, "restore");
  StoreSession store(ctx, StoreAccess::kWrites);
  // The working file gets the restored store only when it exists, as it does
  // once the keyboard has been read.
  if (const auto folder = store.Store().EnsureUserFolder(); !folder) {
    throw Failure("cannot create the per-user folder: " + folder.reason());
  }
  const model::StoreStatus restored = store.Store().Restore(file);
  if (!restored) {
    // Refused files leave the store and the keyboard as they were; a failed
    // write says what the keyboard did.
    if (store.Store().ApplyPending()) {
      store.Fail(restored.reason());
    }
    throw Failure("restore refused, nothing was changed: " + restored.reason());
  }
  TakeWarnings(store, ctx);
  store.UpdateWorkingFile();
  ctx.out += FormatDone("restored all three profiles and the macros from " + file.string(),
                        ctx.globals.json);
}

void RunReset(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {"yes"});
  if (!parsed.operands.empty()) {
    throw UsageError("reset takes no arguments besides --yes");
  }
  if (!parsed.Flag("yes")) {
    throw UsageError(
        "reset needs --yes: it returns the key assignments and lighting of all three profiles "
        "to factory settings");
  }
  StoreSession store(ctx, StoreAccess::kWrites);
  store.Load();
  model::DeviceInfo info;
  Check(ctx.session.Protocol().ReadDeviceInfo(info.bytes), "reading the information block");
  model::ProfileLightingReset reset_colours;
  if (model::OffersEffect(info.EffectSlots(), model::kPerKeyColourEffect)) {
    reset_colours = [&ctx](device::CommandProtocol& protocol, int profile) {
      return ResetColours(ctx, protocol, profile);
    };
  }
  if (const model::StoreStatus reset = store.Operations().RestoreDefaults(reset_colours); !reset) {
    store.Fail(reset.reason());
  }
  TakeWarnings(store, ctx);
  store.UpdateWorkingFile();
  ctx.out += FormatDone("all three profiles are back to factory settings; profile 1 is active",
                        ctx.globals.json);
}

}  // namespace kelvoran::cli
