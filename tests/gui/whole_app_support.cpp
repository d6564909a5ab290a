// SPDX-License-Identifier: GPL-3.0-or-later
#include "whole_app_support.h"

#include <QTest>

#include <chrono>
#include <utility>

#include "app/app_locations.h"

namespace kelvoran::ui::testing {

// The backend holds the simulated keyboard; it is unplugged before the application is built, so
// the application starts without a device.
WholeApp::WholeApp(WholeAppSetup setup)
    : backend(std::make_shared<sim::SimulatedKeyboard>(setup.keyboard)),
      system_tray_(setup.system_tray) {
  if (!setup.plugged) {
    backend.Unplug();
  }
  // An empty setup path selects the private QTemporaryDir; a given path lets a second WholeApp
  // reuse a home.
  home_dir_ = (setup.home_path.isEmpty() ? home.path() : setup.home_path).toStdString();
  app::TrayApplicationOptions options;
  options.locations =
      app::FindAppLocations(std::filesystem::path(KELVORAN_BIN_DIR), std::filesystem::path());
  options.env.home = home_dir_.string();
  // Config and data folders sit under the home, so the application reads and writes nothing
  // outside it.
  options.env.xdg_config_home = (home_dir_ / "config").string();
  options.env.xdg_data_home = (home_dir_ / "data").string();
  // Short presence and retry timings so connects and disconnects settle within a test.
  options.presence.connected_check = std::chrono::milliseconds(10);
  options.presence.search_interval = std::chrono::milliseconds(20);
  options.listener_retry = std::chrono::milliseconds(20);
  // Runs after every default above, so it can override any of them; env_ is copied afterwards and
  // reflects its changes.
  if (setup.adjust) {
    setup.adjust(options);
  }
  env_ = options.env;
  tray =
      std::make_unique<app::TrayApplication>(backend, std::move(options), shell_prompter, prompter);
}

WholeApp::WholeApp(std::function<void(app::TrayApplicationOptions&)> adjust)
    : WholeApp(WholeAppSetup{
          .plugged = true, .keyboard = {}, .home_path = {}, .adjust = std::move(adjust)}) {}

// The application is destroyed here, before any member, including the backend and prompters it was
// given.
WholeApp::~WholeApp() {
  tray.reset();
}

void WholeApp::Begin() {
  started = tray->Start(system_tray_);
}

bool WholeApp::Settled(bool connected) {
  // Both conditions must hold together, polled until the guard time runs out.
  return WaitFor([&] { return tray->Link().LastState() == connected && !Window().DeviceBusy(); },
                 kWholeAppGuardMs);
}

bool WholeApp::Idle(int way_ms) {
  // The edits' saves too: what a failed one tells arrives with the events.
  if (tray) {
    tray->WaitForSaves();
  }
  // Gives a queued notification time to reach the window thread before the busy flag is read.
  QTest::qWait(way_ms);
  return WaitFor([&] { return !Window().DeviceBusy(); }, kWholeAppGuardMs);
}

}  // namespace kelvoran::ui::testing
