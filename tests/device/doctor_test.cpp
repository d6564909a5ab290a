// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoranctl doctor's checks on fake systems: what is found and which
// problems are named.
#include "device/doctor.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <string>

#include "device/fake_sysfs_support.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

namespace fs = std::filesystem;
using testing::FakeSysfs;

// A system with the keyboard's three interfaces, the rule and the helper
// installed and udev's decisions recorded, unless a case takes one away.
struct FakeSystem {
  FakeSysfs sysfs;
  DoctorSystem system;
  std::set<std::string> refused;  // nodes whose open fails with EACCES

  // Builds three interfaces under USB ID 320f:5000, each with its own descriptor, plus one node
  // under another ID. It points every root of `system` into the fake tree. With `installed` false,
  // the rule and helper files are left out but their folders still exist, so only the files
  // themselves are missing.
  explicit FakeSystem(bool installed = true) {
    AddNode("hidraw0", testing::kBootKeyboardDescriptor, "244:0", false);
    AddNode("hidraw1", testing::kVendorDescriptor, "244:1", true);
    AddNode("hidraw2", testing::kConsumerDescriptor, "244:2", true);
    // Added straight through `sysfs` under 046d:c52b, with no dev numbers and no udev record. The
    // all-well test expects it to be left out of the report.
    sysfs.AddNode("hidraw3", FakeSysfs::Uevent(0x046D, 0xC52B), testing::kVendorDescriptor);
    system.sysfs_root = sysfs.SysRoot();
    system.dev_root = sysfs.DevRoot();
    system.proc_root = sysfs.Root() / "proc";
    system.udev_data = sysfs.Root() / "udev";
    system.rule_folders = {sysfs.Root() / "rules"};
    system.helper_folders = {sysfs.Root() / "helpers"};
    fs::create_directories(system.proc_root);
    fs::create_directories(system.rule_folders[0]);
    fs::create_directories(system.helper_folders[0]);
    if (installed) {
      std::ofstream(system.rule_folders[0] / "60-kelvoran.rules") << "# rule\n";
      std::ofstream(system.helper_folders[0] / "kelvoran-hidraw-class") << "#!/bin/sh\n";
    }
    // The hook captures `this`, so a FakeSystem must stay where it was built. It reads `refused`
    // at each call, so a case can change that set after construction and before Diagnose. It
    // matches on the file name alone.
    const auto opener = sysfs.BackendOptions().opener;
    system.open = [this, opener](const std::string& path, int flags) {
      if (refused.count(fs::path(path).filename().string()) != 0) {
        // Fails like a real permission check; the expected problem texts show this errno as
        // "Permission denied".
        errno = EACCES;
        return -1;
      }
      return opener(path, flags);
    };
    // The keystroke node stays closed to users, as the rule wants it.
    refused.insert("hidraw0");
  }

  // Writes the node's major:minor into its sysfs `dev` file and a udev record named after them.
  // For example, "244:1" with `allowed` gives udev/c244:1 holding "E:KELVORAN_ACCESS=1"; not
  // allowed writes 0.
  void AddNode(const std::string& name, const std::vector<uint8_t>& descriptor,
               const std::string& numbers, bool allowed) {
    const fs::path dir = sysfs.AddNode(name, FakeSysfs::Uevent(0x320F, 0x5000), descriptor);
    std::ofstream(dir / "dev") << numbers << "\n";
    fs::create_directories(sysfs.Root() / "udev");
    std::ofstream(sysfs.Root() / "udev" / ("c" + numbers))
        << "E:KELVORAN_ACCESS=" << (allowed ? 1 : 0) << "\n";
  }

  // A process holding `node` open, as /proc shows it.
  void Hold(const std::string& node, const std::string& pid, const std::string& name) {
    // A /proc entry for `pid`: `comm` gives the name and fd/7 links to the node's device path. The
    // expected text "hidraw1 is open in 4242 (otherkbd)" is built from these two.
    const fs::path dir = system.proc_root / pid;
    fs::create_directories(dir / "fd");
    std::ofstream(dir / "comm") << name << "\n";
    fs::create_symlink(sysfs.DevPath(node), dir / "fd" / "7");
  }
};

// Substring match over each problem, so an expected text may be the start of a longer message, as
// in the rule hint below.
bool Mentions(const DoctorReport& report, const std::string& words) {
  for (const std::string& problem : report.problems) {
    if (problem.find(words) != std::string::npos)
      return true;
  }
  return false;
}

TEST(DoctorTest, AllWellListsTheKeyboardsNodesAndTheirRoles) {
  FakeSystem fake;
  const DoctorReport report = Diagnose(fake.system);
  EXPECT_TRUE(report.AllWell()) << report.problems.front();
  // hidraw3 has another USB ID and no dev numbers, so it must not appear in the list.
  ASSERT_EQ(report.nodes.size(), 3u) << "the other device's node is not listed";
  EXPECT_EQ(report.nodes[0].role, NodeRole::kKeystrokes);
  EXPECT_FALSE(report.nodes[0].can_open);
  EXPECT_EQ(report.nodes[0].udev_allowed, false);
  EXPECT_EQ(report.nodes[1].role, NodeRole::kCommands);
  EXPECT_TRUE(report.nodes[1].can_open);
  EXPECT_EQ(report.nodes[1].decision, HidrawAccess::kAllowed);
  EXPECT_EQ(report.nodes[2].role, NodeRole::kNotifications);
  EXPECT_EQ(report.nodes[2].udev_allowed, true);
  ASSERT_TRUE(report.rule.has_value());
  ASSERT_TRUE(report.helper.has_value());
}

// Each case breaks exactly one thing on a fresh system and expects exactly one problem. A single
// fault must therefore not set off further named problems.
TEST(DoctorTest, EachProblemIsNamedWithWhatToDo) {
  struct Case {
    const char* name;
    std::function<void(FakeSystem&)> break_it;
    const char* named;
  };
  const Case cases[] = {
      {"no rule", [](FakeSystem& f) { fs::remove(f.system.rule_folders[0] / "60-kelvoran.rules"); },
       "60-kelvoran.rules is not installed"},
      {"no helper",
       [](FakeSystem& f) { fs::remove(f.system.helper_folders[0] / "kelvoran-hidraw-class"); },
       "kelvoran-hidraw-class is not installed"},
      {"command node not readable", [](FakeSystem& f) { f.refused.insert("hidraw1"); },
       "hidraw1 (commands) cannot be opened: Permission denied"},
      {"keystrokes readable", [](FakeSystem& f) { f.refused.erase("hidraw0"); },
       "hidraw0 carries keystrokes and this user can read it"},
      {"held by another program", [](FakeSystem& f) { f.Hold("hidraw1", "4242", "otherkbd"); },
       "hidraw1 is open in 4242 (otherkbd)"},
      {"no keyboard", [](FakeSystem& f) { fs::remove_all(f.system.sysfs_root / "class/hidraw"); },
       "no keyboard with USB ID 320f:5000"},
  };
  for (const Case& c : cases) {
    // Built anew for each case, since `break_it` changes the system and the `refused` set.
    FakeSystem fake;
    c.break_it(fake);
    const DoctorReport report = Diagnose(fake.system);
    EXPECT_TRUE(Mentions(report, c.named))
        << c.name << ": "
        << (report.problems.empty() ? "no problem named" : report.problems.front());
    EXPECT_EQ(report.problems.size(), 1u) << c.name;
  }
}

// With the rule files missing, the refused command node's message goes on to tell the user to
// install the udev rule.
TEST(DoctorTest, AnUnreadableNodeWithoutTheRulePointsAtTheRule) {
  FakeSystem fake(/*installed=*/false);
  fake.refused.insert("hidraw1");
  const DoctorReport report = Diagnose(fake.system);
  EXPECT_TRUE(Mentions(
      report, "hidraw1 (commands) cannot be opened: Permission denied. Install the udev rule"));
}

}  // namespace
}  // namespace kelvoran::device
