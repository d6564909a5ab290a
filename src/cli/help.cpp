#include "cli/help.h"

#include <array>
#include <utility>

namespace kelvoran::cli {
namespace {

struct HelpEntry {
  std::string_view command;
  std::string_view text;
};

constexpr std::array<HelpEntry, 7> kCommandHelp = {{
    {"devices",
     "usage: kelvoranctl devices\n"
     "List the keyboard's HID interfaces: path, vendor:product, usage page:usage and\n"
     "whether this user may open it.\n"},
    {"info",
     "usage: kelvoranctl info\n"
     "Show the active profile, the macro capacity in bytes and the effects offered.\n"},
    {"profile",
     "usage: kelvoranctl profile [N]\n"
     "Show the active profile, or make profile N (1..3) active.\n"},
    {"lighting",
     "usage: kelvoranctl lighting [--profile N] [SETTING=VALUE ...]\n"
     "Show the lighting of a profile (default: the active one), or change it, one\n"
     "write per setting, in the order given:\n"
     "  effect=NUMBER         an effect 'info' lists\n"
     "  brightness=0..4\n"
     "  speed=0..4            as the speed slider shows it\n"
     "  direction=left|right|up|down|out|in\n"
     "  colour=RRGGBB         also switches multicolour off\n"
     "  multicolour=on|off\n"
     "  rate=1..4             report-rate choice\n"
     "  preset=red|yellow|green|blue\n"},
    {"colour",
     "usage: kelvoranctl colour show [--profile N]\n"
     "       kelvoranctl colour set [--profile N] KEY=RRGGBB ...\n"
     "Show or change the per-key colours of the custom effect (20) in the profile's\n"
     "selected colour set. KEY is a key name as 'assign' takes it.\n"},
    {"sim",
     "usage: kelvoranctl --simulate[=FILE] sim dump AREA\n"
     "       kelvoranctl --simulate[=FILE] sim press profile N|lighting|reset\n"
     "       kelvoranctl --simulate[=FILE] sim notify VALUE\n"
     "AREA: info, params, matrix1, matrix2, matrix3, default-matrix, macros, colours.\n"
     "VALUE: decimal or 0x-prefixed hexadecimal.\n"},
    {"help", "usage: kelvoranctl help [COMMAND]\n"},
}};

}  // namespace

std::string ToolHelp() {
  return "usage: kelvoranctl [GLOBAL OPTIONS] COMMAND [ARGS]\n"
         "Configure the keyboard (USB 320f:5000) from the command line.\n"
         "\n"
         "Global options:\n"
         "  --simulate[=FILE]  use the simulated keyboard; with FILE its memory is\n"
         "                     loaded at start and saved at exit\n"
         "  --trace            print every report on stderr ('>' sent, '<' received)\n"
         "  --json             machine-readable output\n"
         "  --help             this text; COMMAND --help for a command's\n"
         "  --version          the version\n"
         "\n"
         "Commands:\n"
         "  devices            list the keyboard's HID interfaces\n"
         "  info               active profile, macro capacity, effects\n"
         "  profile [N]        show or switch the active profile\n"
         "  lighting           show or change the lighting\n"
         "  colour show|set    per-key colours of the custom effect\n"
         "  sim ...            the simulated keyboard (with --simulate)\n"
         "\n"
         "Exit status: 0 success, 1 keyboard absent or an operation failed, 2 usage error.\n";
}

std::string VersionText() {
  return std::string("kelvoranctl ") + KELVORAN_VERSION + "\n";
}

std::string CommandHelp(std::string_view command) {
  for (const auto& entry : kCommandHelp) {
    if (entry.command == command) {
      return std::string(entry.text);
    }
  }
  return {};
}

}  // namespace kelvoran::cli
