// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/command_line.h"

#include "text/ini_file.h"

namespace kelvoran::app {

namespace {

// The option's bare spelling; "--simulate=FILE" is read as this prefix followed by '=' and the
// path.
constexpr std::string_view kSimulateOption = "--simulate";

// Compares with text::EqualsIgnoreCase, so "/kill", "/KILL" and "--Kill" all count as the kill
// switch, while "--help" and "--version" below are matched exactly.
bool IsSwitch(std::string_view arg, std::string_view windows_name, std::string_view linux_name) {
  return text::EqualsIgnoreCase(arg, windows_name) || text::EqualsIgnoreCase(arg, linux_name);
}

// "--simulate" or "--simulate=FILE"; false for anything else.
bool ReadSimulate(std::string_view arg, CommandLine& line) {
  if (!arg.starts_with(kSimulateOption)) {
    return false;
  }
  // What follows the option: "" for "--simulate", "=state.bin" for "--simulate=state.bin", "d" for
  // "--simulated" (refused just below).
  std::string_view rest = arg.substr(kSimulateOption.size());
  if (!rest.empty() && rest.front() != '=') {
    return false;  // "--simulated" and the like are not ours
  }
  line.simulate = true;
  if (rest.empty()) {
    return true;
  }
  // Drops the '='. "--simulate=" leaves an empty path, which keeps simulate_state empty, the same
  // as no file.
  rest.remove_prefix(1);
  // A 4095-byte path is taken and a 4096-byte one is refused. Returning true with kError makes
  // ParseCommandLine stop at once.
  if (rest.size() > kMaxStatePathBytes) {
    line.action = StartAction::kError;
    line.error = "--simulate: the state file path is longer than " +
                 std::to_string(kMaxStatePathBytes) + " bytes";
    return true;
  }
  line.simulate_state = std::string(rest);
  return true;
}

}  // namespace

// Arguments are taken in order. Kill, help and version return on the spot, so "--start --help
// --kill" gives kHelp with start_in_tray already true. Start and simulate set flags and move on.
// Anything else is kept in `ignored`.
CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine line;
  for (std::string_view arg : args) {
    if (IsSwitch(arg, "/Kill", "--kill")) {
      line.action = StartAction::kKill;
      return line;
    }
    if (arg == "--help" || arg == "-h") {
      line.action = StartAction::kHelp;
      return line;
    }
    if (arg == "--version") {
      line.action = StartAction::kVersion;
      return line;
    }
    if (IsSwitch(arg, "/Start", "--start")) {
      line.start_in_tray = true;
      continue;
    }
    // ReadSimulate also returns true for an unusable path, so the action has to be checked to tell
    // that case from a good option.
    if (ReadSimulate(arg, line)) {
      if (line.action == StartAction::kError) {
        return line;
      }
      continue;
    }
    // Unknown arguments are kept in their order so NoDisplayProblem can find Qt's "-platform"
    // among them.
    line.ignored.emplace_back(arg);
  }
  return line;
}

// Skips argv[0], the program name, and any null entry. The views point into argv only until the
// parser copies them into strings.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) {
      args.emplace_back(argv[i]);
    }
  }
  return ParseCommandLine(args);
}

// Any one non-empty variable ends the check with no problem. Only when all three are empty are the
// ignored arguments searched. Either "-platform NAME", given as two arguments, or "-platform=NAME"
// then counts as a named platform.
std::string NoDisplayProblem(const CommandLine& line,
                             const std::function<std::string(const char*)>& variable) {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
    if (!variable(name).empty()) {
      return {};
    }
  }
  // Qt's own "-platform NAME" passes through among the ignored arguments.
  for (const std::string& argument : line.ignored) {
    if (argument == "-platform" || argument.starts_with("-platform=")) {
      return {};
    }
  }
  return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set; start it in a desktop session";
}

// Only the program name varies; the rest is fixed text.
std::string UsageText(std::string_view program_name) {
  std::string usage = "usage: ";
  usage += program_name;
  usage +=
      " [/Start | --start] [/Kill | --kill] [--simulate[=STATEFILE]] [--help] [--version]\n"
      "\n"
      "Keeps a keyboard configuration utility in the system tray.\n"
      "\n"
      "  /Start, --start         stay in the tray when the keyboard is found (with no\n"
      "                          tray the window shows, as without it)\n"
      "  /Kill, --kill           tell the running instance to exit, then exit\n"
      "  --simulate[=STATEFILE]  use the simulated keyboard (memory kept in STATEFILE)\n"
      "  --help                  show this text\n"
      "  --version               show the version\n"
      "\n"
      "Starting the program while it runs opens the running instance's window.\n"
      "Other arguments are ignored.\n"
      "\n"
      "Exit status: 0 after a normal exit, 1 when the program cannot start (its data\n"
      "files are missing or there is no display), 2 usage error.\n";
  return usage;
}

}  // namespace kelvoran::app
