// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the built kelvoranctl as a user would: in a temp folder with its own
// HOME and XDG folders, against a simulator state file there.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kelvoran::model {
struct StoreData;
}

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
  // The per-user folder of the sandbox's home, and the working profile file
  // in it.
  std::filesystem::path UserFolder() const;
  std::filesystem::path WorkingFile() const;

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

// A whole file as bytes (empty when it cannot be read), and a file replaced
// by bytes.
std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);

// The lines of a command's output: its stderr reason is one.
size_t LineCount(const std::string& text);

// A run that must succeed; a failure is reported with its stderr line.
RunResult MustRun(const CliSandbox& box, const std::vector<std::string>& args);

// Areas of the keyboard's memory as `sim dump` shows them.
using KeyboardAreas = std::vector<std::vector<uint8_t>>;
// The three key matrices and the macros.
KeyboardAreas KeysAndMacros(const CliSandbox& box);
// Everything a command could write: keys, macros, lighting and colours.
KeyboardAreas WholeKeyboard(const CliSandbox& box);

// A sandbox whose keyboard holds the macro "Copy" and whatever
// PrepareKeyboard adds, with a backup and an export of it beside the
// per-user folder, for the commands to read and compare.
class SavedKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // Commands run after the macro is added and before the files are saved.
  virtual void PrepareKeyboard() {}

  std::filesystem::path Backup() const { return box_.Dir() / "all.fwc"; }
  std::filesystem::path Exported() const { return box_.Dir() / "all.json"; }

  // The working file as the tray leaves it after edits it has not applied:
  // the backup's store changed by `edit`, marked.
  void MarkTrayEdit(const std::function<void(model::StoreData&)>& edit);

  CliSandbox box_;
};

}  // namespace kelvoran::cli::testing
