#include "cli/arguments.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "cli/cli_error.h"

namespace kelvoran::cli {
namespace {

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool Contains(const std::vector<std::string_view>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// Takes one global option; false when `word` is not one.
bool TakeGlobal(std::string_view word, GlobalOptions& globals) {
  if (word == "--simulate") {
    globals.simulate = true;
  } else if (StartsWith(word, "--simulate=")) {
    const std::string_view file = word.substr(std::string_view("--simulate=").size());
    if (file.empty()) {
      throw UsageError("--simulate= needs a state file name");
    }
    globals.simulate = true;
    globals.state_file = std::filesystem::path(file);
  } else if (word == "--trace") {
    globals.trace = true;
  } else if (word == "--json") {
    globals.json = true;
  } else if (word == "--no-verify") {
    globals.no_verify = true;
  } else if (word == "--help" || word == "-h") {
    globals.help = true;
  } else if (word == "--version") {
    globals.version = true;
  } else {
    return false;
  }
  return true;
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
  size_t i = 0;
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    if (word == "--") {
      ++i;
      break;
    }
    if (!StartsWith(word, "-") || word == "-") {
      break;
    }
    if (!TakeGlobal(word, line.globals)) {
      throw UsageError("unknown option '" + word + "'");
    }
  }
  if (i < argv.size()) {
    line.command = argv[i++];
  }
  bool options_ended = false;
  for (; i < argv.size(); ++i) {
    const std::string& word = argv[i];
    if (word == "--") {
      options_ended = true;
    }
    if (!options_ended && (word == "--json" || word == "--trace" || word == "--no-verify")) {
      TakeGlobal(word, line.globals);
      continue;
    }
    line.args.push_back(word);
  }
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
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (options_ended || !StartsWith(word, "-") || word == "-") {
      out.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options_ended = true;
      continue;
    }
    if (word == "--help" || word == "-h") {
      out.help = true;
      continue;
    }
    if (!StartsWith(word, "--")) {
      throw UsageError("unknown option '" + word + "'");
    }
    const std::string body = word.substr(2);
    const size_t equals = body.find('=');
    const std::string name = body.substr(0, equals);
    if (Contains(with_value, name)) {
      if (equals != std::string::npos) {
        out.options.emplace_back(name, body.substr(equals + 1));
      } else if (i + 1 < args.size()) {
        out.options.emplace_back(name, args[++i]);
      } else {
        throw UsageError("option '--" + name + "' needs a value");
      }
    } else if (Contains(flags, name) && equals == std::string::npos) {
      out.options.emplace_back(name, "");
    } else {
      throw UsageError("unknown option '" + word + "'");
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
  return ParseInt(text, 1, 3, "the profile") - 1;
}

std::optional<int> ProfileOption(const CommandArgs& args) {
  const auto text = args.Option("profile");
  if (!text) {
    return std::nullopt;
  }
  return ParseProfile(*text);
}

model::RgbWord ParseColour(std::string_view text) {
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
  return model::MakeRgb(static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value));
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
