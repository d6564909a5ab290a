// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the command line: the global options, the command and its words,
// and the value parsers every command shares. The words are taken apart by
// CLI11; the values are checked here, with our messages. Nothing here talks
// to the keyboard; every mistake is a UsageError.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/rgb.h"

namespace kelvoran::cli {

struct GlobalOptions {
  bool simulate = false;
  std::optional<std::filesystem::path> state_file;  // only with simulate
  bool trace = false;
  bool json = false;
  bool no_verify = false;  // writes are not read back
  bool help = false;
  bool version = false;
};

struct CommandLine {
  GlobalOptions globals;
  std::string command;  // empty when none was given
  std::vector<std::string> args;
};

// Global options come before the command; --json, --trace, --no-verify and
// --help are also taken from among the command's words (before a "--"), as
// users tend to put them last.
CommandLine ParseCommandLine(const std::vector<std::string>& argv);

// The command's words split into options and operands, GNU style: "--name
// VALUE" or "--name=VALUE" for the options in `with_value`, bare flags for
// those in `flags`, "--" ends the options. Anything else starting with "--"
// (or a single "-" and a letter) is unknown.
struct CommandArgs {
  std::vector<std::pair<std::string, std::string>> options;  // name without dashes
  std::vector<std::string> operands;
  bool help = false;

  std::optional<std::string> Option(std::string_view name) const;
  bool Flag(std::string_view name) const { return Option(name).has_value(); }
};
CommandArgs SplitCommandArgs(const std::vector<std::string>& args,
                             const std::vector<std::string_view>& with_value,
                             const std::vector<std::string_view>& flags);

// A decimal number in [low, high]; `what` names it in the message.
int ParseInt(std::string_view text, int low, int high, std::string_view what);
// A profile number 1..3 as users count; returns 0..2.
int ParseProfile(std::string_view text);
// The --profile option of `args`, or nothing.
std::optional<int> ProfileOption(const CommandArgs& args);
// "RRGGBB" (an optional leading '#'), hexadecimal.
model::Rgb ParseColour(std::string_view text);
// Decimal or 0x-prefixed hexadecimal, up to `max`.
uint32_t ParseUnsigned(std::string_view text, uint32_t max, std::string_view what);

std::string Lower(std::string_view text);

}  // namespace kelvoran::cli
