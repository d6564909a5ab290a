// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's --help and --version texts; the manual page is built from them too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::cli {

std::string ToolHelp();
std::string VersionText();
// Empty for an unknown command.
std::string CommandHelp(std::string_view command);
// Every command with a help text, in the order the manual lists them.
std::vector<std::string_view> HelpTopics();

}  // namespace kelvoran::cli
