// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor's macro page with a macro of the largest size, in the whole
// program offscreen against the simulated keyboard.
//
//   macro_page_show_ms     choosing a macro of 4,000 actions in the macro list
//                          until its rows are shown (median)
//   macro_record_event_us  one recorded key event (press or release) through
//                          the recorder into the action list, with 3,998 or
//                          3,999 rows present (median)
//   macro_record_repaint_us  the same with the repaint that follows it; Qt
//                          merges repaints, so fast typing pays it less often
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTableWidget>

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app_rig.h"
#include "bench_report.h"
#include "model/key_buttons.h"
#include "model/macro_page.h"
#include "ui/editors/key_editor.h"

namespace {

using namespace kelvoran;
using ui::KeyEditorControl;

const int kShowRuns = bench::Runs(15, 2);
constexpr int kRecordPairs = 25;
constexpr uint16_t kKeyA = 0x1E;

model::Macro MacroOf(std::u16string_view name, uint16_t id, size_t actions) {
  model::Macro macro;
  macro.SetName(name);
  macro.SetId(id);
  std::vector<model::MacroAction> rows(actions);
  for (size_t i = 0; i < actions; ++i) {
    rows[i].key = static_cast<model::KeyCode>(0x04 + i % 26);
    rows[i].state = static_cast<uint16_t>(i % 2);
    rows[i].delay_ms = static_cast<uint32_t>(10 * (i % 50));
  }
  macro.SetActions(rows);
  return macro;
}

uint16_t ButtonOfKey(model::KeyCode code) {
  for (const model::KeyButton& button : model::OrdinaryKeyButtons()) {
    if (button.key_code == code) {
      return button.button_id;
    }
  }
  return 0;
}

double Median(std::vector<double> samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication qt(argc, argv);
  uint64_t now = 0;
  rig::AppRig rig({.program = "ui_macro_bench",
                   .answer_yes = true,
                   .program_dir = rig::SiblingBinFolder(),
                   .adjust = [&now](app::TrayApplicationOptions& options) {
                     options.key_editor_clock = [&now] { return now; };
                   }});
  if (!rig.Start())
    return 1;
  app::TrayApplication& tray = rig.Tray();
  ui::MainWindow& window = tray.Window();
  window.ShowNormally();
  tray.Store().Edit([](model::StoreData& data) {
    data.macros = {MacroOf(u"small", 1, 2), MacroOf(u"big", 2, model::kMaxMacroActions)};
  });

  window.KeyButtonClicked(ButtonOfKey(kKeyA));
  ui::KeyEditorDialog* dialog = tray.KeyEditor().Dialog();
  if (dialog == nullptr || !dialog->isVisible()) {
    std::fprintf(stderr, "ui_macro_bench: the key editor did not open\n");
    return 1;
  }
  dialog->Button(KeyEditorControl::kMacroPage)->click();
  auto* list = qobject_cast<QComboBox*>(dialog->Control(KeyEditorControl::kMacroList));
  auto* rows = qobject_cast<QTableWidget*>(dialog->Control(KeyEditorControl::kActionList));
  QCoreApplication::processEvents();

  // Choosing the big macro; the small one in between is not timed.
  std::vector<double> show;
  for (int run = 0; run < kShowRuns; ++run) {
    list->setCurrentIndex(0);
    emit list->activated(0);
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    list->setCurrentIndex(1);
    emit list->activated(1);
    QCoreApplication::processEvents();
    show.push_back(clock.nsecsElapsed() / 1e6);
  }
  if (rows->rowCount() != static_cast<int>(model::kMaxMacroActions)) {
    std::fprintf(stderr, "ui_macro_bench: the big macro shows %d rows\n", rows->rowCount());
    return 1;
  }
  bench::Report("macro_page_show_ms", Median(show), "ms");

  // Room for one press and its release, inserted in the middle of the list.
  const int middle = static_cast<int>(model::kMaxMacroActions) / 2;
  auto* delete_row = dialog->Button(KeyEditorControl::kDeleteAction);
  rows->setCurrentCell(middle, 0);
  delete_row->click();
  delete_row->click();
  QCoreApplication::processEvents();
  std::vector<double> record;
  std::vector<double> repaint;
  auto key = [&](QEvent::Type type) {
    now += 30;
    QKeyEvent event(type, Qt::Key_unknown, Qt::NoModifier, KEY_B + 8u, 0, 0);
    QElapsedTimer clock;
    clock.start();
    QApplication::sendEvent(rows, &event);
    record.push_back(clock.nsecsElapsed() / 1e3);
    QCoreApplication::processEvents();
    repaint.push_back(clock.nsecsElapsed() / 1e3);
  };
  dialog->Button(KeyEditorControl::kRecord)->click();
  for (int pair = 0; pair < kRecordPairs; ++pair) {
    rows->setCurrentCell(middle, 0);
    key(QEvent::KeyPress);
    key(QEvent::KeyRelease);
    if (rows->rowCount() != static_cast<int>(model::kMaxMacroActions)) {
      std::fprintf(stderr, "ui_macro_bench: the recorder took no key (%d rows)\n",
                   rows->rowCount());
      return 1;
    }
    // Back to room for the next pair, outside the timing.
    dialog->Button(KeyEditorControl::kRecord)->click();
    rows->setCurrentCell(middle + 1, 0);
    delete_row->click();
    delete_row->click();
    dialog->Button(KeyEditorControl::kRecord)->click();
    QCoreApplication::processEvents();
  }
  bench::Report("macro_record_event_us", Median(record), "us");
  bench::Report("macro_record_repaint_us", Median(repaint), "us");

  tray.KeyEditor().CloseIfOpen();
  window.FinishDeviceWork();
  rig.Stop();
  return 0;
}
