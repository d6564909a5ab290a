// SPDX-License-Identifier: GPL-3.0-or-later
// The tray application run offscreen against a fresh simulated keyboard, in
// a private temporary home, with prompters that answer without showing
// anything: what the benches and the picture tools drive.
#pragma once

#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/tray_application.h"
#include "model/prompter.h"
#include "sim/simulated_hid_backend.h"
#include "ui/main/main_prompter.h"

namespace kelvoran::rig {

// Shows nothing; the shell's questions get its default answer.
class QuietShellPrompter final : public model::Prompter {
 public:
  void Inform(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
};

// Shows nothing: messages go to stderr as "PROGRAM: TEXT", questions get
// `answer`, file choices are cancelled.
class QuietMainPrompter final : public ui::MainPrompter {
 public:
  QuietMainPrompter(std::string program, bool answer);
  void Inform(const std::string& text) override;
  bool AskYesNo(const std::string&) override { return answer_; }
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget*) override { return {}; }
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget*) override { return {}; }

 private:
  std::string program_;
  bool answer_;
};

struct AppRigSetup {
  std::string program;  // the name failures and messages are said under
  bool answer_yes = false;
  // The folder the skin and texts are looked for from; empty: this process's
  // own (FindAppLocations()).
  std::filesystem::path program_dir;
  // Changes to the options before the program is made (clocks, timings).
  std::function<void(app::TrayApplicationOptions&)> adjust;
};

// The bin folder beside this executable's folder: where a bench finds the
// program's data in a build tree.
std::filesystem::path SiblingBinFolder();

// Runs Qt events until `done` or `bound_ms` pass; false on the bound.
bool RunUntil(const std::function<bool()>& done, int bound_ms = 20000);

class AppRig {
 public:
  explicit AppRig(AppRigSetup setup);
  ~AppRig();
  AppRig(const AppRig&) = delete;
  AppRig& operator=(const AppRig&) = delete;

  // The keyboard, to change before Start.
  sim::SimulatedHidBackend& Backend() { return backend_; }
  std::filesystem::path Home() const;

  // Makes and starts the program (no tray icon) and waits until the keyboard
  // was read and the window is idle. False, said on stderr, when any of that
  // fails.
  bool Start();
  // Only after Start succeeded.
  app::TrayApplication& Tray() { return *tray_; }
  // Stops the program and frees it; the home goes with the rig.
  void Stop();

 private:
  bool Fail(const char* why) const;
  bool Idle();

  AppRigSetup setup_;
  QTemporaryDir home_;
  sim::SimulatedHidBackend backend_;
  QuietShellPrompter shell_prompter_;
  QuietMainPrompter main_prompter_;
  std::unique_ptr<app::TrayApplication> tray_;
};

}  // namespace kelvoran::rig
