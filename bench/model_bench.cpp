// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the data model: the macro area, profile files and WriteAll.
//
// macro_area_encode_ms, macro_area_decode_ms: a macro area of 32,640 bytes
// (the largest capacity a keyboard can offer: 255 × 128), with names.
//
// profile_file_save_ms, profile_file_load_ms: a store with 100 macros and a
// few texts (3.25 MB) saved with SaveStoreToFile and loaded with
// LoadStoreFromFile. The files go to a memory file system (/dev/shm) when
// there is one, so the figures are this program's work and not the disk's;
// profile_file_save_disk_ms is the same save into the system's temporary
// folder, flushes to the disk included, for comparison.
//
// writeall_ratio: WriteAll of all three profiles with a full-capacity macro
// area to the simulated keyboard taking 1 ms per report on the bus, divided
// by the least time the bus allows. Every request is one report from the
// host and its answer one report back, and the next request only follows the
// answer: begin (1 request), the area (583 requests of at most 56 bytes),
// three matrices (10 requests each), end (1 request) make 615 requests,
// 1,230 reports, 1,230 ms, and the keyboard needs its 10 ms pause before the
// end (device::kSettleDelay): 1,240 ms.
// writeall_bus_only_ratio: the same WriteAll divided by the reports' 1,230 ms
// alone, as the figure was first taken: the pause is counted against us.
//
// writeall_host_ms: the same WriteAll with a bus that takes no time: what the
// host side (store, encoding, transport, simulator) costs, the end command's
// 10 ms pause included.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench_report.h"
#include "device/command_protocol.h"
#include "device/hid_device.h"
#include "model/keyboard_access.h"
#include "model/macros.h"
#include "model/profile_store.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "text/language.h"
#include "text/settings_store.h"

namespace kelvoran::model {
namespace {

namespace fs = std::filesystem;
using bench::MedianMicros;
using bench::Report;

constexpr size_t kLargestArea = 255 * 128;
const int kAreaRuns = bench::Runs(200, 10);
const int kFileRuns = bench::Runs(15, 2);
const int kWriteAllRuns = bench::Runs(5, 1);
constexpr double kReportMs = 1.0;

void Fail(const std::string& what) {
  std::fprintf(stderr, "model_bench: %s\n", what.c_str());
  std::exit(1);
}

Macro MacroWith(uint16_t id, size_t actions) {
  Macro macro;
  macro.SetId(id);
  std::string name = "Macro " + std::to_string(100 + id);  // 9 units
  macro.SetName(std::u16string(name.begin(), name.end()));
  std::vector<MacroAction> list(actions);
  for (size_t i = 0; i < actions; ++i) {
    list[i].key = static_cast<KeyCode>(0x10 + i % 26);
    list[i].state = i % 2 ? MacroAction::kRelease : MacroAction::kPress;
    list[i].delay_ms = static_cast<uint32_t>(10 * (i % 50));
  }
  macro.SetActions(list);
  return macro;
}

// Forty macros whose area with names is exactly the largest capacity.
MacroList FullAreaMacros() {
  constexpr size_t kCount = 40;
  const size_t fixed = kMacroAreaHeaderSize + 2 * kCount + kCount * (4 + 2 * 9);
  const size_t actions = (kLargestArea - fixed) / 4;
  MacroList macros;
  for (size_t i = 0; i < kCount; ++i) {
    size_t share = actions / kCount + (i < actions % kCount ? 1 : 0);
    macros.push_back(MacroWith(static_cast<uint16_t>(i + 1), share));
  }
  if (MacroAreaSizes(macros).with_names != kLargestArea)
    Fail("the full area is not " + std::to_string(kLargestArea) + " bytes");
  return macros;
}

void MacroAreaFigures() {
  const MacroList macros = FullAreaMacros();
  MacroArea area;
  double encode = MedianMicros(kAreaRuns, [&] { area = *EncodeMacroArea(macros, true); });
  size_t decoded = 0;
  double decode =
      MedianMicros(kAreaRuns, [&] { decoded = DecodeMacroArea(area, "Macro ").macros.size(); });
  if (decoded != macros.size())
    Fail("the area did not decode");
  Report("macro_area_encode_ms", encode / 1000, "ms");
  Report("macro_area_decode_ms", decode / 1000, "ms");
}

// Answers nothing and shows nothing: the benchmarks never prompt.
class SilentPrompt : public Prompter {
 public:
  void Inform(const std::string& text) override { Fail("unexpected message: " + text); }
  bool AskYesNo(const std::string&) override { return false; }
};

// The simulated keyboard connected through the real layers.
struct Rig {
  explicit Rig(uint8_t capacity_units)
      : backend(std::make_shared<sim::SimulatedKeyboard>(sim::KeyboardOptions{capacity_units})) {
    if (!vendor.OpenHidInterface(backend.PathOf(sim::SimInterface::kVendor),
                                 {.read = true, .write = true})) {
      Fail("cannot open the simulated keyboard");
    }
    protocol.SetConnected(true);
    if (access.ReadKeyboardFacts() != device::CommandResult::kSuccess)
      Fail("cannot read the simulated keyboard");
  }

  sim::SimulatedHidBackend backend;
  device::HidDevice vendor{backend};
  device::CommandProtocol protocol{vendor};
  DirectKeyboard access{protocol};
  SilentPrompt prompt;
};

class TempFolder {
 public:
  explicit TempFolder(const fs::path& parent) {
    std::string pattern = (parent / "kelvoran-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      Fail("cannot create a folder in " + parent.string());
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

text::Texts QuietTexts(const fs::path& folder) {
  return text::Texts(folder, text::SettingsStore(), 0x0409);
}

StoreData HundredMacroStore() {
  StoreData data = EmptyStore();
  for (uint16_t id = 1; id <= kMaxMacros; ++id)
    data.macros.push_back(MacroWith(id, kMaxMacroActions));
  for (size_t r = 1; r < 40; ++r) {
    data.Record(GlobalRecordIndex(0, r)) = {AssignmentType::kLaunchProgram, 0, 0};
    data.strings[GlobalRecordIndex(0, r)] = u"/usr/local/bin/some-program --with-arguments";
  }
  return data;
}

double SaveMillis(ProfileStore& store, const fs::path& file) {
  return MedianMicros(kFileRuns,
                      [&] {
                        if (!store.SaveStoreToFile(file))
                          Fail("cannot save " + file.string());
                      }) /
         1000;
}

void ProfileFileFigures() {
  Rig rig(sim::kDefaultMacroCapacityUnits);
  std::error_code error;
  const fs::path memory = "/dev/shm";
  const bool in_memory = fs::is_directory(memory, error) && ::access(memory.c_str(), W_OK) == 0;
  TempFolder folder(in_memory ? memory : fs::temp_directory_path());
  ProfileStore store(rig.access, text::AppPaths{}, QuietTexts(folder.path()), rig.prompt);
  const StoreData data = HundredMacroStore();
  store.Edit([&](StoreData& working) { working = data; });

  const fs::path file = folder.path() / "backup.fwc";
  const double save = SaveMillis(store, file);
  const double load = MedianMicros(kFileRuns,
                                   [&] {
                                     if (!store.LoadStoreFromFile(file))
                                       Fail("cannot load " + file.string());
                                   }) /
                      1000;
  if (store.Data().macros.size() != kMaxMacros)
    Fail("the file lost macros");
  Report("profile_file_save_ms", save, "ms");
  Report("profile_file_load_ms", load, "ms");

  TempFolder disk(fs::temp_directory_path());
  Report("profile_file_save_disk_ms", SaveMillis(store, disk.path() / "backup.fwc"), "ms");
}

// Milliseconds one WriteAll of all profiles with a full macro area takes
// when every report spends `per_report` on the simulated bus.
double WriteAllMillis(std::chrono::microseconds per_report) {
  Rig rig(255);
  TempFolder folder(fs::temp_directory_path());
  // Its files (the working file a read may write) go in a folder of its own.
  text::AppPaths paths = text::BuildProgramPaths(folder.path() / "program", "kelvoran");
  paths.user_folder = folder.path() / "user";
  ProfileStore store(rig.access, paths, QuietTexts(folder.path()), rig.prompt);
  store.SetKeepsEditsInWorkingFile(false);
  // Only a store read from the keyboard may be written to it; the read is
  // not part of the figure, so it goes before the bus is slowed down. (The
  // per-user folder it would also fill is of no concern here.)
  (void)store.ReloadFromDevice(false);
  if (!store.KeyboardStateKnown())
    Fail("cannot read the simulated keyboard into the store");
  rig.backend.SetLatency(per_report);
  store.SetVerifiesWrites(false);  // the read-back is store_bench's figure
  store.Edit([](StoreData& working) { working.macros = FullAreaMacros(); });
  return MedianMicros(kWriteAllRuns,
                      [&] {
                        store.ForgetKeyboardBytes();  // every area goes, every time
                        if (!store.WriteAll(true))
                          Fail("WriteAll failed");
                      }) /
         1000;
}

void WriteAllFigures() {
  const size_t area_requests = (kLargestArea + device::kPayloadSize - 1) / device::kPayloadSize;
  const size_t requests = 1 + area_requests + 3 * 10 + 1;
  const double bus_ms = 2.0 * static_cast<double>(requests) * kReportMs;
  const double least_ms =
      bus_ms + std::chrono::duration<double, std::milli>(device::kSettleDelay).count();
  const double millis = WriteAllMillis(std::chrono::milliseconds(1));
  Report("writeall_ratio", millis / least_ms, "x");
  Report("writeall_bus_only_ratio", millis / bus_ms, "x");
  Report("writeall_host_ms", WriteAllMillis(std::chrono::microseconds(0)), "ms");
}

}  // namespace
}  // namespace kelvoran::model

int main() {
  kelvoran::model::MacroAreaFigures();
  kelvoran::model::ProfileFileFigures();
  kelvoran::model::WriteAllFigures();
  return 0;
}
