// doctor: why the keyboard cannot be reached, and what to do about it.
#include <cstdio>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "device/doctor.h"

namespace kelvoran::cli {
namespace {

std::string OpenText(const device::DoctorNode& node) {
  if (node.role == device::NodeRole::kOther || node.role == device::NodeRole::kUnknown)
    return "not tried";
  if (node.role == device::NodeRole::kKeystrokes)
    return node.can_open ? "readable (should not be)" : "closed to users (as it should be)";
  return node.can_open ? "can open" : "cannot open: " + node.open_error;
}

std::string UdevText(const std::optional<bool>& allowed) {
  if (!allowed)
    return "no decision recorded";
  return *allowed ? "allowed" : "refused";
}

std::string FormatText(const device::DoctorReport& report) {
  std::string out;
  for (const auto& node : report.nodes) {
    out += node.dev_path + "  " + std::string(device::NodeRoleText(node.role)) + "  " +
           OpenText(node) + "  udev: " + UdevText(node.udev_allowed) +
           " (helper: " + std::string(device::HidrawAccessText(node.decision)) + ")\n";
  }
  out += "udev rule: " + (report.rule ? report.rule->string() : "not installed") + "\n";
  out += "udev helper: " + (report.helper ? report.helper->string() : "not installed") + "\n";
  if (report.AllWell()) {
    out += "all well\n";
    return out;
  }
  for (const auto& problem : report.problems)
    out += "problem: " + problem + "\n";
  return out;
}

Json OptionalPath(const std::optional<std::filesystem::path>& path) {
  return path ? Json(path->string()) : Json(nullptr);
}

std::string FormatJson(const device::DoctorReport& report) {
  Json nodes = Json::array();
  for (const auto& node : report.nodes) {
    nodes.push_back({{"path", node.dev_path},
                     {"interface", std::string(device::NodeRoleText(node.role))},
                     {"can_open", node.can_open},
                     {"open_error", node.open_error},
                     {"helper_decision", std::string(device::HidrawAccessText(node.decision))},
                     {"udev_allowed", node.udev_allowed ? Json(*node.udev_allowed) : Json(nullptr)},
                     {"held_by", node.holders}});
  }
  return JsonText({{"nodes", std::move(nodes)},
                   {"udev_rule", OptionalPath(report.rule)},
                   {"udev_helper", OptionalPath(report.helper)},
                   {"problems", report.problems}});
}

}  // namespace

void RunDoctor(const Args& args, Context& ctx) {
  if (!SplitCommandArgs(args, {}, {}).operands.empty())
    throw UsageError("doctor takes no arguments");
  const device::DoctorReport report = device::Diagnose(device::DoctorSystem{});
  // The report is the answer even when it names problems; the exit status
  // then says so to scripts.
  const std::string text = ctx.globals.json ? FormatJson(report) : FormatText(report);
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (!report.AllWell()) {
    throw Failure(std::to_string(report.problems.size()) +
                  (report.problems.size() == 1 ? " problem found" : " problems found"));
  }
}

}  // namespace kelvoran::cli
