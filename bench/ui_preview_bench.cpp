// What the lighting preview costs the whole program: the tray application
// runs offscreen against the simulated keyboard (device threads included),
// with the window shown and the lighting panel on, effect 1 animating, for
// 10 s; then the same with the window hidden in the tray.
//
//   preview_cpu_percent  process CPU time / wall time × 100 while animating
//   idle_cpu_percent     the same while the window sits hidden in the tray
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/tray_application.h"
#include "bench_report.h"
#include "model/profile_params.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "ui/lighting/lighting_panel_view.h"

namespace {

using namespace kelvoran;

constexpr qint64 kMeasureMs = 10000;

class QuietShellPrompter final : public app::Prompter {
 public:
  void Inform(QWidget*, const QString&, const QString&) override {}
  void Warn(QWidget*, const QString&, const QString&) override {}
};

class QuietPrompter final : public ui::MainPrompter {
 public:
  void Inform(QWidget*, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&) override { return true; }
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget*) override { return {}; }
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget*) override { return {}; }
};

double ProcessCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The event loop as the program runs it: blocked until something is due.
void RunFor(qint64 ms) {
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(ms), &loop, &QEventLoop::quit);
  loop.exec();
}

bool WaitUntil(const std::function<bool()>& done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 20000)
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// CPU share of the whole process over `ms` of event loop.
double CpuPercent(qint64 ms) {
  const double cpu_before = ProcessCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  RunFor(ms);
  return (ProcessCpuSeconds() - cpu_before) / (static_cast<double>(wall.nsecsElapsed()) / 1e9) *
         100.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("kelvoran-preview-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);

  sim::SimulatedHidBackend backend;
  const uint8_t effect_one[] = {1};
  backend.Keyboard().PokeArea(sim::Area::kParams, model::kParamEffect, effect_one);

  app::TrayApplicationOptions options;
  const std::optional<std::filesystem::path> exe = text::OwnExecutable();
  options.locations = app::FindAppLocations(
      exe ? exe->parent_path().parent_path() / "bin" : std::filesystem::path("bin"),
      std::filesystem::path());
  options.env.home = home.string();
  options.env.xdg_config_home = (home / "config").string();
  options.env.xdg_data_home = (home / "data").string();
  QuietShellPrompter shell_prompter;
  QuietPrompter prompter;
  auto tray =
      std::make_unique<app::TrayApplication>(backend, std::move(options), shell_prompter, prompter);
  if (!tray->Start(/*system_tray=*/false)) {
    std::fprintf(stderr, "ui_preview_bench: the program did not start\n");
    return 1;
  }
  ui::CKelvoranDlg& window = tray->Window();
  ui::lighting::LightingPanelView& panel = tray->Lighting();
  if (!WaitUntil([&] { return tray->Link().LastState() && !window.DeviceBusy(); })) {
    std::fprintf(stderr, "ui_preview_bench: the keyboard was not read\n");
    return 1;
  }
  window.show();
  panel.SwitchClicked();
  if (!WaitUntil([&] { return panel.IsOn() && !window.DeviceBusy() && !panel.Writing(); }) ||
      !panel.Preview()->IsRunning()) {
    std::fprintf(stderr, "ui_preview_bench: the lighting panel did not switch on\n");
    return 1;
  }
  RunFor(500);
  bench::Report("preview_cpu_percent", CpuPercent(kMeasureMs), "%");

  window.hide();
  RunFor(500);
  bench::Report("idle_cpu_percent", CpuPercent(kMeasureMs), "%");

  tray.reset();
  std::error_code error;
  std::filesystem::remove_all(home, error);
  return 0;
}
