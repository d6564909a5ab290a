// SPDX-License-Identifier: GPL-3.0-or-later
// The commands. Each reads its own words first (a UsageError before anything
// is sent), then talks to the keyboard through the session and appends what
// it shows to `out`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/session.h"
#include "text/app_paths.h"
#include "text/environment.h"
#include "text/language.h"

namespace kelvoran::cli {

struct Context {
  const GlobalOptions& globals;
  Session& session;
  const text::Environment& env;
  const text::AppPaths& program_paths;  // without the per-user paths
  const text::Texts& texts;
  std::string& out;
  // Printed on stderr after a successful run, one line each.
  std::vector<std::string>& warnings;
  // `out` holds a file's bytes (FILE given as "-"): printed as they are, not
  // as text for a terminal.
  bool& out_is_file;
};

// The FILE operand that stands for standard output.
inline constexpr std::string_view kStandardOutput = "-";

using Args = std::vector<std::string>;

void RunDevices(const Args& args, Context& ctx);
void RunDoctor(const Args& args, Context& ctx);
void RunInfo(const Args& args, Context& ctx);
void RunProfile(const Args& args, Context& ctx);
void RunLighting(const Args& args, Context& ctx);
void RunColour(const Args& args, Context& ctx);
void RunSim(const Args& args, Context& ctx);
void RunKeys(const Args& args, Context& ctx);
void RunAssign(const Args& args, Context& ctx);
void RunMacro(const Args& args, Context& ctx);
void RunBackup(const Args& args, Context& ctx);
void RunRestore(const Args& args, Context& ctx);
void RunReset(const Args& args, Context& ctx);
void RunExport(const Args& args, Context& ctx);
void RunImport(const Args& args, Context& ctx);
void RunPending(const Args& args, Context& ctx);
void RunDiff(const Args& args, Context& ctx);

// Tests of verification set KELVORAN_SIM_FLIP_AFTER_WRITE=AREA:OFFSET: the
// simulated keyboard then stores that byte inverted at the next write that
// covers it. Ignored without the simulator; a malformed value is a Failure.
void ArmSimulatorFaults(Session& session);

// Shared by the commands: the keyboard's active profile 0..2.
int ReadActiveProfile(device::CommandProtocol& protocol);
// A Failure naming `what` unless `result` is success.
void Check(device::CommandResult result, std::string_view what);

}  // namespace kelvoran::cli
