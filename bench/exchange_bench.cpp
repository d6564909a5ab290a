// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the JSON export file for a full keyboard: three profiles with
// every assignable key changed, ten colour sets per profile with painted
// keys, and macros filling a macro area of 32,640 bytes (the largest
// capacity a keyboard can offer). No keyboard and no disk: what is timed is
// this program's own work.
//
// export_ms: the document built from the plain data and written as text.
// import_ms: the text parsed and checked (every key and macro word, the
// limits, the room in the macro area) back into plain data.
// export_import_ms: the two together.
// export_import_cpu_ms: the CPU time this process spent on one export and
// one import, averaged over the runs: less disturbed than the wall-clock
// medians when other work shares the machine.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_report.h"
#include "exchange/keyboard_document.h"
#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "text/settings_store.h"

namespace kelvoran::exchange {
namespace {

constexpr size_t kLargestArea = 255 * 128;
constexpr size_t kActionsPerMacro = 500;
const int kRuns = bench::Runs(30, 3);

double ProcessCpuMs() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "exchange_bench: %s\n", what.c_str());
  std::exit(1);
}

model::MacroList FullMacroArea(const model::TextLookup& lookup) {
  std::string words;
  for (size_t i = 0; i < kActionsPerMacro / 2; ++i)
    words += std::string(i == 0 ? "" : ", ") + "A down 10, A up 20";
  const model::MacroActionsParse actions = model::ParseMacroActions(words, lookup);
  if (!actions.ok())
    Fail("the macro actions do not parse");
  model::MacroList macros;
  for (int n = 1;; ++n) {
    model::MacroList more = macros;
    model::AddMacro(more, u"Macro " + std::u16string(1, static_cast<char16_t>(u'A' + n)),
                    actions.actions, 1);
    if (model::MacroAreaSizes(more).with_names > kLargestArea)
      return macros;
    macros = std::move(more);
  }
}

// Every assignable key sends another key; the G keys play macros.
model::ProfileAssignments FullProfile(const model::MacroList& macros,
                                      const model::TextLookup& lookup) {
  model::ProfileAssignments records{};
  for (uint16_t row = 0; row < model::kRecordsPerProfile; ++row) {
    records[row] = model::DefaultAssignment(row);
    if (!model::IsAssignableKey(model::RowToKeyCode(row)))
      continue;
    const std::string action = row >= model::kFirstGKeyRecord ? "macro:1" : "key:F1";
    const auto parsed = model::ParseAssignmentAction(action, row, macros, lookup);
    if (parsed.ok())
      records[row] = parsed.record;
  }
  return records;
}

model::ColourSetFileContents PaintedSets() {
  model::ColourSetFileContents sets;
  for (auto& set : sets.sets) {
    for (size_t key = 0; key < set.keys.size(); ++key)
      set.keys[key] = {{static_cast<uint8_t>(key), 0x40, 0x80}, key % 2 == 0};
  }
  return sets;
}

int Main() {
  const auto folder = std::filesystem::path(KELVORAN_SOURCE_DIR) / "data";
  const text::Texts texts(folder, text::SettingsStore(), 0x0409);
  const model::TextLookup lookup = [&texts](std::string_view key) { return texts.Text(key); };

  KeyboardContents contents;
  contents.macros = FullMacroArea(lookup);
  for (int profile = 0; profile < model::kProfileCount; ++profile) {
    contents.profiles.push_back(ProfileContents{.profile = profile,
                                                .lighting = ProfileLighting{},
                                                .colour_sets = PaintedSets(),
                                                .records = FullProfile(contents.macros, lookup)});
  }
  KeyboardLimits limits;
  limits.effect_slots[0] = 1;
  limits.macro_capacity = kLargestArea;

  std::string json;
  const double cpu_start = ProcessCpuMs();
  const double export_us = bench::MedianMicros(kRuns, [&] { json = WriteDocument(contents).json; });
  ReadDocumentResult read;
  const double import_us =
      bench::MedianMicros(kRuns, [&] { read = ReadDocument(json, limits, texts); });
  const double cpu_ms = (ProcessCpuMs() - cpu_start) / kRuns;
  if (read.error)
    Fail("the document is refused: " + read.error->Describe());
  if (WriteDocument(read.contents).json != json)
    Fail("the document does not read back the same");
  std::fprintf(stderr, "exchange_bench: %zu macros, %zu bytes of JSON\n", contents.macros.size(),
               json.size());
  bench::Report("export_ms", export_us / 1000.0, "ms");
  bench::Report("import_ms", import_us / 1000.0, "ms");
  bench::Report("export_import_ms", (export_us + import_us) / 1000.0, "ms");
  bench::Report("export_import_cpu_ms", cpu_ms, "ms");
  return 0;
}

}  // namespace
}  // namespace kelvoran::exchange

int main() {
  return kelvoran::exchange::Main();
}
