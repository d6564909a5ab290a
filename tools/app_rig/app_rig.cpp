// SPDX-License-Identifier: GPL-3.0-or-later
#include "app_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <utility>

#include "app/app_locations.h"
#include "text/app_paths.h"

namespace kelvoran::rig {

QuietMainPrompter::QuietMainPrompter(std::string program, bool answer)
    : program_(std::move(program)), answer_(answer) {}

void QuietMainPrompter::Inform(const std::string& text) {
  // Printed as "PROGRAM: TEXT"; for example "kelvoran-lightshot: saved".
  std::fprintf(stderr, "%s: %s\n", program_.c_str(), text.c_str());
}

std::filesystem::path SiblingBinFolder() {
  const std::optional<std::filesystem::path> exe = text::OwnExecutable();
  // An executable at /b/tools/x gives /b/bin; without a known own path, the relative "bin" is
  // used.
  return exe ? exe->parent_path().parent_path() / "bin" : std::filesystem::path("bin");
}

bool RunUntil(const std::function<bool()>& done, int bound_ms) {
  QElapsedTimer clock;
  clock.start();
  // `done` is checked first, so a condition already true returns at once; each round runs Qt
  // events for at most 10 ms before the bound is checked again.
  while (!done()) {
    if (clock.elapsed() > bound_ms)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

AppRig::AppRig(AppRigSetup setup)
    : setup_(std::move(setup)), main_prompter_(setup_.program, setup_.answer_yes) {}

AppRig::~AppRig() {
  // Stop ends the program before the temporary home is removed; it does nothing when Start never
  // made the program.
  Stop();
}

std::filesystem::path AppRig::Home() const {
  return home_.path().toStdString();
}

bool AppRig::Start() {
  if (!home_.isValid())
    return Fail("no temporary folder");
  const std::filesystem::path home = Home();
  app::TrayApplicationOptions options;
  options.locations = setup_.program_dir.empty()
                          ? app::FindAppLocations()
                          : app::FindAppLocations(setup_.program_dir, std::filesystem::path());
  // Home and the XDG config and data folders all point into the temporary home, so the program
  // reads and writes under it.
  options.env.home = home.string();
  options.env.xdg_config_home = (home / "config").string();
  options.env.xdg_data_home = (home / "data").string();
  // `adjust` runs last, so it can override any of the values set above.
  if (setup_.adjust)
    setup_.adjust(options);
  // The program keeps references to the backend and both prompters, which belong to the rig and
  // outlive `tray_`.
  tray_ = std::make_unique<app::TrayApplication>(backend_, std::move(options), shell_prompter_,
                                                 main_prompter_);
  if (!tray_->Start(/*system_tray=*/false))
    return Fail("the program did not start (no skin?)");
  // Start waits both for a first state from the keyboard and for the window to settle.
  if (!RunUntil([this] { return tray_->Link().LastState() && Idle(); }))
    return Fail("the simulated keyboard was not read");
  return true;
}

void AppRig::Stop() {
  if (!tray_)
    return;
  // A second Stop call finds `tray_` empty and returns.
  tray_->Stop();
  tray_.reset();
}

bool AppRig::Fail(const char* why) const {
  // Always false, so callers can write `return Fail(...)`.
  std::fprintf(stderr, "%s: %s\n", setup_.program.c_str(), why);
  return false;
}

bool AppRig::Idle() {
  ui::MainWindow& window = tray_->Window();
  // A negative current profile means none is known yet, so the window is not idle.
  return !window.DeviceBusy() && !tray_->Lighting().Writing() &&
         window.Presenter().Store().KnownCurrentProfile() >= 0;
}

}  // namespace kelvoran::rig
