// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the store's history of edits.
//
// undo_step_us: one Undo of a single-key step, with 100 macros of 4,000
// actions each (3.25 MB) in the store: the diff is undone in place, so the
// figure must not grow with the macros. The store saves no file here (the
// tray program's edits ask the device worker for their save), so it is the
// window thread's cost.
//
// history_bytes_per_key_step: what 1,000 single-key steps hold in memory,
// per step.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_report.h"
#include "model/macros.h"
#include "model/working_store.h"
#include "text/app_paths.h"
#include "text/language.h"
#include "text/settings_store.h"

namespace kelvoran::model {
namespace {

class QuietPrompter final : public Prompter {
 public:
  void Inform(const std::string& /*text*/) override {}
  bool AskYesNo(const std::string& /*text*/) override { return false; }
};

StoreData FullStore() {
  StoreData data = EmptyStore();
  std::vector<MacroAction> actions(kMaxMacroActions);
  for (size_t i = 0; i < actions.size(); ++i)
    actions[i] = {10, static_cast<KeyCode>(0x1E + i % 20), static_cast<uint16_t>(i % 2)};
  for (uint16_t id = 1; id <= kMaxMacros; ++id) {
    Macro macro;
    macro.SetId(id);
    macro.SetName(u"Macro " + std::u16string(1, static_cast<char16_t>(u'A' + id % 26)));
    macro.SetActions(actions);
    data.macros.push_back(macro);
  }
  return data;
}

void KeyStep(WorkingStore& store, uint32_t value) {
  store.Edit([value](StoreData& data) {
    data.Record(58) = KeyAssignment{AssignmentType::kKey, 0, 0x1E + value % 20, 0, 0};
  });
}

int Run() {
  QuietPrompter prompter;
  WorkingStore store(text::AppPaths{},
                     text::Texts("/nonexistent-kelvoran-bench", text::SettingsStore(), 0x0409),
                     prompter);
  store.SetWritesWorkingFile(false);
  store.SetKeepsEditsInWorkingFile(false);
  store.Replace([](StoreData& data) { data = FullStore(); }, false);

  constexpr int kSteps = 1000;
  for (int i = 0; i < kSteps; ++i)
    KeyStep(store, static_cast<uint32_t>(i));
  if (store.HistorySteps() != kSteps) {
    std::fprintf(stderr, "history_bench: %zu steps kept of %d\n", store.HistorySteps(), kSteps);
    return 1;
  }
  bench::Report("history_bytes_per_key_step", static_cast<double>(store.HistoryBytes()) / kSteps,
                "bytes");

  bool undone = true;
  const double undo_us =
      bench::MedianMicros(bench::Runs(500, 10), [&] { undone = store.Undo().done && undone; });
  if (!undone) {
    std::fprintf(stderr, "history_bench: a step could not be undone\n");
    return 1;
  }
  bench::Report("undo_step_us", undo_us, "us");
  return 0;
}

}  // namespace
}  // namespace kelvoran::model

int main() {
  return kelvoran::model::Run();
}
