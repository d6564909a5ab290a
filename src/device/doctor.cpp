// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/doctor.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "device/hidraw_backend.h"
#include "device/keyboard_ids.h"
#include "device/report_descriptor.h"
#include "text/atomic_file.h"

namespace kelvoran::device {
namespace {

namespace fs = std::filesystem;

// Only the presence of this name in one of the rule folders is checked; the rule's contents are
// never read.
constexpr const char* kRuleName = "60-kelvoran.rules";
constexpr const char* kHelperName = "kelvoran-hidraw-class";
// Appended to advice lines so that udev reapplies its rules to hidraw nodes that already exist,
// without replugging the keyboard.
constexpr const char* kRetrigger =
    "sudo udevadm control --reload-rules && sudo udevadm trigger --subsystem-match=hidraw "
    "--action=change";
// Cap for ReadFileBytes; every file read here (sysfs "dev", proc "comm", udev database entries) is
// a short text.
constexpr size_t kMaxSysfsFile = 64 * 1024;

// A sysfs, proc or udev database file; empty when it cannot be read.
std::string ReadSmallFile(const fs::path& path) {
  // Any failed read gives an empty string, which callers take as "unknown" rather than as an
  // error.
  text::FileBytes file = text::ReadFileBytes(path, kMaxSysfsFile);
  return file.status ? std::move(file.bytes) : std::string();
}

// A node the helper found to carry keys is classed without reading its descriptor; otherwise the
// vendor collection is looked for first, so a node declaring both collections counts as commands.
// Unreadable or unparseable descriptors give kUnknown, parsed ones with neither collection kOther.
NodeRole RoleOf(const fs::path& node_dir, HidrawAccess decision) {
  if (decision == HidrawAccess::kCarriesKeys)
    return NodeRole::kKeystrokes;
  const std::optional<std::vector<uint8_t>> bytes = ReadHidrawDescriptor(node_dir);
  if (!bytes)
    return NodeRole::kUnknown;
  const DescriptorParse parsed = ParseReportDescriptor(*bytes);
  if (!parsed.descriptor)
    return NodeRole::kUnknown;
  if (FindCollection(*parsed.descriptor, {kVendorUsagePage, kVendorUsage}))
    return NodeRole::kCommands;
  if (FindCollection(*parsed.descriptor, {kConsumerUsagePage, kConsumerUsage}))
    return NodeRole::kNotifications;
  return NodeRole::kOther;
}

// What udev recorded for the node: its database entry names the device by
// "c<major>:<minor>" and holds the helper's KELVORAN_ACCESS.
std::optional<bool> UdevDecision(const DoctorSystem& system, const fs::path& node_dir) {
  // The "dev" file holds "major:minor" and a newline; stripping it turns e.g. "240:3\n" into the
  // entry name "c240:3".
  std::string numbers = ReadSmallFile(node_dir / "dev");
  numbers.erase(std::remove(numbers.begin(), numbers.end(), '\n'), numbers.end());
  if (numbers.empty())
    return std::nullopt;
  const std::string entry = ReadSmallFile(system.udev_data / ("c" + numbers));
  // A missing entry or a missing key gives nullopt, which DoctorNode reads as "the helper did not
  // run".
  if (entry.find("E:KELVORAN_ACCESS=1") != std::string::npos)
    return true;
  if (entry.find("E:KELVORAN_ACCESS=0") != std::string::npos)
    return false;
  return std::nullopt;
}

// Scans every numeric /proc entry's fd links for one equal to dev_path; this process is skipped.
// Unreadable fd folders yield nothing through their error_code, so processes of other users may go
// unlisted.
std::vector<std::string> Holders(const DoctorSystem& system, const std::string& dev_path) {
  std::vector<std::string> holders;
  const std::string own = std::to_string(getpid());
  std::error_code error;
  for (const auto& process : fs::directory_iterator(system.proc_root, error)) {
    const std::string pid = process.path().filename().string();
    const bool is_process =
        std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (pid == own || !is_process)
      continue;
    std::error_code fd_error;
    for (const auto& fd : fs::directory_iterator(process.path() / "fd", fd_error)) {
      std::error_code link_error;
      if (fs::read_symlink(fd.path(), link_error) == dev_path) {
        std::string name = ReadSmallFile(process.path() / "comm");
        name.erase(std::remove(name.begin(), name.end(), '\n'), name.end());
        holders.push_back(pid + " (" + name + ")");
        // One match is enough, so a process holding the node several times is listed once.
        break;
      }
    }
  }
  return holders;
}

// The first folder in the given order that has the file wins; an error while checking counts as
// absent.
std::optional<fs::path> FindFile(const std::vector<fs::path>& folders, const char* name) {
  for (const fs::path& folder : folders) {
    std::error_code error;
    if (fs::exists(folder / name, error))
      return folder / name;
  }
  return std::nullopt;
}

void TryOpen(const DoctorSystem& system, DoctorNode& node) {
  // The commands node is written to as well as read, so it is tested with O_RDWR; O_NONBLOCK keeps
  // the open from waiting.
  const int flags = (node.role == NodeRole::kCommands ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
  // Cleared so a stale errno is not reported; an injected open that fails without setting errno is
  // reported as EACCES.
  errno = 0;
  const int fd =
      system.open ? system.open(node.dev_path, flags) : ::open(node.dev_path.c_str(), flags);
  if (fd >= 0) {
    node.can_open = true;
    ::close(fd);
  } else {
    node.open_error = std::strerror(errno != 0 ? errno : EACCES);
  }
}

void AddNodeProblems(const DoctorReport& report, const DoctorNode& node,
                     std::vector<std::string>& problems) {
  const std::string role(NodeRoleText(node.role));
  const bool wanted = node.role == NodeRole::kCommands || node.role == NodeRole::kNotifications;
  if (wanted && !node.can_open) {
    std::string line = node.name + " (" + role + ") cannot be opened: " + node.open_error + ". ";
    // Advice is picked in order: a missing rule or helper first, then a refusal udev recorded
    // (false, not merely unknown), else the session or retrigger hint.
    if (!report.rule || !report.helper)
      line += "Install the udev rule (see above).";
    else if (node.udev_allowed == false)
      line += "udev refused it: " + std::string(HidrawAccessText(node.decision)) + ".";
    else
      line +=
          "Log in at the computer's own screen (access goes to the active local session), "
          "or run: " +
          std::string(kRetrigger);
    problems.push_back(line);
  }
  // A readable keystroke node is a problem even though this program never needs it.
  if (node.role == NodeRole::kKeystrokes && node.can_open) {
    problems.push_back(node.name +
                       " carries keystrokes and this user can read it, so any program could log "
                       "keys: check for other udev rules granting access to it (" +
                       node.dev_path + ")");
  }
  if (wanted && !node.holders.empty()) {
    std::string who;
    for (const std::string& holder : node.holders)
      who += (who.empty() ? "" : ", ") + holder;
    problems.push_back(node.name + " is open in " + who +
                       ": if the keyboard does not answer, close that program");
  }
}

}  // namespace

// kUnknown falls through to the shared final return, which also covers any value outside the enum.
std::string_view NodeRoleText(NodeRole role) {
  switch (role) {
    case NodeRole::kCommands:
      return "commands";
    case NodeRole::kNotifications:
      return "notifications";
    case NodeRole::kKeystrokes:
      return "keystrokes";
    case NodeRole::kOther:
      return "other";
    case NodeRole::kUnknown:
      break;
  }
  return "unknown";
}

DoctorReport Diagnose(const DoctorSystem& system) {
  DoctorReport report;
  report.rule = FindFile(system.rule_folders, kRuleName);
  report.helper = FindFile(system.helper_folders, kHelperName);

  HidrawBackendOptions options;
  options.sysfs_root = system.sysfs_root;
  options.dev_root = system.dev_root;
  HidrawBackend backend(options);
  const auto listed = backend.ListInterfaces();
  // On a listing failure the report has no nodes and none of the rule or helper problems;
  // listing_failed marks it.
  if (!listed) {
    report.listing_failed = true;
    report.problems.push_back("cannot list " + (system.sysfs_root / "class/hidraw").string() +
                              ": is sysfs mounted and readable?");
    return report;
  }
  for (const HidInterfaceEntry& entry : *listed) {
    // Entries whose IDs the system could not tell (0) are skipped along with other devices.
    if (entry.vendor_id != kKeyboardVendorId || entry.product_id != kKeyboardProductId)
      continue;
    DoctorNode node;
    node.dev_path = entry.path;
    node.name = fs::path(entry.path).filename().string();
    const fs::path node_dir = system.sysfs_root / "class" / "hidraw" / node.name;
    node.decision = DecideHidrawAccess(node_dir);
    node.role = RoleOf(node_dir, node.decision);
    node.udev_allowed = UdevDecision(system, node_dir);
    // kOther and kUnknown nodes are not opened, so can_open stays false; AddNodeProblems raises
    // nothing for them.
    if (node.role != NodeRole::kOther && node.role != NodeRole::kUnknown)
      TryOpen(system, node);
    // Holders are looked up for every keyboard node, but only reported for commands and
    // notifications nodes.
    node.holders = Holders(system, node.dev_path);
    report.nodes.push_back(std::move(node));
  }

  // Problems come in this order: no keyboard, rule, helper, then one group per node in listing
  // order.
  if (report.nodes.empty()) {
    report.problems.push_back(
        "no keyboard with USB ID 320f:5000 is connected: plug it in (lsusb lists what is)");
  }
  if (!report.rule) {
    report.problems.push_back(std::string("the udev rule ") + kRuleName +
                              " is not installed: install the package, or copy "
                              "packaging/udev/" +
                              kRuleName + " to /etc/udev/rules.d, then run: " + kRetrigger);
  }
  if (!report.helper) {
    report.problems.push_back(std::string("the udev helper ") + kHelperName +
                              " is not installed: install the package, or copy it to "
                              "/usr/lib/udev, then run: " +
                              kRetrigger);
  }
  for (const DoctorNode& node : report.nodes)
    AddNodeProblems(report, node, report.problems);
  return report;
}

}  // namespace kelvoran::device
