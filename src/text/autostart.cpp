// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/autostart.h"

#include <system_error>

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;

// A plain string value: only the backslash needs its escape.
std::string EscapedStringValue(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    if (c == '\\')
      escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// A quoted Exec argument: the characters the Exec rules reserve inside quotes
// get a backslash, "%" is doubled, then the value's own escape doubles every
// backslash.
std::string QuotedExecArgument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\')
      quoted += '\\';
    if (c == '%')
      quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return EscapedStringValue(quoted);
}

}  // namespace

fs::path AutostartEntryPath(const Environment& env) {
  const fs::path config = ConfigHome(env);
  return config.empty() ? fs::path() : config / "autostart" / "kelvoran.desktop";
}

bool AutostartEnabled(const Environment& env) {
  const fs::path path = AutostartEntryPath(env);
  if (path.empty())
    return false;
  const FileBytes entry = ReadFileBytes(path, 64 * 1024);
  if (!entry.status)
    return false;
  return entry.bytes.find("\nHidden=true") == std::string::npos;
}

std::string AutostartEntryText(const fs::path& program) {
  const std::string path = program.string();
  if (path.find_first_of("\r\n") != std::string::npos)
    return {};
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Kelvoran\n"
         "Comment=Keyboard settings in the tray\n"
         // Once the package is removed the entry stays in the user's folder;
         // TryExec makes the session skip it instead of failing to start it.
         "TryExec=" +
         EscapedStringValue(path) +
         "\n"
         "Exec=" +
         QuotedExecArgument(path) +
         " --start\n"
         "Icon=kelvoran\n"
         "Terminal=false\n"
         "StartupWMClass=kelvoran\n"
         "X-GNOME-Autostart-enabled=true\n";
}

FileStatus SetAutostart(const Environment& env, bool enabled, const fs::path& program) {
  const fs::path path = AutostartEntryPath(env);
  if (path.empty())
    return FileStatus::Failure("no configuration folder: neither XDG_CONFIG_HOME nor HOME is set");
  if (!enabled) {
    std::error_code error;
    fs::remove(path, error);
    if (error)
      return FileStatus::Failure("cannot remove " + path.string() + ": " + error.message());
    return {};
  }
  const std::string text = AutostartEntryText(program);
  if (text.empty())
    return FileStatus::Failure("the program's path cannot be written into " + path.string());
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) {
    return FileStatus::Failure("cannot create " + path.parent_path().string() + ": " +
                               error.message());
  }
  return WriteFileAtomically(path, text);
}

}  // namespace kelvoran::text
