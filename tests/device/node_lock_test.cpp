// SPDX-License-Identifier: GPL-3.0-or-later
// The device lock takes the node's own lock too, so programs that would lock
// in different folders (another user's, none at all) still exclude each
// other; with nothing to lock, transfers say so once.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "device/command_protocol.h"
#include "device/device_lock.h"
#include "device/hid_device.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::device {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path FreshFolder() {
  std::string folder = (fs::temp_directory_path() / "kelvoran-node-lock-XXXXXX").string();
  EXPECT_NE(::mkdtemp(folder.data()), nullptr);
  return folder;
}

// A folder no lock file may go in (group-writable).
fs::path UnusableFolder(const fs::path& base) {
  const fs::path folder = base / "shared";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms(0770));
  return folder;
}

// One program: its simulated backend on the state file, its vendor node
// opened, and a protocol whose lock files go in `lock_folder`.
struct Program {
  Program(const fs::path& state_file, const fs::path& lock_folder)
      : vendor(backend), protocol(vendor, DeviceLockFactory(lock_folder, 100ms)) {
    if (!state_file.empty()) {
      EXPECT_TRUE(backend.ShareStateFile(state_file).ok);
    }
    EXPECT_TRUE(vendor.OpenHidInterface(backend.PathOf(sim::SimInterface::kVendor),
                                        HidOpenRequest{.read = true, .write = true}));
    protocol.SetConnected(true);
    protocol.SetUnlockedWarning([this](const std::string& text) { warnings.push_back(text); });
  }
  sim::SimulatedHidBackend backend;
  HidDevice vendor;
  CommandProtocol protocol;
  std::vector<std::string> warnings;
};

// Each program locks in a folder of its own (as the tray and `sudo
// kelvoranctl` do), or in none it can use: the node lock alone excludes.
TEST(NodeLockTest, FramesExcludeEachOtherWhateverFolderEachLocksIn) {
  const fs::path base = FreshFolder();
  const fs::path state = base / "keyboard.state";
  fs::create_directory(base / "own");
  fs::permissions(base / "own", fs::perms(0700));
  Program first(state, base / "own");
  Program second(state, UnusableFolder(base));
  {
    const TransferFrame frame = first.protocol.BeginFrame();
    ASSERT_EQ(frame.Result(), CommandResult::kSuccess);
    EXPECT_EQ(second.protocol.BeginFrame().Result(), CommandResult::kDeviceBusy);
    // A second open file of the node in the same program is another opener.
    HidDevice again(first.backend);
    ASSERT_TRUE(again.OpenHidInterface(first.backend.PathOf(sim::SimInterface::kVendor),
                                       HidOpenRequest{.read = true, .write = true}));
    NodeLock lock;
    EXPECT_EQ(again.TryLockNode(lock), NodeLockResult::kBusy);
    EXPECT_FALSE(lock.Held());
  }
  const TransferFrame frame = second.protocol.BeginFrame();
  EXPECT_EQ(frame.Result(), CommandResult::kSuccess);
  EXPECT_TRUE(second.warnings.empty()) << second.warnings.front();
}

TEST(NodeLockTest, WithNothingToLockTransfersWarnOnce) {
  const fs::path base = FreshFolder();
  Program program({}, UnusableFolder(base));  // no state file: the node takes no lock
  for (int frame = 0; frame < 2; ++frame) {
    EXPECT_EQ(program.protocol.BeginFrame().Result(), CommandResult::kSuccess);
  }
  ASSERT_EQ(program.warnings.size(), 1u);
  EXPECT_NE(program.warnings.front().find("unlocked"), std::string::npos)
      << program.warnings.front();
}

}  // namespace
}  // namespace kelvoran::device
