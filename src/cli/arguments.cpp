// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/arguments.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <charconv>

#include "cli/cli_error.h"
#include "device/keyboard_facts.h"

namespace kelvoran::cli {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// CLI11 takes the words last first.
std::vector<std::string> Reversed(const std::vector<std::string>& words) {
  return {words.rbegin(), words.rend()};
}

// A flag is there or not: "--json=false" is a mistake, not a way to turn it off.
CLI::Option* AddFlag(CLI::App& app, const std::string& names, bool& value) {
  return app.add_flag(names, value)->disable_flag_override();
}

// The two mistakes CLI11 finds itself, in our words; its messages start with
// the option's name. Any other message is passed on, as one line.
[[noreturn]] void ThrowUsage(const CLI::ParseError& error,
                             const std::vector<std::string_view>& with_value,
                             const std::vector<std::string_view>& flags) {
  const std::string_view what = error.what();
  for (const auto name : with_value) {
    if (StartsWith(what, "--" + std::string(name) + ":")) {
      throw UsageError("option '--" + std::string(name) + "' needs a value");
    }
  }
  for (const auto name : flags) {
    if (StartsWith(what, std::string(name) + " was given")) {
      throw UsageError("option '--" + std::string(name) + "' takes no value");
    }
  }
  std::string line(what);
  std::replace(line.begin(), line.end(), '\n', ' ');
  throw UsageError(line);
}

// CLI11 keeps a "--" among the words it does not take; any other is an option
// nobody asked for.
void RefuseUnknown(const std::vector<std::string>& left_over) {
  for (const auto& word : left_over) {
    if (word != "--") {
      throw UsageError("unknown option '" + word + "'");
    }
  }
}

// The global options before the command. Parsing stops at the first word
// that is not one (the command), which with everything after it is returned.
std::vector<std::string> ParseGlobals(const std::vector<std::string>& argv,
                                      GlobalOptions& globals) {
  CLI::App app;
  app.set_help_flag();  // help.cpp has the texts
  app.prefix_command();
  std::string state_file;
  CLI::Option* simulate = app.add_flag("--simulate{}", state_file);
  AddFlag(app, "--trace", globals.trace);
  AddFlag(app, "--json", globals.json);
  AddFlag(app, "--no-verify", globals.no_verify);
  AddFlag(app, "-h,--help", globals.help);
  AddFlag(app, "--version", globals.version);
  try {
    app.parse(Reversed(argv));
  } catch (const CLI::ParseError& error) {
    ThrowUsage(error, {}, {"trace", "json", "no-verify", "help", "version"});
  }
  std::vector<std::string> rest = app.remaining();
  // "--simulate=" reads as the bare flag to CLI11, but an empty name in a
  // script would quietly run against a fresh keyboard and save nothing.
  const auto globals_end = argv.end() - static_cast<std::ptrdiff_t>(rest.size());
  if (std::find(argv.begin(), globals_end, "--simulate=") != globals_end) {
    throw UsageError("--simulate= needs a state file name");
  }
  globals.simulate = simulate->count() > 0;
  if (!state_file.empty()) {
    globals.state_file = std::filesystem::path(state_file);
  }
  if (!rest.empty() && rest.front() == "--") {
    rest.erase(rest.begin());
  } else if (!rest.empty() && StartsWith(rest.front(), "-") && rest.front() != "-") {
    throw UsageError("unknown option '" + rest.front() + "'");
  }
  return rest;
}

// --json, --trace, --no-verify and --help among the command's words (before a
// "--"); every other word stays, in its order, for the command.
std::vector<std::string> TakeLateGlobals(const std::vector<std::string>& words,
                                         GlobalOptions& globals) {
  CLI::App app;
  app.set_help_flag();
  app.allow_extras();
  bool json = false;
  bool trace = false;
  bool no_verify = false;
  bool help = false;
  AddFlag(app, "--json", json);
  AddFlag(app, "--trace", trace);
  AddFlag(app, "--no-verify", no_verify);
  AddFlag(app, "-h,--help", help);
  try {
    app.parse(Reversed(words));
  } catch (const CLI::ParseError& error) {
    ThrowUsage(error, {}, {"json", "trace", "no-verify", "help"});
  }
  globals.json = globals.json || json;
  globals.trace = globals.trace || trace;
  globals.no_verify = globals.no_verify || no_verify;
  globals.help = globals.help || help;
  return app.remaining();
}

}  // namespace

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

CommandLine ParseCommandLine(const std::vector<std::string>& argv) {
  CommandLine line;
  std::vector<std::string> rest = ParseGlobals(argv, line.globals);
  if (rest.empty()) {
    return line;
  }
  line.command = rest.front();
  rest.erase(rest.begin());
  line.args = TakeLateGlobals(rest, line.globals);
  return line;
}

std::optional<std::string> CommandArgs::Option(std::string_view name) const {
  for (auto it = options.rbegin(); it != options.rend(); ++it) {
    if (it->first == name) {
      return it->second;
    }
  }
  return std::nullopt;
}

CommandArgs SplitCommandArgs(const std::vector<std::string>& args,
                             const std::vector<std::string_view>& with_value,
                             const std::vector<std::string_view>& flags) {
  CommandArgs out;
  CLI::App app;
  app.set_help_flag();
  // Unknown options are refused below, with our message; without this a
  // "--" alone would already be one to CLI11.
  app.allow_extras();
  std::vector<std::string> values(with_value.size());
  std::vector<CLI::Option*> value_options;
  for (size_t i = 0; i < with_value.size(); ++i) {
    value_options.push_back(app.add_option("--" + std::string(with_value[i]), values[i])
                                ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast));
  }
  std::vector<CLI::Option*> flag_options;
  for (const auto name : flags) {
    flag_options.push_back(app.add_flag("--" + std::string(name))->disable_flag_override());
  }
  AddFlag(app, "-h,--help", out.help);
  app.add_option("operands", out.operands);
  try {
    app.parse(Reversed(args));
  } catch (const CLI::ParseError& error) {
    ThrowUsage(error, with_value, flags);
  }
  RefuseUnknown(app.remaining());
  for (size_t i = 0; i < with_value.size(); ++i) {
    if (value_options[i]->count() > 0) {
      out.options.emplace_back(with_value[i], values[i]);
    }
  }
  for (size_t i = 0; i < flags.size(); ++i) {
    if (flag_options[i]->count() > 0) {
      out.options.emplace_back(flags[i], "");
    }
  }
  return out;
}

int ParseInt(std::string_view text, int low, int high, std::string_view what) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low ||
      value > high) {
    throw UsageError(std::string(what) + " must be a number from " + std::to_string(low) + " to " +
                     std::to_string(high) + ", not '" + std::string(text) + "'");
  }
  return value;
}

int ParseProfile(std::string_view text) {
  return ParseInt(text, 1, device::kProfileCount, "the profile") - 1;
}

std::optional<int> ProfileOption(const CommandArgs& args) {
  const auto text = args.Option("profile");
  if (!text) {
    return std::nullopt;
  }
  return ParseProfile(*text);
}

model::Rgb ParseColour(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '#') {
    digits.remove_prefix(1);
  }
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.size() != 6 || error != std::errc() || end != digits.data() + digits.size()) {
    throw UsageError("a colour is six hexadecimal digits RRGGBB, not '" + std::string(text) + "'");
  }
  return model::Rgb{static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value)};
}

uint32_t ParseUnsigned(std::string_view text, uint32_t max, std::string_view what) {
  std::string_view digits = text;
  int base = 10;
  if (digits.size() > 2 && (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")) {
    digits.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value > max) {
    throw UsageError(std::string(what) + " must be a number up to " + std::to_string(max) +
                     ", not '" + std::string(text) + "'");
  }
  return value;
}

}  // namespace kelvoran::cli
