// SPDX-License-Identifier: GPL-3.0-or-later
// How long the window thread is blocked while Apply writes a full macro area
// and three key matrices to a keyboard that takes 1 ms per report. A 1 ms
// timer beats on the window thread; the longest gap between beats (less the
// beat itself) is the longest time the window could not paint.
//
//   apply_ui_block_ms   median over the runs of each run's longest block
//   apply_ui_block_worst_ms  the longest block of all runs
//   apply_total_ms      median time from the click to Apply being done
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_report.h"
#include "device/hid_device.h"
#include "model/keyboard_access.h"
#include "model/lighting_files.h"
#include "model/profile_store.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "text/language.h"
#include "ui/main/main_window.h"
#include "ui/main/store_bridge.h"

namespace {

using namespace kelvoran;

const int kRuns = bench::Runs(5, 1);
constexpr uint8_t kFullCapacityUnits = 255;
constexpr auto kReportLatency = std::chrono::milliseconds(1);

class SilentPrompter final : public ui::MainPrompter {
 public:
  void Inform(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget*) override { return {}; }
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget*) override { return {}; }
};

// Macros that fill the keyboard's macro area, names included.
model::MacroList FullMacroList(size_t capacity) {
  model::MacroList macros;
  constexpr size_t kMacros = 10;
  for (size_t i = 0; i < kMacros; ++i) {
    model::Macro macro;
    macro.SetName(u"Macro " + std::u16string(1, static_cast<char16_t>(u'0' + i)));
    macro.SetId(static_cast<uint16_t>(i + 1));
    macros.push_back(macro);
  }
  // Grow the actions until the next one would not fit.
  std::vector<model::MacroAction> actions;
  for (;;) {
    std::vector<model::MacroAction> more = actions;
    more.push_back(model::MacroAction{10, 0x1E, model::MacroAction::kPress});
    model::MacroList trial = macros;
    for (model::Macro& macro : trial) {
      macro.SetActions(more);
    }
    if (model::MacroAreaSizes(trial).with_names > capacity) {
      break;
    }
    actions = std::move(more);
  }
  for (model::Macro& macro : macros) {
    macro.SetActions(actions);
  }
  return macros;
}

std::filesystem::path SkinLayout() {
  const std::optional<std::filesystem::path> exe = text::OwnExecutable();
  return exe ? exe->parent_path().parent_path() / "bin" / "Skins" / "Main.ini"
             : std::filesystem::path("bin/Skins/Main.ini");
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("kelvoran-ui-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);

  sim::SimulatedHidBackend backend(
      std::make_shared<sim::SimulatedKeyboard>(sim::KeyboardOptions{kFullCapacityUnits}));
  device::HidDevice vendor(backend);
  device::CommandProtocol protocol(vendor);
  vendor.OpenHidInterface(backend.PathOf(sim::SimInterface::kVendor),
                          device::HidOpenRequest{true, true, true, false});
  protocol.SetConnected(vendor.IsOpen());
  model::DirectKeyboard keyboard(protocol);
  keyboard.ReadKeyboardFacts();

  text::Environment env;
  env.home = home.string();
  text::AppPaths paths = text::BuildProgramPaths(SkinLayout().parent_path().parent_path(), "bench");
  if (text::BuildUserPaths(paths, env)) {
    (void)model::EnsureUserFolder(paths);
  }
  const text::Texts texts(paths.program_folder, text::SettingsStore(home / "user.ini"), 0x0409);

  SilentPrompter prompter;
  ui::MainWindowParts parts;
  parts.layout_file = SkinLayout();
  parts.settings = text::SettingsStore(home / "app.ini");
  ui::MainWindow window(std::move(parts), prompter, {});
  ui::NoKeyEditor editor;
  ui::NoProfileManager profiles;
  ui::ProfileStoreBridge bridge(keyboard, window, prompter, editor, profiles);
  model::ProfileStore store(keyboard, paths, texts, bridge.Prompt());
  bridge.Attach(store);
  window.SetDevice(&keyboard, &bridge);
  if (!window.PrepareToOpen()) {
    std::fprintf(stderr, "ui_apply_bench: no skin at %s\n", SkinLayout().c_str());
    return 1;
  }
  window.show();
  // Apply writes only a store read from the keyboard; the read is not Apply's.
  if (!store.ReloadFromDevice(false) || !store.KeyboardStateKnown()) {
    std::fprintf(stderr, "ui_apply_bench: cannot read the simulated keyboard\n");
    return 1;
  }
  // The first painting of the window is not Apply's: let it happen first.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  backend.SetLatency(kReportLatency);

  const model::MacroList macros = FullMacroList(keyboard.MacroCapacity());
  std::vector<double> blocks;
  std::vector<double> totals;
  for (int run = 0; run < kRuns; ++run) {
    store.Edit([&](model::StoreData& data) { data.macros = macros; });
    store.RequestAllProfiles();

    double longest = 0;
    QElapsedTimer beat_clock;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      longest = std::max(longest, beat_clock.nsecsElapsed() / 1e6 - 1.0);
      beat_clock.restart();
    });
    QElapsedTimer total;
    bool done = false;
    QObject::connect(&window, &ui::MainWindow::deviceIdle, &window, [&] { done = true; });
    heartbeat.start();
    beat_clock.start();
    total.start();
    window.ApplyChanges();
    while (!done) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    totals.push_back(total.nsecsElapsed() / 1e6);
    heartbeat.stop();
    QObject::disconnect(&window, &ui::MainWindow::deviceIdle, &window, nullptr);
    blocks.push_back(longest);
    if (store.ApplyPending()) {
      std::fprintf(stderr, "ui_apply_bench: Apply did not reach the keyboard\n");
      return 1;
    }
  }
  auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  bench::Report("apply_ui_block_ms", median(blocks), "ms");
  bench::Report("apply_ui_block_worst_ms", *std::max_element(blocks.begin(), blocks.end()), "ms");
  bench::Report("apply_total_ms", median(totals), "ms");
  window.FinishDeviceWork();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
