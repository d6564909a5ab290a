// SPDX-License-Identifier: GPL-3.0-or-later
// A key edit in the main window with the store at its largest, in the whole
// program offscreen against the simulated keyboard.
//
//   edit_ui_block_ms  the longest the window thread is held by one key edit
//                     (the store changed, the key buttons repainted and the
//                     queued repaints run) with 100 macros of the largest
//                     size (a working file of 3.25 MB) on a real disk; the
//                     edits come at varied intervals, so some meet the
//                     previous edit's save under way
#include <QApplication>
#include <QElapsedTimer>

#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <thread>
#include <vector>

#include <linux/magic.h>

#include "app_rig.h"
#include "bench_report.h"
#include "model/assignment_text.h"
#include "model/macros.h"
#include "ui/editors/key_editor.h"

namespace {

using namespace kelvoran;
namespace fs = std::filesystem;

const int kEdits = bench::Runs(60, 6);
constexpr uint16_t kRecordA = 30;

model::Macro FullMacro(uint16_t id) {
  model::Macro macro;
  macro.SetName(u"full macro");
  macro.SetId(id);
  std::vector<model::MacroAction> rows(model::kMaxMacroActions);
  for (size_t i = 0; i < rows.size(); ++i) {
    rows[i].key = static_cast<model::KeyCode>(0x04 + i % 26);
    rows[i].state = static_cast<uint16_t>(i % 2);
    rows[i].delay_ms = static_cast<uint32_t>(10 * (i % 50));
  }
  macro.SetActions(rows);
  return macro;
}

// The program's home goes beside this bench, in the build folder: a temporary
// folder may be in memory, where a save costs nothing.
bool UseRealDisk() {
  std::error_code error;
  const fs::path folder = fs::read_symlink("/proc/self/exe", error).parent_path() / "edit-home";
  fs::create_directories(folder, error);
  struct statfs disk {};
  if (error || ::statfs(folder.c_str(), &disk) != 0) {
    std::fprintf(stderr, "ui_edit_bench: cannot make %s\n", folder.c_str());
    return false;
  }
  if (disk.f_type == TMPFS_MAGIC || disk.f_type == RAMFS_MAGIC) {
    std::fprintf(stderr, "ui_edit_bench: %s is in memory, not on a disk\n", folder.c_str());
    return false;
  }
  setenv("TMPDIR", folder.c_str(), 1);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  if (!UseRealDisk()) {
    return 1;
  }
  QApplication qt(argc, argv);
  rig::AppRig rig({.program = "ui_edit_bench",
                   .answer_yes = true,
                   .program_dir = rig::SiblingBinFolder(),
                   .adjust = {}});
  if (!rig.Start()) {
    return 1;
  }
  app::TrayApplication& tray = rig.Tray();
  ui::MainWindow& window = tray.Window();
  window.ShowNormally();
  tray.Store().Edit([](model::StoreData& data) {
    data.macros.clear();
    for (uint16_t id = 1; id <= model::kMaxMacros; ++id) {
      data.macros.push_back(FullMacro(id));
    }
  });
  tray.WaitForSaves();
  QCoreApplication::processEvents();
  const auto size = fs::file_size(tray.Store().WorkingFile());
  if (size < 3'000'000) {
    std::fprintf(stderr, "ui_edit_bench: the working file holds only %ju bytes\n",
                 static_cast<uintmax_t>(size));
    return 1;
  }

  // The key editor's way of storing a key.
  ui::ProfileStoreEditing editing(tray.Store(), window);
  std::vector<double> blocked;
  for (int edit = 0; edit < kEdits; ++edit) {
    model::AssignmentParse parsed;
    parsed.record = {model::AssignmentType::kKey, 0, static_cast<uint32_t>(0x04 + edit % 26)};
    QElapsedTimer clock;
    clock.start();
    editing.Store(0, kRecordA, parsed);
    QCoreApplication::processEvents();
    blocked.push_back(clock.nsecsElapsed() / 1e6);
    std::this_thread::sleep_for(std::chrono::milliseconds(edit * 7 % 45));
    QCoreApplication::processEvents();
  }
  // The last edit is on disk, with the mark of edits not on the keyboard.
  tray.WaitForSaves();
  const model::KeyAssignment last{model::AssignmentType::kKey, 0,
                                  static_cast<uint32_t>(0x04 + (kEdits - 1) % 26)};
  if (tray.Store().Assignment(0, kRecordA) != last || !tray.Store().WorkingFileHolds(true)) {
    std::fprintf(stderr, "ui_edit_bench: the last edit was not saved\n");
    return 1;
  }
  bench::Report("edit_ui_block_ms", *std::max_element(blocked.begin(), blocked.end()), "ms");

  window.FinishDeviceWork();
  rig.Stop();
  return 0;
}
