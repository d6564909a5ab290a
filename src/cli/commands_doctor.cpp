// doctor: why the keyboard cannot be reached, and what to do about it.
#include <cstdio>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/json_writer.h"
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

std::string FormatJson(const device::DoctorReport& report) {
  JsonWriter json;
  json.BeginObject().Key("nodes").BeginArray();
  for (const auto& node : report.nodes) {
    json.BeginObject()
        .Key("path")
        .String(node.dev_path)
        .Key("interface")
        .String(device::NodeRoleText(node.role))
        .Key("can_open")
        .Bool(node.can_open)
        .Key("open_error")
        .String(node.open_error)
        .Key("helper_decision")
        .String(device::HidrawAccessText(node.decision))
        .Key("udev_allowed");
    if (node.udev_allowed)
      json.Bool(*node.udev_allowed);
    else
      json.Null();
    json.Key("held_by").BeginArray();
    for (const auto& holder : node.holders)
      json.String(holder);
    json.EndArray().EndObject();
  }
  json.EndArray();
  json.Key("udev_rule");
  report.rule ? json.String(report.rule->string()) : json.Null();
  json.Key("udev_helper");
  report.helper ? json.String(report.helper->string()) : json.Null();
  json.Key("problems").BeginArray();
  for (const auto& problem : report.problems)
    json.String(problem);
  json.EndArray().EndObject();
  return json.Text();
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
