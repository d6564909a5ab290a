// SPDX-License-Identifier: GPL-3.0-or-later
// Text and JSON for the key-assignment and macro commands.
#include "cli/json_output.h"
#include "cli/output.h"
#include "text/unicode.h"

namespace kelvoran::cli {
namespace {

Json AssignmentJson(const AssignmentEntry& entry) {
  // The short token goes out under "key_name" and the display name under "key".
  return {{"profile", entry.profile},
          {"key", entry.key},
          {"key_name", entry.key_token},
          {"action", entry.action},
          {"description", entry.description}};
}

std::string AssignmentLine(const AssignmentEntry& entry) {
  // Every field passes through ShownName, so a control character in a name cannot break the line
  // or reach the terminal raw.
  std::string line = ShownName(entry.key) + ": " + ShownName(entry.action);
  // The description is optional and is left out together with its brackets when empty.
  if (!entry.description.empty()) {
    line += " (" + ShownName(entry.description) + ")";
  }
  return line + "\n";
}

// The members every macro record starts with; "actions" follows, a count in
// the list and the actions themselves in a macro's detail.
Json SummaryJson(const MacroSummary& macro) {
  return {{"id", macro.id}, {"name", macro.name}, {"cycles", macro.cycles}};
}

// Adds "s" for every count but one: 0 gives "0 actions", 1 gives "1 action", 2 gives "2 actions".
std::string Plural(size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

}  // namespace

std::string ShownName(std::string_view name) {
  return text::EscapeControlCharacters(name);
}

// In JSON the list sits beside the profile number. In text only the key lines appear, so a profile
// with no changed keys prints nothing.
std::string FormatKeys(const KeysResult& keys, bool json) {
  if (json) {
    Json list = Json::array();
    for (const auto& entry : keys.keys) {
      list.push_back(AssignmentJson(entry));
    }
    return JsonText({{"profile", keys.profile}, {"keys", std::move(list)}});
  }
  std::string out;
  for (const auto& entry : keys.keys) {
    out += AssignmentLine(entry);
  }
  return out;
}

std::string FormatAssignment(const AssignmentEntry& entry, bool json) {
  if (json) {
    return JsonText(AssignmentJson(entry));
  }
  // A single assignment names its profile in front, which the per-profile list leaves out.
  return "profile " + std::to_string(entry.profile) + ", " + AssignmentLine(entry);
}

std::string FormatMacroList(const std::vector<MacroSummary>& macros, bool json) {
  if (json) {
    Json list = Json::array();
    for (const auto& macro : macros) {
      Json record = SummaryJson(macro);
      // In the list "actions" is a count, while the detail below puts the action texts under the
      // same member.
      record["actions"] = macro.actions;
      list.push_back(std::move(record));
    }
    return JsonText(list);
  }
  std::string out;
  for (const auto& macro : macros) {
    // For example: "4: name (3 actions, plays 1 time)".
    out += std::to_string(macro.id) + ": " + ShownName(macro.name) + " (" +
           Plural(macro.actions, "action") + ", plays " +
           Plural(static_cast<size_t>(macro.cycles), "time") + ")\n";
  }
  return out;
}

std::string FormatMacro(const MacroDetail& macro, bool json) {
  if (json) {
    Json record = SummaryJson(macro.summary);
    record["actions"] = macro.actions;
    Json played_by = Json::array();
    // Each pair becomes an object with its profile number and key display name.
    for (const auto& [profile, key] : macro.played_by) {
      played_by.push_back({{"profile", profile}, {"key", key}});
    }
    record["played_by"] = std::move(played_by);
    return JsonText(record);
  }
  std::string out = "id: " + std::to_string(macro.summary.id) + "\n";
  out += "name: " + ShownName(macro.summary.name) + "\n";
  out += "cycles: " + std::to_string(macro.summary.cycles) + "\n";
  out += "actions: " + std::to_string(macro.actions.size()) + "\n";
  for (const auto& action : macro.actions) {
    out += "  " + ShownName(action) + "\n";
  }
  std::string keys;
  for (const auto& [profile, key] : macro.played_by) {
    // The keys are joined with ", ", for example "profile 1 A, profile 3 B".
    keys += (keys.empty() ? "" : ", ") + std::string("profile ") + std::to_string(profile) + " " +
            ShownName(key);
  }
  // An empty list reads "no key" rather than an empty value.
  out += "played by: " + (keys.empty() ? std::string("no key") : keys) + "\n";
  return out;
}

std::string FormatDone(const std::string& text, bool json) {
  if (json) {
    // The JSON library escapes the text inside the string.
    return JsonText({{"result", text}});
  }
  // In text the report is the line itself.
  return text + "\n";
}

}  // namespace kelvoran::cli
