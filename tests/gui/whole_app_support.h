// SPDX-License-Identifier: GPL-3.0-or-later
// The whole tray application against a fresh simulated keyboard, in a
// private home, with recording prompters and quick device timings: the
// common part of the tests that drive the program as a user does. A test's
// own fixture derives from it and adds its helpers.
#pragma once

#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <memory>

#include "app/tray_application.h"
#include "app_fakes.h"
#include "main_window_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::ui::testing {

// A bound on waits, never a speed check; a thread-sanitized build runs many
// times slower.
#if defined(__SANITIZE_THREAD__)
inline constexpr int kWholeAppGuardMs = 120000;
#else
inline constexpr int kWholeAppGuardMs = 10000;
#endif

struct WholeAppSetup {
  bool plugged = true;
  sim::KeyboardOptions keyboard = {};
  // A home that outlives this program (a restart); its own when empty.
  QString home_path;
  // Changes to the options before the program is made.
  std::function<void(app::TrayApplicationOptions&)> adjust;
  // Tries the tray icon at start (set options.shell.tray_host to say whether
  // there is a tray); without, no icon is tried.
  bool system_tray = false;
};

class WholeApp {
 public:
  // Makes the program; the derived fixture calls Begin() once its own
  // members are ready.
  explicit WholeApp(WholeAppSetup setup = {});
  // A plugged factory keyboard and its own home; only the options change.
  explicit WholeApp(std::function<void(app::TrayApplicationOptions&)> adjust);
  ~WholeApp();
  WholeApp(const WholeApp&) = delete;
  WholeApp& operator=(const WholeApp&) = delete;

  // Starts the program (trying the tray icon when set up so); sets `started`.
  void Begin();

  std::filesystem::path Home() const { return home_dir_; }
  // The environment the program was given (its folders under Home()).
  const text::Environment& Env() const { return env_; }
  MainWindow& Window() { return tray->Window(); }
  model::ProfileStore& Store() { return tray->Store(); }
  sim::SimulatedKeyboard& Keyboard() { return backend.Keyboard(); }

  // Until the link has acted on `connected` and the window's work is done.
  bool Settled(bool connected = true);
  // Until the window's device work is done, after a command or notification
  // that started some (`way_ms` for its way to the window thread).
  bool Idle(int way_ms = 50);

  QTemporaryDir home;
  sim::SimulatedHidBackend backend;
  app::testing::RecordingPrompter shell_prompter;
  ScriptedPrompter prompter;
  std::unique_ptr<app::TrayApplication> tray;
  bool started = false;

 private:
  std::filesystem::path home_dir_;
  text::Environment env_;
  bool system_tray_ = false;
};

}  // namespace kelvoran::ui::testing
