// The tool's --help and --version texts.
#pragma once

#include <string>
#include <string_view>

namespace kelvoran::cli {

std::string ToolHelp();
std::string VersionText();
// Empty for an unknown command.
std::string CommandHelp(std::string_view command);

}  // namespace kelvoran::cli
