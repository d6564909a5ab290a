// SPDX-License-Identifier: GPL-3.0-or-later
// How long a click on a key button takes until the key editor is shown with
// its lists filled, against the simulated keyboard's store.
//
//   key_editor_first_open_ms  the first opening (the dialog and its controls built)
//   key_editor_open_ms        median of the later openings
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench_report.h"
#include "device/hid_device.h"
#include "model/key_buttons.h"
#include "model/keyboard_access.h"
#include "model/lighting_files.h"
#include "model/profile_store.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "text/language.h"
#include "ui/editors/key_editor.h"
#include "ui/main/main_window.h"
#include "ui/main/store_bridge.h"
#include "ui/skin/skin_catalog.h"

namespace {

using namespace kelvoran;

// The median is read at index kRuns / 2 after std::nth_element, so with 21 runs it is the
// 11th-smallest opening time.
const int kRuns = bench::Runs(21, 3);

// Messages are dropped, every question is answered no and no backup or restore file is chosen, so
// no dialog waits for a person while the openings are timed.
class SilentPrompter final : public ui::MainPrompter {
 public:
  void Inform(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
  std::optional<std::filesystem::path> ChooseBackupFile(QWidget*) override { return {}; }
  std::optional<std::filesystem::path> ChooseRestoreFile(QWidget*) override { return {}; }
};

// The skins are looked for in bin/Skins under the folder above the executable's own folder; when
// the executable's path is unknown, the relative path bin/Skins from the working directory is used
// instead.
std::filesystem::path SkinFolder() {
  const std::optional<std::filesystem::path> exe = text::OwnExecutable();
  return exe ? exe->parent_path().parent_path() / "bin" / "Skins"
             : std::filesystem::path("bin/Skins");
}

// Clicks key A and returns the milliseconds until the editor is shown with
// every list filled.
double OpenOnce(ui::MainWindow& window, ui::KeyEditor& editor, uint16_t button) {
  // The clock starts before the click, so the time includes the main window's handling of the
  // click as well as building and filling the editor.
  QElapsedTimer clock;
  clock.start();
  window.KeyButton(button)->click();
  // The editor counts as ready only once its dialog exists, is visible and its media list holds 18
  // rows; a dialog that is shown with its lists still empty keeps the loop below going.
  auto ready = [&] {
    const ui::KeyEditorDialog* dialog = editor.Dialog();
    if (dialog == nullptr || !dialog->isVisible()) {
      return false;
    }
    const auto* media =
        qobject_cast<const QListWidget*>(dialog->Control(ui::KeyEditorControl::kMediaList));
    return media != nullptr && media->count() == 18;
  };
  // Each pass runs queued events for up to 10 ms so that the filling work can happen; there is no
  // timeout, so an editor that never fills keeps the bench here.
  while (!ready()) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  // The time is taken before the editor is closed, so closing is not counted.
  const double ms = clock.nsecsElapsed() / 1e6;
  // Closing and then running the queued events makes every later opening start from a closed
  // editor.
  editor.CloseIfOpen();
  QCoreApplication::processEvents();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  // Offscreen drawing is the default unless a platform is already set, so the bench runs without a
  // display.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  // The process id in the folder name keeps benches that run at the same time apart; the folder is
  // removed at the end.
  const std::filesystem::path home = std::filesystem::temp_directory_path() /
                                     ("kelvoran-editor-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(home);

  sim::SimulatedHidBackend backend(std::make_shared<sim::SimulatedKeyboard>());
  device::HidDevice vendor(backend);
  device::CommandProtocol protocol(vendor);
  // The protocol is marked connected only if the vendor interface really opened.
  vendor.OpenHidInterface(backend.PathOf(sim::SimInterface::kVendor),
                          device::HidOpenRequest{true, true, true, false});
  protocol.SetConnected(vendor.IsOpen());
  model::DirectKeyboard keyboard(protocol);
  keyboard.ReadKeyboardFacts();

  text::Environment env;
  env.home = home.string();
  text::AppPaths paths = text::BuildProgramPaths(SkinFolder().parent_path(), "bench");
  if (text::BuildUserPaths(paths, env)) {
    (void)model::EnsureUserFolder(paths);
  }
  const text::Texts texts(paths.program_folder, text::SettingsStore(home / "user.ini"), 0x0409);

  SilentPrompter prompter;
  ui::KeyEditorParts editor_parts;
  editor_parts.layout_file = SkinFolder() / ui::skin_catalog::kCompositeLayout;
  // The lambda holds its own copy of texts.
  editor_parts.text = [texts](std::string_view key) { return texts.Text(key); };
  ui::KeyEditor editor(editor_parts);
  ui::NoProfileManager profiles;
  ui::MainWindowParts parts;
  parts.layout_file = SkinFolder() / ui::skin_catalog::kMainLayout;
  parts.settings = text::SettingsStore(home / "app.ini");
  ui::MainWindow window(std::move(parts), prompter, {nullptr, &editor, nullptr, nullptr});
  // The bridge needs the window and the editor, the store needs the bridge's prompt, and the
  // bridge can be attached only once the store exists; the editor is attached last, when the
  // editing object exists.
  ui::ProfileStoreBridge bridge(keyboard, window, prompter, editor, profiles);
  model::ProfileStore store(keyboard, paths, texts, bridge.Prompt());
  bridge.Attach(store);
  window.SetDevice(&keyboard, &bridge);
  ui::ProfileStoreEditing editing(store, window);
  editor.Attach(window, editing);
  if (!window.PrepareToOpen()) {
    std::fprintf(stderr, "ui_key_editor_bench: no skin in %s\n", SkinFolder().c_str());
    return 1;
  }
  window.show();
  // Running the events here lets the window's first painting happen before the first timed click.
  QCoreApplication::processEvents();

  // Stays 0 if no ordinary key button has key code 0x1E; if several do, the last one wins.
  uint16_t key_a = 0;
  for (const model::KeyButton& button : model::OrdinaryKeyButtons()) {
    if (button.key_code == 0x1E) {
      key_a = button.button_id;
    }
  }
  // The first opening also builds the dialog and its controls, so it is reported alone and kept
  // out of the median.
  const double first = OpenOnce(window, editor, key_a);
  std::vector<double> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.push_back(OpenOnce(window, editor, key_a));
  }
  std::nth_element(runs.begin(), runs.begin() + kRuns / 2, runs.end());
  bench::Report("key_editor_first_open_ms", first, "ms");
  bench::Report("key_editor_open_ms", runs[kRuns / 2], "ms");
  // Device work is finished before the home folder is removed.
  window.FinishDeviceWork();
  std::error_code ignored;
  // The error_code form of remove_all reports a failure to remove instead of throwing.
  std::filesystem::remove_all(home, ignored);
  return 0;
}
