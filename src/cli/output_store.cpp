// Text and JSON for the key-assignment and macro commands.
#include "cli/json_writer.h"
#include "cli/output.h"

namespace kelvoran::cli {
namespace {

void WriteAssignment(JsonWriter& w, const AssignmentEntry& entry) {
  w.BeginObject();
  w.Key("profile").Number(entry.profile);
  w.Key("key").String(entry.key).Key("key_name").String(entry.key_token);
  w.Key("action").String(entry.action).Key("description").String(entry.description);
  w.EndObject();
}

std::string AssignmentLine(const AssignmentEntry& entry) {
  std::string line = entry.key + ": " + entry.action;
  if (!entry.description.empty()) {
    line += " (" + entry.description + ")";
  }
  return line + "\n";
}

void WriteSummary(JsonWriter& w, const MacroSummary& macro) {
  w.Key("id").Number(macro.id).Key("name").String(macro.name);
  w.Key("cycles").Number(macro.cycles).Key("actions");
}

std::string Plural(size_t count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

}  // namespace

std::string FormatKeys(const KeysResult& keys, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("profile").Number(keys.profile).Key("keys").BeginArray();
    for (const auto& entry : keys.keys) {
      WriteAssignment(w, entry);
    }
    w.EndArray().EndObject();
    return w.Text();
  }
  std::string out;
  for (const auto& entry : keys.keys) {
    out += AssignmentLine(entry);
  }
  return out;
}

std::string FormatAssignment(const AssignmentEntry& entry, bool json) {
  if (json) {
    JsonWriter w;
    WriteAssignment(w, entry);
    return w.Text();
  }
  return "profile " + std::to_string(entry.profile) + ", " + AssignmentLine(entry);
}

std::string FormatMacroList(const std::vector<MacroSummary>& macros, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginArray();
    for (const auto& macro : macros) {
      w.BeginObject();
      WriteSummary(w, macro);
      w.Number(static_cast<int64_t>(macro.actions));
      w.EndObject();
    }
    w.EndArray();
    return w.Text();
  }
  std::string out;
  for (const auto& macro : macros) {
    out += std::to_string(macro.id) + ": " + macro.name + " (" + Plural(macro.actions, "action") +
           ", plays " + Plural(static_cast<size_t>(macro.cycles), "time") + ")\n";
  }
  return out;
}

std::string FormatMacro(const MacroDetail& macro, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginObject();
    WriteSummary(w, macro.summary);
    w.BeginArray();
    for (const auto& action : macro.actions) {
      w.String(action);
    }
    w.EndArray().Key("played_by").BeginArray();
    for (const auto& [profile, key] : macro.played_by) {
      w.BeginObject().Key("profile").Number(profile).Key("key").String(key).EndObject();
    }
    w.EndArray().EndObject();
    return w.Text();
  }
  std::string out = "id: " + std::to_string(macro.summary.id) + "\n";
  out += "name: " + macro.summary.name + "\n";
  out += "cycles: " + std::to_string(macro.summary.cycles) + "\n";
  out += "actions: " + std::to_string(macro.actions.size()) + "\n";
  for (const auto& action : macro.actions) {
    out += "  " + action + "\n";
  }
  std::string keys;
  for (const auto& [profile, key] : macro.played_by) {
    keys +=
        (keys.empty() ? "" : ", ") + std::string("profile ") + std::to_string(profile) + " " + key;
  }
  out += "played by: " + (keys.empty() ? std::string("no key") : keys) + "\n";
  return out;
}

std::string FormatDone(const std::string& text, bool json) {
  if (json) {
    JsonWriter w;
    w.BeginObject().Key("result").String(text).EndObject();
    return w.Text();
  }
  return text + "\n";
}

}  // namespace kelvoran::cli
