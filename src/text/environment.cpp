// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace kelvoran::text {
namespace {

// Returns an empty string both for an unset variable and for one set to the empty string, so
// callers cannot tell the two apart; FromProcess relies on this to fall back when HOME is empty.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

// Looks up the real user's entry in the password database and returns its home folder; a failed
// lookup, a missing entry or a null folder all give an empty string.
std::string AccountHome() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf returns -1 when the system states no limit, and then a 16384-byte buffer is used
  // instead.
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir) {
    return {};
  }
  return found->pw_dir;
}

// Relative XDG values are to be ignored, as if unset.
std::filesystem::path XdgFolder(const std::string& value, const std::string& home,
                                const char* fallback) {
  // A set, absolute value is used as it is; otherwise the fallback is joined to home, which must
  // itself be absolute. Example: value "cfg", home "/home/u", fallback ".config" gives
  // "/home/u/.config", while an empty or relative home gives an empty path.
  std::filesystem::path folder(value);
  if (!value.empty() && folder.is_absolute())
    return folder;
  std::filesystem::path home_folder(home);
  if (home.empty() || !home_folder.is_absolute())
    return {};
  return home_folder / fallback;
}

}  // namespace

Environment Environment::FromProcess() {
  Environment env;
  // The password database is consulted only when HOME is unset or empty.
  env.home = Variable("HOME");
  if (env.home.empty())
    env.home = AccountHome();
  env.xdg_config_home = Variable("XDG_CONFIG_HOME");
  env.xdg_data_home = Variable("XDG_DATA_HOME");
  env.lc_all = Variable("LC_ALL");
  env.lc_messages = Variable("LC_MESSAGES");
  env.lang = Variable("LANG");
  return env;
}

std::filesystem::path ConfigHome(const Environment& env) {
  return XdgFolder(env.xdg_config_home, env.home, ".config");
}

std::filesystem::path DataHome(const Environment& env) {
  return XdgFolder(env.xdg_data_home, env.home, ".local/share");
}

}  // namespace kelvoran::text
