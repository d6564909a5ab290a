// SPDX-License-Identifier: GPL-3.0-or-later
// doctor: why the keyboard cannot be reached, and what to do about it.
#include <cstdio>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/json_output.h"
#include "device/doctor.h"
#include "text/environment.h"
#include "text/settings_store.h"
#include "text/user_folder.h"

namespace kelvoran::cli {
namespace {

// Nodes of other or unknown roles are not opened. For the keystroke node the meaning is turned
// round: being openable is what is reported as wrong.
std::string OpenText(const device::DoctorNode& node) {
  if (node.role == device::NodeRole::kOther || node.role == device::NodeRole::kUnknown)
    return "not tried";
  if (node.role == device::NodeRole::kKeystrokes)
    return node.can_open ? "readable (should not be)" : "closed to users (as it should be)";
  return node.can_open ? "can open" : "cannot open: " + node.open_error;
}

// No value means no udev decision was recorded, which is different from a refusal.
std::string UdevText(const std::optional<bool>& allowed) {
  if (!allowed)
    return "no decision recorded";
  return *allowed ? "allowed" : "refused";
}

// Where this user's files are, for a user looking for them.
struct UserFolders {
  std::string data;      // empty when no folder is known
  std::string settings;  // likewise
  std::string note;      // about the folder of earlier versions; often empty
};

UserFolders FindUserFolders(const text::Environment& env) {
  UserFolders folders;
  // The settings folder is the parent of the application settings file. An empty path leaves
  // `settings` empty.
  const std::filesystem::path settings = text::ResolveSettingsFiles(env).application;
  if (!settings.empty())
    folders.settings = settings.parent_path().string();
  const std::filesystem::path data_home = text::DataHome(env);
  // Without a data home, neither a data folder nor a note is given.
  if (data_home.empty())
    return folders;
  // The note about a move appears only when the chosen folder is not the current name. The old
  // folder is looked for only when the current one is in use.
  const std::filesystem::path used = text::ChooseUserFolder(data_home);
  const std::filesystem::path fresh = data_home / text::kUserFolderName;
  const std::filesystem::path old = data_home / text::kOldUserFolderName;
  folders.data = used.string();
  // The error_code overload keeps `is_directory` from throwing. On an error it yields false, and
  // no note is written.
  std::error_code error;
  if (used != fresh) {
    folders.note = "the tray program moves it to " + fresh.string() + " at its next start";
  } else if (std::filesystem::is_directory(old, error)) {
    folders.note = old.string() + " of an earlier version is no longer used";
  }
  return folders;
}

std::string FormatFolders(const UserFolders& folders) {
  // Empty folder fields print as "none known".
  std::string out = "data folder: " + (folders.data.empty() ? "none known" : folders.data);
  if (!folders.note.empty())
    out += " (" + folders.note + ")";
  out += "\nsettings folder: " + (folders.settings.empty() ? "none known" : folders.settings);
  return out + "\n";
}

std::string FormatText(const device::DoctorReport& report, const UserFolders& folders) {
  std::string out;
  for (const auto& node : report.nodes) {
    out += node.dev_path + "  " + std::string(device::NodeRoleText(node.role)) + "  " +
           OpenText(node) + "  udev: " + UdevText(node.udev_allowed) +
           " (helper: " + std::string(device::HidrawAccessText(node.decision)) + ")\n";
  }
  // An absent rule or helper path prints as "not installed".
  out += "udev rule: " + (report.rule ? report.rule->string() : "not installed") + "\n";
  out += "udev helper: " + (report.helper ? report.helper->string() : "not installed") + "\n";
  out += FormatFolders(folders);
  // Problems are listed only when the report is not all well; otherwise the text ends with "all
  // well".
  if (report.AllWell()) {
    out += "all well\n";
    return out;
  }
  for (const auto& problem : report.problems)
    out += "problem: " + problem + "\n";
  return out;
}

Json OptionalPath(const std::optional<std::filesystem::path>& path) {
  // An absent path becomes a JSON null.
  return path ? Json(path->string()) : Json(nullptr);
}

std::string FormatJson(const device::DoctorReport& report, const UserFolders& folders) {
  Json nodes = Json::array();
  for (const auto& node : report.nodes) {
    // `udev_allowed` is null when no decision was recorded. `open_error` is included even when it
    // is empty.
    nodes.push_back({{"path", node.dev_path},
                     {"interface", std::string(device::NodeRoleText(node.role))},
                     {"can_open", node.can_open},
                     {"open_error", node.open_error},
                     {"helper_decision", std::string(device::HidrawAccessText(node.decision))},
                     {"udev_allowed", node.udev_allowed ? Json(*node.udev_allowed) : Json(nullptr)},
                     {"held_by", node.holders}});
  }
  return JsonText(
      {{"nodes", std::move(nodes)},
       {"udev_rule", OptionalPath(report.rule)},
       {"udev_helper", OptionalPath(report.helper)},
       {"data_folder", folders.data.empty() ? Json(nullptr) : Json(folders.data)},
       {"data_folder_note", folders.note},
       {"settings_folder", folders.settings.empty() ? Json(nullptr) : Json(folders.settings)},
       {"problems", report.problems}});
}

}  // namespace

void RunDoctor(const Args& args, Context& ctx) {
  if (!SplitCommandArgs(args, {}, {}).operands.empty())
    throw UsageError("doctor takes no arguments");
  const device::DoctorReport report = device::Diagnose(device::DoctorSystem{});
  // The report is the answer even when it names problems; the exit status
  // then says so to scripts.
  const UserFolders folders = FindUserFolders(ctx.env);
  const std::string text =
      ctx.globals.json ? FormatJson(report, folders) : FormatText(report, folders);
  // The report goes straight to stdout and is flushed, not appended to `ctx.out`. It is therefore
  // printed in full before the Failure below makes main write its stderr line and exit status.
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
  if (!report.AllWell()) {
    // The count picks its own wording, such as "1 problem found" or "3 problems found".
    throw Failure(std::to_string(report.problems.size()) +
                  (report.problems.size() == 1 ? " problem found" : " problems found"));
  }
}

}  // namespace kelvoran::cli
