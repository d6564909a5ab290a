// kelvoran-lightshot OUT.png
//
// Runs the tray application against a fresh simulated keyboard in a private
// home, switches the lighting panel on, chooses the per-key effect, paints a
// few keys and saves the main window (outside its outline transparent).
// For tools/screenshots.sh; the offscreen platform is enough.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/app_locations.h"
#include "app/prompter.h"
#include "app/tray_application.h"
#include "model/key_buttons.h"
#include "sim/simulated_hid_backend.h"
#include "ui/lighting/lighting_panel_view.h"
#include "ui/skin/skin_color_button.h"

namespace {

using namespace kelvoran;

class QuietShellPrompter final : public app::Prompter {
 public:
  void Inform(QWidget*, const QString&, const QString&) override {}
  void Warn(QWidget*, const QString&, const QString&) override {}
};

class QuietMainPrompter final : public ui::MainPrompter {
 public:
  void Inform(QWidget*, const QString& text) override {
    std::fprintf(stderr, "kelvoran-lightshot: %s\n", text.toUtf8().constData());
  }
  bool AskYesNo(QWidget*, const QString&) override { return false; }
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget*) override { return {}; }
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget*) override { return {}; }
};

// Runs events until `done` or the bound passes; false on the bound.
bool RunUntil(const std::function<bool()>& done, int bound_ms = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > bound_ms) {
      return false;
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication qt(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelvoran-lightshot OUT.png\n");
    return 2;
  }
  QTemporaryDir home;
  if (!home.isValid()) {
    std::fprintf(stderr, "kelvoran-lightshot: no temporary folder\n");
    return 1;
  }
  const std::filesystem::path home_dir = home.path().toStdString();
  sim::SimulatedHidBackend backend;
  app::TrayApplicationOptions options;
  options.locations = app::FindAppLocations();
  options.env.home = home_dir.string();
  options.env.xdg_config_home = (home_dir / "config").string();
  options.env.xdg_data_home = (home_dir / "data").string();
  options.presence.connected_check = std::chrono::milliseconds(10);
  options.presence.search_interval = std::chrono::milliseconds(20);
  QuietShellPrompter shell_prompter;
  QuietMainPrompter main_prompter;
  app::TrayApplication tray(backend, std::move(options), shell_prompter, main_prompter);
  if (!tray.Start(/*system_tray=*/false)) {
    std::fprintf(stderr, "kelvoran-lightshot: the skin cannot be applied\n");
    return 1;
  }
  ui::CKelvoranDlg& window = tray.Window();
  ui::lighting::LightingPanelView& panel = tray.Lighting();
  auto idle = [&] { return !window.DeviceBusy() && !panel.Writing(); };
  if (!RunUntil([&] { return tray.Link().LastState() && idle(); })) {
    std::fprintf(stderr, "kelvoran-lightshot: the simulated keyboard was not read\n");
    return 1;
  }
  window.ShowNormally();
  panel.SwitchClicked();
  RunUntil(idle);
  // The selector lists the offered effects in order; find the per-key one.
  const model::LightingState& state = window.LightingStateShown();
  int index = -1;
  int count = 0;
  for (uint8_t number : state.effect_slots) {
    if (number != 0) {
      if (number == model::kPerKeyColourEffect) {
        index = count;
      }
      ++count;
    }
  }
  if (!panel.IsOn() || index < 0) {
    std::fprintf(stderr, "kelvoran-lightshot: the panel did not come on\n");
    return 1;
  }
  panel.SelectEffectAt(index);
  RunUntil(idle);
  // A base colour for every key, then a row in the paint colour.
  static_cast<ui::CSkinColorBtn*>(panel.Control(ui::lighting::ids::kBaseColour))
      ->ChooseColor(QColor(0x20, 0x60, 0xff));
  RunUntil(idle);
  static_cast<ui::CSkinColorBtn*>(panel.Control(ui::lighting::ids::kPaintColour))
      ->ChooseColor(QColor(0xff, 0x90, 0x10));
  panel.SelectTool(0);
  const auto keys = model::OrdinaryKeyButtons();
  for (size_t i = 0; i < keys.size(); i += 7) {
    window.KeyButtonClicked(keys[i].button_id);
    RunUntil(idle);
  }
  QCoreApplication::processEvents();

  const QPixmap shot = window.grab();
  QImage out(shot.size(), QImage::Format_ARGB32);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  if (!window.mask().isEmpty()) {
    painter.setClipRegion(window.mask());
  }
  painter.drawPixmap(0, 0, shot);
  painter.end();
  if (!out.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "kelvoran-lightshot: cannot write %s\n", argv[1]);
    return 1;
  }
  tray.Stop();
  return 0;
}
