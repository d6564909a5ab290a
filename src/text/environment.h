// SPDX-License-Identifier: GPL-3.0-or-later
// The few environment values the core looks at, gathered once by the program
// and handed in, so that tests can give their own.
#pragma once

#include <filesystem>
#include <string>

namespace kelvoran::text {

struct Environment {
  std::string home;             // HOME, or the account's home folder
  std::string xdg_config_home;  // XDG_CONFIG_HOME
  std::string xdg_data_home;    // XDG_DATA_HOME
  std::string lc_all;           // LC_ALL
  std::string lc_messages;      // LC_MESSAGES
  std::string lang;             // LANG

  // Reads the running process's environment.
  static Environment FromProcess();
};

// $XDG_CONFIG_HOME if set to an absolute path, else $HOME/.config; empty when
// neither is known.
std::filesystem::path ConfigHome(const Environment& env);
// $XDG_DATA_HOME if set to an absolute path, else $HOME/.local/share; empty
// when neither is known.
std::filesystem::path DataHome(const Environment& env);

}  // namespace kelvoran::text
