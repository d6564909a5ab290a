// SPDX-License-Identifier: GPL-3.0-or-later
// A keyboard unplugged and plugged back many times (as a suspend and resume
// does to its hidraw node) while the device link watches it and a worker
// reads it: each return is found and the profile store read again, and no
// thread or descriptor is left behind.
#include <dirent.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "device/device_link.h"
#include "device/device_worker.h"
#include "device/link_support.h"
#include "model/key_matrix.h"
#include "model/keyboard_access.h"
#include "model/profile_store.h"
#include "sim/simulated_hid_backend.h"
#include "text/app_paths.h"
#include "text/language.h"
#include "text/settings_store.h"

namespace kelvoran::device {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::MustReturnWithin;
using testing::RecordingEvents;

// Sanitizer builds run many times slower: a hang guard, never a speed check.
constexpr std::chrono::seconds kGuard{60};
constexpr int kReplugs = 50;
constexpr size_t kChangedRecord = 30;

// Entries of a /proc folder; `own` for the descriptor the listing itself
// holds open.
size_t EntriesOf(const char* folder, size_t own) {
  size_t count = 0;
  DIR* dir = ::opendir(folder);
  if (dir == nullptr)
    return 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.')
      ++count;
  }
  ::closedir(dir);
  return count - own;
}

// Open descriptors and threads of this process.
struct ProcessCounts {
  size_t descriptors = EntriesOf("/proc/self/fd", 1);
  size_t threads = EntriesOf("/proc/self/task", 0);

  bool operator==(const ProcessCounts&) const = default;
};

// The counts before the link starts, once the process has run a thread: a
// sanitizer's runtime starts a helper thread of its own with the first one.
ProcessCounts CountsBeforeStart() {
  std::thread([] {}).join();
  return ProcessCounts();
}

void PrintTo(const ProcessCounts& counts, std::ostream* out) {
  *out << counts.descriptors << " descriptors, " << counts.threads << " threads";
}

class SilentPrompt final : public model::Prompter {
 public:
  void Inform(const std::string&) override {}
  bool AskYesNo(const std::string&) override { return false; }
};

class ReplugTest : public ::testing::Test {
 protected:
  ReplugTest() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kv-replug-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    DeviceLinkOptions options;
    options.presence.connected_check = 2ms;
    options.presence.search_interval = 5ms;
    options.listener_retry = 5ms;
    link_ = std::make_unique<DeviceLink>(sim_, events_, options);
    access_ = std::make_unique<model::LinkKeyboardAccess<DeviceLink>>(*link_);
  }
  ~ReplugTest() override {
    // The threads use the store: they go first.
    reader_.Stop();
    link_->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The store as the window holds it; the link reloads it on every arrival.
  void MakeStore() {
    text::AppPaths paths = text::BuildProgramPaths(folder_ / "program", "kelvoran");
    paths.user_folder = folder_ / "user";
    std::filesystem::create_directories(paths.user_folder);  // no colour sets to copy
    store_ = std::make_unique<model::ProfileStore>(
        *access_, paths, text::Texts(folder_ / "program", text::SettingsStore(), 0x0409), prompt_);
    events_.SetOnReload([this] {
      if (store_->ReloadFromDevice(false))
        reloads_.fetch_add(1);
    });
  }

  // A device-worker job that reads the keyboard over and over, as the
  // window's transfers do, whether the keyboard is there or not.
  void StartReader() {
    reader_.Start([this](std::stop_token stop) {
      while (SleepUnlessStopped(stop, 1ms)) {
        std::lock_guard gate(reader_gate_);
        if (store_->ReadCurrentProfile() >= 0)
          reads_.fetch_add(1);
      }
      return WorkerState::kStopped;
    });
  }

  // The counts between two reads: a read in progress holds the lock file
  // open.
  ProcessCounts CountsBetweenReads() {
    std::lock_guard gate(reader_gate_);
    return ProcessCounts();
  }

  // The keyboard's profile-1 matrix with one more key disabled, put there
  // behind the program's back while it is unplugged.
  void ChangeKeyboardBehindTheStore() {
    model::ProfileAssignments records = store_->Data().profiles[0];
    records[kChangedRecord] = {model::AssignmentType::kDisabled, 0, 0};
    const model::KeyMatrix matrix =
        model::EncodeKeyMatrix(records, access_->DefaultMatrix(), store_->Macros());
    ASSERT_TRUE(sim_.Keyboard().PokeArea(sim::Area::kMatrix1, 0, matrix));
  }

  std::filesystem::path folder_;
  sim::SimulatedHidBackend sim_;
  RecordingEvents events_;
  SilentPrompt prompt_;
  std::unique_ptr<DeviceLink> link_;
  std::unique_ptr<model::LinkKeyboardAccess<DeviceLink>> access_;
  std::unique_ptr<model::ProfileStore> store_;
  std::atomic<int> reloads_{0};
  std::atomic<int> reads_{0};
  std::mutex reader_gate_;
  WorkerThread reader_;
};

TEST_F(ReplugTest, EveryReturnIsReadAgainAndNothingIsLeftBehind) {
  const ProcessCounts idle = CountsBeforeStart();
  MakeStore();
  link_->Start();
  ASSERT_TRUE(Eventually([&] { return reloads_.load() == 1; }, kGuard));
  StartReader();
  ASSERT_TRUE(Eventually([&] { return reads_.load() > 0; }, kGuard));
  const ProcessCounts running = CountsBetweenReads();

  for (int round = 1; round <= kReplugs; ++round) {
    const size_t removals = events_.Count("hide");
    sim_.Unplug();
    ASSERT_TRUE(Eventually([&] { return events_.Count("hide") > removals; }, kGuard))
        << "removal " << round << " not seen";
    if (round == kReplugs)
      ChangeKeyboardBehindTheStore();
    sim_.Plug();
    ASSERT_TRUE(Eventually([&] { return reloads_.load() == round + 1; }, kGuard))
        << "arrival " << round << " not read";
  }
  // The reader went on through all of it.
  const int reads = reads_.load();
  ASSERT_TRUE(Eventually([&] { return reads_.load() > reads; }, kGuard));

  EXPECT_EQ(store_->Assignment(0, kChangedRecord).type, model::AssignmentType::kDisabled)
      << "the store was not read after the last plug";
  EXPECT_FALSE(store_->ApplyPending());
  EXPECT_EQ(CountsBetweenReads(), running);

  MustReturnWithin([&] { reader_.Stop(); }, "stopping the reader", kGuard);
  MustReturnWithin([&] { link_->Stop(); }, "DeviceLink::Stop", kGuard);
  EXPECT_EQ(ProcessCounts(), idle);
}

}  // namespace
}  // namespace kelvoran::device
