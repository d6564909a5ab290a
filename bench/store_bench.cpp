// SPDX-License-Identifier: GPL-3.0-or-later
// Costs of the profile store's writes against the simulated keyboard at 1 ms
// per report on the bus.
//
// The least time the bus allows for a run of requests: each request and its
// answer one after the other, plus the pause the keyboard needs before the
// end of a write frame (kSettleDelay), which no host can leave out.
//
// writeall_verified_ratio: WriteAll of a full macro area and the three key
// matrices, with the read-back of all of it, divided by that least time.
// 1.0 means the host adds nothing of its own.
//
// apply_one_key_ms: Apply after one key change of the active profile on a
// keyboard whose macro area is full, read at arrival: what the user of the
// tray program waits for after pressing Apply (only the changed matrix goes,
// and is read back). The store keeps its edits in the working file, as the
// tray program's does: the edit saved it, so the time of the edit is not
// part of the figure.
// apply_one_key_ratio: the same Apply divided by the least time for the
// requests it sent, the end command's pause included.
// apply_one_key_bus_only_ratio: the same Apply divided by the reports' time
// alone, as this figure was first taken: the pause is counted against us.
// apply_one_key_requests: the requests that Apply sent.
// apply_one_key_cpu_ms: the process's CPU time during that Apply (the
// simulated keyboard's included), less disturbed by a busy machine.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_report.h"
#include "device/command_protocol.h"
#include "device/hid_device.h"
#include "model/keyboard_access.h"
#include "model/profile_store.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "text/language.h"
#include "text/settings_store.h"

namespace {

using namespace std::chrono_literals;
using namespace kelvoran;

constexpr std::chrono::microseconds kBusLatency = 1ms;
constexpr uint8_t kFullCapacityUnits = 255;
constexpr uint16_t kRecordA = 30;

class SilentPrompt final : public model::Prompter {
 public:
  void Inform(const std::string& text) override {
    std::fprintf(stderr, "store_bench: the store said: %s\n", text.c_str());
  }
  bool AskYesNo(const std::string&) override { return false; }
};

void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "store_bench: %s failed\n", what);
    std::exit(1);
  }
}

// Macros that fill the keyboard's macro area to within a few hundred bytes.
model::MacroList FullMacroArea(size_t capacity) {
  model::MacroList macros;
  for (uint16_t id = 1; id <= model::kMaxMacros; ++id) {
    model::Macro macro;
    macro.SetId(id);
    macro.SetName(u"Bench");
    std::vector<model::MacroAction> actions(200);
    for (size_t i = 0; i < actions.size(); ++i) {
      actions[i].key = static_cast<model::KeyCode>(0x1E + i % 10);
      actions[i].state = i % 2 ? model::MacroAction::kRelease : model::MacroAction::kPress;
      actions[i].delay_ms = 10;
    }
    macro.SetActions(actions);
    macros.push_back(macro);
    if (model::PlanMacroArea(macros, capacity) != model::MacroAreaPlan::kWithNames) {
      macros.pop_back();
      break;
    }
  }
  return macros;
}

// The texts the build puts beside the programs, so that what the store says
// reads as it would for a user; an empty folder when they are not there.
std::filesystem::path TextsFolder(const std::filesystem::path& fallback) {
  std::error_code error;
  const std::filesystem::path bin =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path().parent_path() / "bin";
  return !error && std::filesystem::exists(bin / "Lang0409.ini", error) ? bin : fallback;
}

// A store over a simulated keyboard with a full macro area, read as at
// arrival, in a folder of its own.
struct Rig {
  std::filesystem::path folder;
  sim::SimulatedHidBackend backend{
      std::make_shared<sim::SimulatedKeyboard>(sim::KeyboardOptions{kFullCapacityUnits})};
  device::HidDevice vendor{backend};
  device::CommandProtocol protocol{vendor};
  model::DirectKeyboard access{protocol};
  SilentPrompt prompt;
  std::unique_ptr<model::ProfileStore> store;
  size_t requests = 0;
  std::chrono::milliseconds pauses{0};  // the link's required waits before requests

  // The least time the requests since the last Reset can take.
  double LeastMillis() const {
    return 2.0 * static_cast<double>(requests) *
               std::chrono::duration<double, std::milli>(kBusLatency).count() +
           static_cast<double>(pauses.count());
  }
  void Reset() {
    requests = 0;
    pauses = {};
  }

  explicit Rig(bool keeps_edits = false) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-bench-XXXXXX").string();
    Require(::mkdtemp(pattern.data()) != nullptr, "mkdtemp");
    folder = pattern;
    Require(vendor.OpenHidInterface(backend.PathOf(sim::SimInterface::kVendor),
                                    {.read = true, .write = true}),
            "opening the simulated keyboard");
    protocol.SetConnected(true);
    protocol.SetTrace([this](bool to_device, std::span<const uint8_t, device::kReportSize> report) {
      if (to_device) {
        ++requests;
        pauses += device::PauseBefore(report);
      }
    });
    Require(access.ReadKeyboardFacts() == device::CommandResult::kSuccess, "reading the facts");
    text::AppPaths paths = text::BuildProgramPaths(folder / "program", "kelvoran");
    paths.user_folder = folder / "user";
    store = std::make_unique<model::ProfileStore>(
        access, paths, text::Texts(TextsFolder(folder / "program"), text::SettingsStore(), 0x0409),
        prompt);
    store->SetKeepsEditsInWorkingFile(false);
    (void)store->ReloadFromDevice(false);
    Require(store->KeyboardStateKnown(), "reading the keyboard");
    // A full macro area on the keyboard, then read back as at arrival.
    store->Edit([&](model::StoreData& data) {
      data.macros = FullMacroArea(access.MacroCapacity());
      for (auto& profile : data.profiles)
        profile[kRecordA] = {model::AssignmentType::kDisabled, 0, 0};
    });
    Require(store->Apply(true).ok(), "filling the keyboard");
    (void)store->ReloadFromDevice(false);
    store->SetKeepsEditsInWorkingFile(keeps_edits);
    backend.SetLatency(kBusLatency);
  }
  ~Rig() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

double WriteAllVerifiedRatio() {
  Rig rig;
  std::vector<double> ratios;
  for (int run = 0; run < bench::Runs(3, 1); ++run) {
    rig.store->ForgetKeyboardBytes();  // every area goes
    rig.Reset();
    const auto start = std::chrono::steady_clock::now();
    Require(rig.store->WriteAll(true).ok(), "WriteAll");
    const auto end = std::chrono::steady_clock::now();
    ratios.push_back(std::chrono::duration<double, std::milli>(end - start).count() /
                     rig.LeastMillis());
  }
  std::sort(ratios.begin(), ratios.end());
  return ratios[ratios.size() / 2];
}

double CpuMillis() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

struct ApplyFigures {
  double millis = 0;
  double ratio = 0;
  double bus_only_ratio = 0;
  double cpu_millis = 0;
  size_t requests = 0;  // of the last Apply, read-back included
};

ApplyFigures ApplyOneKey() {
  Rig rig(/*keeps_edits=*/true);
  const int profile = rig.store->GetCurrentProfile();
  Require(profile >= 0, "reading the active profile");
  bool disabled = false;
  std::vector<double> wall;
  std::vector<double> ratios;
  std::vector<double> bus_only_ratios;
  std::vector<double> cpu;
  ApplyFigures figures;
  for (int run = 0; run < bench::Runs(7, 1); ++run) {
    rig.store->Edit([&](model::StoreData& data) {
      data.profiles[static_cast<size_t>(profile)][kRecordA + 1] =
          disabled ? model::KeyAssignment{}
                   : model::KeyAssignment{model::AssignmentType::kDisabled, 0, 0};
    });
    disabled = !disabled;
    rig.Reset();
    const double cpu_start = CpuMillis();
    const auto start = std::chrono::steady_clock::now();
    Require(rig.store->Apply().ok(), "Apply");
    const auto end = std::chrono::steady_clock::now();
    cpu.push_back(CpuMillis() - cpu_start);
    wall.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    ratios.push_back(wall.back() / rig.LeastMillis());
    bus_only_ratios.push_back(wall.back() /
                              (rig.LeastMillis() - static_cast<double>(rig.pauses.count())));
    figures.requests = rig.requests;
  }
  figures.millis = Median(wall);
  figures.ratio = Median(ratios);
  figures.bus_only_ratio = Median(bus_only_ratios);
  figures.cpu_millis = Median(cpu);
  return figures;
}

}  // namespace

int main() {
  bench::Report("writeall_verified_ratio", WriteAllVerifiedRatio(), "ratio");
  const ApplyFigures apply = ApplyOneKey();
  bench::Report("apply_one_key_ms", apply.millis, "ms");
  bench::Report("apply_one_key_ratio", apply.ratio, "ratio");
  bench::Report("apply_one_key_bus_only_ratio", apply.bus_only_ratio, "ratio");
  bench::Report("apply_one_key_requests", static_cast<double>(apply.requests), "requests");
  bench::Report("apply_one_key_cpu_ms", apply.cpu_millis, "ms");
  return 0;
}
