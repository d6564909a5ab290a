// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/help.h"

#include <array>
#include <utility>
#include <vector>

namespace kelvoran::cli {
namespace {

// One command's help: the word as the user types it and the text printed whole for it.
struct HelpEntry {
  // Compared exactly with the word asked for, so case matters.
  std::string_view command;
  // Complete and newline-terminated, so it is printed as it stands.
  std::string_view text;
};

// The order here is the order HelpTopics returns. The size must match the entries: more
// initializers than 18 do not compile, while fewer leave trailing entries whose command and text
// are empty views.
constexpr std::array<HelpEntry, 18> kCommandHelp = {{
    {"devices",
     "usage: kelvoranctl devices\n"
     "List the keyboard's HID interfaces: path, vendor:product, usage page:usage and\n"
     "whether this user may open it. None found: exit status 1.\n"},
    {"doctor",
     "usage: kelvoranctl doctor [--json]\n"
     "Look for what keeps the keyboard out of reach: its hidraw nodes and which\n"
     "interface each is, whether this user can open them, the udev rule and its\n"
     "helper and what they decided, other programs holding a node. Each problem\n"
     "gets one line saying what to do; the exit status is 1 when there is one.\n"
     "It looks at the real keyboard even with --simulate.\n"},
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
    {"keys",
     "usage: kelvoranctl keys [--profile N]\n"
     "List every key whose function in profile N (default: the active one) is not its\n"
     "default, as KEY: ACTION (meaning). ACTION is in the words 'assign' takes.\n"},
    {"assign",
     "usage: kelvoranctl assign [--profile N] KEY ACTION\n"
     "Give KEY a new function in profile N (default: the active one) and write it to\n"
     "the keyboard (all three profiles when N is not the active one).\n"
     "KEY: a key's name as shown (\"Caps Lock\"), its short name with or without\n"
     "     IDS_KEYBOARD_ (CAPS, LCTRL, S_7), G1..G9, or a key code (30, 0x1D; names\n"
     "     win, so '1' is the key 1).\n"
     "ACTION:\n"
     "  default                  the key's factory function\n"
     "  disabled                 the key does nothing\n"
     "  key:KEY                  another key or modifier\n"
     "  mouse:left|right|middle|wheel-up|wheel-down\n"
     "  media:NAME|INDEX         a media control: Mute, Play/Pause, ... or 0..17\n"
     "  function:0..10           a keyboard function (0 next profile ... 10 lighting on/off)\n"
     "  macro:NAME|ID[:CYCLES]   play a macro; CYCLES (1..255) also becomes the macro's\n"
     "                           repeat count\n"},
    {"macro",
     "usage: kelvoranctl macro list\n"
     "       kelvoranctl macro show NAME\n"
     "       kelvoranctl macro add NAME ACTIONS [--cycles N] [--drop-names]\n"
     "       kelvoranctl macro delete NAME\n"
     "       kelvoranctl macro rename OLD NEW [--drop-names]\n"
     "The macros are shared by the three profiles; NAME is a macro's name or its id.\n"
     "ACTIONS: comma-separated KEY down|up [DELAY_MS], the delay (0..40000, in steps\n"
     "of 10) being the wait after the action, e.g.\n"
     "  \"LCTRL down 100, C down 20, C up, LCTRL up\"\n"
     "At most 100 macros of 4000 actions each, as far as the keyboard has room.\n"
     "Deleting a macro returns the keys that play it to their default function.\n"
     "When the keyboard has no room left for the names, add and rename are refused;\n"
     "--drop-names stores the macros without their names instead.\n"},
    {"backup",
     "usage: kelvoranctl backup FILE|-\n"
     "Save the key assignments of all profiles and the macros in a profile file;\n"
     "- writes it to standard output instead.\n"},
    {"restore",
     "usage: kelvoranctl restore FILE\n"
     "Check a profile file, then write its key assignments and macros to all three\n"
     "profiles. A damaged file is refused and changes nothing.\n"},
    {"reset",
     "usage: kelvoranctl reset --yes\n"
     "Return the key assignments and lighting of all three profiles to factory\n"
     "settings and make profile 1 active. The macros stay.\n"},
    {"export",
     "usage: kelvoranctl export [--profile N] FILE.json|-\n"
     "Save the lighting, colour sets and changed key assignments of all three\n"
     "profiles (or of profile N) and the macros in a readable JSON file\n"
     "(docs/export-format.md); - writes it to standard output instead.\n"},
    {"import",
     "usage: kelvoranctl import FILE.json\n"
     "Check a JSON file made by export, then write its profiles and macros to the\n"
     "keyboard and read them back. A file with a mistake is refused, naming its\n"
     "place, and changes nothing.\n"},
    {"pending",
     "usage: kelvoranctl pending [--json]\n"
     "List the edits the working profile file holds that the keyboard does not (the\n"
     "tray's changes not applied yet): per profile each key whose function changes,\n"
     "as KEY: NOW -> THEN, the macros added, changed or removed, and how much Apply\n"
     "writes. Changes nothing.\n"},
    {"diff",
     "usage: kelvoranctl diff [--json] FILE.json\n"
     "Check a JSON file made by export as import does, and list what importing it\n"
     "would change in the key assignments and macros, as 'pending' does. Changes\n"
     "nothing. A file with a mistake is refused, naming its place.\n"},
    {"sim",
     "usage: kelvoranctl --simulate[=FILE] sim dump AREA\n"
     "       kelvoranctl --simulate[=FILE] sim press profile N|lighting|reset\n"
     "       kelvoranctl --simulate[=FILE] sim notify VALUE\n"
     "AREA: info, params, matrix1, matrix2, matrix3, default-matrix, macros, colours.\n"
     "VALUE: decimal or 0x-prefixed hexadecimal.\n"},
    {"help", "usage: kelvoranctl help [COMMAND]\n"},
}};

}  // namespace

// The top-level help. Its exit statuses are 0 for success, 1 for an absent keyboard or a failed
// operation, and 2 for a usage error. The command list and the per-command texts in kCommandHelp
// are separate, so a new command needs a line in both.
std::string ToolHelp() {
  return "usage: kelvoranctl [GLOBAL OPTIONS] COMMAND [ARGS]\n"
         "Configure the keyboard (USB 320f:5000) from the command line.\n"
         "\n"
         "Global options:\n"
         "  --simulate[=FILE]  use the simulated keyboard; with FILE its memory is\n"
         "                     loaded at start and saved at exit\n"
         "  --trace            print every report on stderr ('>' sent, '<' received)\n"
         "  --json             machine-readable output\n"
         "  --no-verify        do not read back what was written (faster; success then\n"
         "                     means only that the keyboard answered every write)\n"
         "  --help             this text; COMMAND --help for a command's\n"
         "  --version          the version\n"
         "\n"
         "Commands:\n"
         "  devices            list the keyboard's HID interfaces\n"
         "  doctor             find out why the keyboard cannot be reached\n"
         "  info               active profile, macro capacity, effects\n"
         "  profile [N]        show or switch the active profile\n"
         "  lighting           show or change the lighting\n"
         "  colour show|set    per-key colours of the custom effect\n"
         "  keys               keys with another function than their default\n"
         "  assign KEY ACTION  give a key another function\n"
         "  macro ...          list, show, add, delete, rename macros\n"
         "  backup FILE|-      save assignments and macros in a profile file\n"
         "  restore FILE       write a profile file to the keyboard\n"
         "  reset --yes        factory settings for all three profiles\n"
         "  export FILE.json|- save profiles and macros in a readable JSON file\n"
         "  import FILE.json   write a JSON file made by export to the keyboard\n"
         "  pending            edits of the tray not on the keyboard yet\n"
         "  diff FILE.json     what importing a JSON file would change\n"
         "  sim ...            the simulated keyboard (with --simulate)\n"
         "\n"
         "Files: a FILE the tool writes (backup, export) may be - for standard output.\n"
         "Otherwise it is replaced whole or not at all, and only a regular file: a FIFO,\n"
         "a device or a folder in its place is refused, and so is a symbolic link\n"
         "another user could have planted.\n"
         "Control characters in names are shown escaped (\\u001b).\n"
         "\n"
         "Exit status: 0 success, 1 keyboard absent or an operation failed, 2 usage error.\n";
}

// The tool's name and KELVORAN_VERSION, ending in a newline.
std::string VersionText() {
  // KELVORAN_VERSION must be defined when this file is compiled and be usable as text appended to
  // a std::string.
  return std::string("kelvoranctl ") + KELVORAN_VERSION + "\n";
}

// Every command word in table order, "help" included. The result views point into the constant
// table, so they stay valid for the whole run.
std::vector<std::string_view> HelpTopics() {
  std::vector<std::string_view> topics;
  for (const auto& entry : kCommandHelp) {
    topics.push_back(entry.command);
  }
  return topics;
}

// A linear search of the table by exact, case-sensitive match. An unknown command gives an empty
// string, which tells it apart from any entry, since each text is non-empty.
std::string CommandHelp(std::string_view command) {
  for (const auto& entry : kCommandHelp) {
    // The first matching entry wins, so a repeated word would hide its later text.
    if (entry.command == command) {
      return std::string(entry.text);
    }
  }
  return {};
}

}  // namespace kelvoran::cli
