// SPDX-License-Identifier: GPL-3.0-or-later
// The lighting panel's brightness slider dragged through 100 positions
// against a keyboard that takes 1 ms per report. A 1 ms timer beats on the
// window thread; the longest gap between beats (less the beat itself) is the
// longest time the window could not paint. The drag moves one position per
// millisecond, faster than the keyboard takes the writes, so the panel merges
// the steps that have not gone out yet.
//
//   lighting_drag_ui_block_ms  median over the runs of each run's longest block
//   lighting_drag_reports      median number of reports a drag sent (each
//                              write is begin, write, end: 3 reports)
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
#include "ui/lighting/lighting_panel_view.h"
#include "ui/main/main_window.h"
#include "ui/main/store_bridge.h"
#include "ui/skin/picture_slider.h"

namespace {

using namespace kelvoran;

// The median is read at index size / 2 after std::nth_element, so with 5 runs it is the
// third-smallest value.
const int kRuns = bench::Runs(5, 1);
// At one step per millisecond the drag lasts about 100 ms, while every write costs three reports
// of 1 ms each.
constexpr int kSteps = 100;
// The latency is set only after start-up, so the keyboard is read and the window painted at full
// speed first.
constexpr auto kReportLatency = std::chrono::milliseconds(1);

// Messages are dropped and every question is answered no, so no dialog waits for a person during a
// drag.
class SilentPrompter final : public ui::MainPrompter {
 public:
  void Inform(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget*) override { return {}; }
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget*) override { return {}; }
};

// The main layout is looked for in bin/Skins under the folder above the executable's own folder;
// when the executable's path is unknown, the relative path is used instead.
std::filesystem::path SkinLayout() {
  const std::optional<std::filesystem::path> exe = text::OwnExecutable();
  return exe ? exe->parent_path().parent_path() / "bin" / "Skins" / "Main.ini"
             : std::filesystem::path("bin/Skins/Main.ini");
}

// Runs events until neither the window nor the panel has device work left; there is no timeout.
void WaitIdle(ui::MainWindow& window, ui::lighting::LightingPanelView& panel) {
  while (window.DeviceBusy() || panel.Writing()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
}

// Positions 0..4 and back, as a hand sweeping the slider to and fro.
int PositionAt(int step) {
  // Phases 0 to 4 give positions 0 to 4, and phases 5, 6 and 7 give 3, 2 and 1. For example, step
  // 5 gives 3, step 8 gives 0 and step 100 (100 % 8 = 4) gives 4.
  const int phase = step % 8;
  return phase <= 4 ? phase : 8 - phase;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("kelvoran-lighting-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);

  sim::SimulatedHidBackend backend;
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
  // The panel is handed to the window as its lighting part, so the bench can ask this same object
  // whether it is still writing.
  ui::lighting::LightingPanelView panel{model::LightingFiles(paths)};
  ui::MainWindowParts parts;
  parts.layout_file = SkinLayout();
  parts.settings = text::SettingsStore(home / "app.ini");
  ui::MainWindowSeams seams;
  seams.lighting = &panel;
  ui::MainWindow window(std::move(parts), prompter, seams);
  ui::NoKeyEditor editor;
  ui::NoProfileManager profiles;
  ui::ProfileStoreBridge bridge(keyboard, window, prompter, editor, profiles);
  model::ProfileStore store(keyboard, paths, texts, bridge.Prompt());
  bridge.Attach(store);
  window.SetDevice(&keyboard, &bridge);
  if (!window.PrepareToOpen()) {
    std::fprintf(stderr, "ui_lighting_bench: no skin at %s\n", SkinLayout().c_str());
    return 1;
  }
  window.show();
  // The keyboard's state is shown and all of its device work is waited out, so that start-up
  // writes are neither timed nor counted.
  window.ShowKeyboardState();
  WaitIdle(window, panel);
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 300) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  backend.SetLatency(kReportLatency);
  // The cast relies on the brightness control being a PictureSlider.
  auto* slider =
      static_cast<ui::PictureSlider*>(panel.Control(ui::lighting::LightingControl::kBrightness));

  std::vector<double> blocks;
  std::vector<double> reports;
  for (int run = 0; run < kRuns; ++run) {
    // The counters are cleared at the start of each run, so a run counts only the reports of its
    // own drag.
    backend.Keyboard().ResetStats();
    double longest = 0;
    QElapsedTimer beat_clock;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(1);
    // Each beat records the time since the previous beat, less the 1 ms interval; a gap of 7.4 ms
    // counts as a 6.4 ms block.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
      longest = std::max(longest, beat_clock.nsecsElapsed() / 1e6 - 1.0);
      beat_clock.restart();
    });
    int step = 0;
    QTimer drag;
    drag.setTimerType(Qt::PreciseTimer);
    drag.setInterval(1);
    // Each tick moves the slider and emits valueChanged as a hand would, and the timer stops
    // itself at the 100th step.
    QObject::connect(&drag, &QTimer::timeout, [&] {
      ++step;
      const int position = PositionAt(step);
      slider->SetPosition(position);
      emit slider->valueChanged(position);
      if (step == kSteps) {
        drag.stop();
      }
    });
    // The beat clock starts with the heartbeat and before the drag, so even a block at the drag's
    // first step is measured.
    heartbeat.start();
    beat_clock.start();
    drag.start();
    // The loop waits for the last step and for every merged write to finish; WaitForMoreEvents
    // sleeps until an event arrives instead of spinning.
    while (step < kSteps || window.DeviceBusy() || panel.Writing()) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    heartbeat.stop();
    blocks.push_back(longest);
    const sim::CommandStats stats = backend.Keyboard().Stats();
    // These are the three command counts the simulated keyboard keeps; at three reports per write,
    // 30 reports mean that 10 writes went out for the 100 steps.
    reports.push_back(stats.requests[1] + stats.requests[2] + stats.requests[6]);
    // The brightness byte must equal PositionAt(100), which is 4, so merging the steps must never
    // drop the last one.
    if (backend.Keyboard().AreaBytes(sim::Area::kParams)[model::kParamBrightness] !=
        PositionAt(kSteps)) {
      std::fprintf(stderr, "ui_lighting_bench: the last position did not reach the keyboard\n");
      return 1;
    }
  }
  auto median = [](std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
  };
  bench::Report("lighting_drag_ui_block_ms", median(blocks), "ms");
  bench::Report("lighting_drag_reports", median(reports), "reports");
  // Device work is finished before the home folder is removed, and a failure to remove it is
  // ignored instead of thrown.
  window.FinishDeviceWork();
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return 0;
}
