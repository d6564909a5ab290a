// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoranctl: the command-line front end over the core library.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/help.h"
#include "cli/session.h"
#include "text/unicode.h"

namespace kelvoran::cli {
namespace {

using RunFunction = void (*)(const Args&, Context&);

struct CommandEntry {
  std::string_view name;
  RunFunction run;
};

constexpr std::array<CommandEntry, 17> kCommands = {{
    {"devices", RunDevices},
    {"doctor", RunDoctor},
    {"info", RunInfo},
    {"profile", RunProfile},
    {"lighting", RunLighting},
    {"colour", RunColour},
    {"keys", RunKeys},
    {"assign", RunAssign},
    {"macro", RunMacro},
    {"backup", RunBackup},
    {"restore", RunRestore},
    {"reset", RunReset},
    {"export", RunExport},
    {"import", RunImport},
    {"pending", RunPending},
    {"diff", RunDiff},
    {"sim", RunSim},
}};

RunFunction FindCommand(std::string_view name) {
  for (const auto& entry : kCommands) {
    if (entry.name == name || (name == "color" && entry.name == "colour")) {
      return entry.run;
    }
  }
  return nullptr;
}

void Print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Names and words come from the keyboard, from files and from other
// programs (doctor's process names): a control character among them must
// not reach the terminal as one. Every line the tool writes for people goes
// through here; --json documents are escaped by the JSON writer instead, and
// a file's bytes written to standard output go out as they are.
std::string ForTerminal(const std::string& text) {
  return text::EscapeControlCharacters(text, true);
}

void PrintError(const std::string& message) {
  const std::string line = "kelvoranctl: " + text::EscapeControlCharacters(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// Output that did not arrive (a full disk behind a redirection, a closed
// pipe) is a failure, not a success with nothing in the file.
void FinishOutput() {
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    throw Failure(std::string("cannot write to standard output: ") + std::strerror(errno));
  }
}

int Run(const std::vector<std::string>& argv) {
  const CommandLine line = ParseCommandLine(argv);
  if (line.globals.version) {
    Print(VersionText());
    return kExitOk;
  }
  if (line.command == "help") {
    const std::string text = line.args.empty() ? ToolHelp() : CommandHelp(line.args[0]);
    if (text.empty()) {
      throw UsageError("unknown command '" + line.args[0] + "'");
    }
    Print(text);
    return kExitOk;
  }
  if (line.command.empty()) {
    if (line.globals.help) {
      Print(ToolHelp());
      return kExitOk;
    }
    throw UsageError("no command given (try 'kelvoranctl --help')");
  }
  const RunFunction run = FindCommand(line.command);
  if (run == nullptr) {
    throw UsageError("unknown command '" + line.command + "' (try 'kelvoranctl --help')");
  }
  if (line.globals.help) {
    Print(CommandHelp(line.command == "color" ? "colour" : line.command));
    return kExitOk;
  }

  const text::Environment env = text::Environment::FromProcess();
  const text::AppPaths paths = text::BuildProcessPaths();
  // Without its texts every name would print as "#Error": say so instead.
  if (std::string problem = text::DataFileProblem(paths.program_folder / text::kEnglishLanguageFile,
                                                  paths.program_folder_candidates);
      !problem.empty()) {
    throw Failure("the language file is missing: " + problem);
  }
  // Scripts read and write these words, so they stay English whatever the
  // tray shows.
  const text::Texts texts = text::Texts::Fixed(paths.program_folder, 0);
  Session session(line.globals);
  ArmSimulatorFaults(session);
  std::string out;
  std::vector<std::string> warnings;
  bool out_is_file = false;
  Context ctx{line.globals, session, env, paths, texts, out, warnings, out_is_file};
  try {
    run(line.args, ctx);
  } catch (const Failure&) {
    // What reached the keyboard before the failure is in its memory now.
    session.SaveSimulatorState();
    throw;
  }
  session.SaveSimulatorState();
  Print(out_is_file || line.globals.json ? out : ForTerminal(out));
  for (const auto& warning : warnings) {
    PrintError(warning);
  }
  FinishOutput();
  return kExitOk;
}

}  // namespace
}  // namespace kelvoran::cli

int main(int argc, char** argv) {
  using namespace kelvoran::cli;
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    return Run(args);
  } catch (const UsageError& error) {
    PrintError(error.what());
    return kExitUsage;
  } catch (const Failure& error) {
    PrintError(error.what());
    return kExitFailure;
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kExitFailure;
  }
}
