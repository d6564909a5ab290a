// SPDX-License-Identifier: GPL-3.0-or-later
// Starting with the desktop session: the user's XDG autostart entry
// ($XDG_CONFIG_HOME/autostart/kelvoran.desktop) that runs the program in the
// tray. Writing it turns the choice on, removing it turns it off.
#pragma once

#include <filesystem>
#include <string>

#include "text/atomic_file.h"
#include "text/environment.h"

namespace kelvoran::text {

// Empty when no configuration folder is known.
std::filesystem::path AutostartEntryPath(const Environment& env);

// An entry exists and the desktop is not told to skip it (Hidden=true).
bool AutostartEnabled(const Environment& env);

// The entry's text for `program` (an absolute path) started with --start;
// empty when the path cannot stand in an Exec line (a line break).
std::string AutostartEntryText(const std::filesystem::path& program);

// Writes (atomically, creating the folder) or removes the entry.
FileStatus SetAutostart(const Environment& env, bool enabled, const std::filesystem::path& program);

}  // namespace kelvoran::text
