// SPDX-License-Identifier: GPL-3.0-or-later
// The program's command line. The two historic switches "/Start" and "/Kill"
// (any letter case) work alongside their Linux spellings; arguments the program
// does not know are ignored, so Qt's own options pass through untouched.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::app {

enum class StartAction {
  kRun,      // start (or signal the running instance to open its window)
  kKill,     // tell the running instance to exit, then end at once
  kHelp,     // print the usage and end
  kVersion,  // print the version and end
  kError,    // a known option with an unusable value; `error` says why
};

struct CommandLine {
  StartAction action = StartAction::kRun;
  bool start_in_tray = false;  // "/Start": no automatic showing of the window
  bool simulate = false;       // run against the simulated keyboard
  std::string simulate_state;  // its state file; empty for a fresh keyboard
  std::vector<std::string> ignored;
  std::string error;
};

// Longest state-file path taken from the command line (bytes).
inline constexpr size_t kMaxStatePathBytes = 4095;

// Reads the arguments after the program name, in order. "/Kill" (or "--kill"),
// "--help" and "--version" end the reading: later arguments are not looked at.
CommandLine ParseCommandLine(std::span<const std::string_view> args);
CommandLine ParseCommandLine(int argc, const char* const* argv);

// Why no window system can be reached, checked before Qt would abort on it;
// empty when a display or a Qt platform is named. `variable` reads one
// environment variable (empty when unset).
std::string NoDisplayProblem(const CommandLine& line,
                             const std::function<std::string(const char*)>& variable);

// The text "--help" prints.
std::string UsageText(std::string_view program_name);

}  // namespace kelvoran::app
