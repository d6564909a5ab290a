// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built kelvoranctl as a user would: in a temp folder with its own
// HOME and XDG folders, against a simulator state file there.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelvoran::cli::testing {

struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
};

class CliSandbox {
 public:
  CliSandbox();
  ~CliSandbox();
  CliSandbox(const CliSandbox&) = delete;
  CliSandbox& operator=(const CliSandbox&) = delete;

  const std::filesystem::path& Dir() const { return dir_; }
  std::filesystem::path StateFile() const { return dir_ / "keyboard.state"; }

  // An environment variable every later run gets.
  void SetEnvironment(std::string name, std::string value);

  // kelvoranctl with exactly these words.
  RunResult RunRaw(const std::vector<std::string>& args) const;
  // kelvoranctl --simulate=<state file> followed by these words.
  RunResult Run(const std::vector<std::string>& args) const;
  // The lines of `sim dump AREA` as bytes.
  std::vector<uint8_t> Dump(const std::string& area) const;

 private:
  std::filesystem::path dir_;
  std::vector<std::pair<std::string, std::string>> environment_;
};

std::vector<uint8_t> ParseHex(const std::string& text);

// A run that must succeed; a failure is reported with its stderr line.
RunResult MustRun(const CliSandbox& box, const std::vector<std::string>& args);

// Areas of the keyboard's memory as `sim dump` shows them.
using KeyboardAreas = std::vector<std::vector<uint8_t>>;
// The three key matrices and the macros.
KeyboardAreas KeysAndMacros(const CliSandbox& box);
// Everything a command could write: keys, macros, lighting and colours.
KeyboardAreas WholeKeyboard(const CliSandbox& box);

}  // namespace kelvoran::cli::testing
