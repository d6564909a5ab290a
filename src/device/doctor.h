// SPDX-License-Identifier: GPL-3.0-or-later
// Why the keyboard cannot be reached: the checks behind `kelvoranctl doctor`.
// Access trouble is the most common problem of such tools on Linux, so this
// looks at every place it can come from (the nodes, the udev rule and its
// helper, what udev decided, other programs holding a node) and says in one
// line per problem what to do.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/hidraw_access.h"

namespace kelvoran::device {

struct DoctorSystem {
  std::filesystem::path sysfs_root = "/sys";
  std::filesystem::path dev_root = "/dev";
  std::filesystem::path proc_root = "/proc";
  std::filesystem::path udev_data = "/run/udev/data";
  std::vector<std::filesystem::path> rule_folders = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                                     "/usr/lib/udev/rules.d", "/lib/udev/rules.d",
                                                     "/usr/local/lib/udev/rules.d"};
  std::vector<std::filesystem::path> helper_folders = {"/usr/lib/udev", "/lib/udev",
                                                       "/usr/local/lib/udev"};
  // open(2) for the access test; the descriptor is closed at once.
  std::function<int(const std::string& path, int flags)> open;
};

enum class NodeRole { kCommands, kNotifications, kKeystrokes, kOther, kUnknown };
std::string_view NodeRoleText(NodeRole role);

struct DoctorNode {
  std::string name;      // hidraw3
  std::string dev_path;  // /dev/hidraw3
  NodeRole role = NodeRole::kUnknown;
  HidrawAccess decision = HidrawAccess::kUnreadable;  // what the udev helper decides
  std::optional<bool> udev_allowed;                   // what udev recorded; none: not run
  bool can_open = false;
  std::string open_error;
  std::vector<std::string> holders;  // "1234 (name)" of other processes
};

struct DoctorReport {
  bool listing_failed = false;
  std::vector<DoctorNode> nodes;  // the keyboard's nodes only
  std::optional<std::filesystem::path> rule;
  std::optional<std::filesystem::path> helper;
  std::vector<std::string> problems;  // one line each, with what to do

  bool AllWell() const { return problems.empty(); }
};

DoctorReport Diagnose(const DoctorSystem& system);

}  // namespace kelvoran::device
