// SPDX-License-Identifier: GPL-3.0-or-later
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

#include "app_rig.h"
#include "bench_report.h"
#include "model/profile_params.h"
#include "ui/lighting/lighting_panel_view.h"

namespace {

using namespace kelvoran;

constexpr qint64 kMeasureMs = 10000;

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
  rig::AppRig rig({.program = "ui_preview_bench",
                   .answer_yes = true,
                   .program_dir = rig::SiblingBinFolder(),
                   .adjust = {}});
  const uint8_t effect_one[] = {1};
  rig.Backend().Keyboard().PokeArea(sim::Area::kParams, model::kParamEffect, effect_one);
  if (!rig.Start())
    return 1;
  ui::MainWindow& window = rig.Tray().Window();
  ui::lighting::LightingPanelView& panel = rig.Tray().Lighting();
  window.show();
  panel.SwitchClicked();
  if (!rig::RunUntil([&] { return panel.IsOn() && !window.DeviceBusy() && !panel.Writing(); }) ||
      !panel.Preview()->IsRunning()) {
    std::fprintf(stderr, "ui_preview_bench: the lighting panel did not switch on\n");
    return 1;
  }
  RunFor(500);
  bench::Report("preview_cpu_percent", CpuPercent(kMeasureMs), "%");

  window.hide();
  RunFor(500);
  bench::Report("idle_cpu_percent", CpuPercent(kMeasureMs), "%");

  return 0;
}
