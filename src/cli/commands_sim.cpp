// sim: the simulated keyboard's memory and its own key combinations.
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace kelvoran::cli {
namespace {

void Dump(sim::SimulatedKeyboard& keyboard, const std::vector<std::string>& words, Context& ctx) {
  if (words.size() != 2) {
    throw UsageError("usage: sim dump AREA");
  }
  const auto bytes = keyboard.AreaBytes(words[1]);
  if (!bytes) {
    throw UsageError("unknown area '" + words[1] +
                     "' (info, params, matrix1, matrix2, matrix3, default-matrix, macros, "
                     "colours)");
  }
  ctx.out += FormatHexDump(words[1], *bytes, ctx.globals.json);
}

void Press(sim::SimulatedKeyboard& keyboard, const std::vector<std::string>& words) {
  const std::string what = words.size() >= 2 ? Lower(words[1]) : "";
  if (what == "profile" && words.size() == 3) {
    keyboard.PressProfileSwitch(ParseProfile(words[2]));
  } else if (what == "lighting" && words.size() == 2) {
    keyboard.PressLightingChange();
  } else if (what == "reset" && words.size() == 2) {
    keyboard.PressFactoryReset();
  } else {
    throw UsageError("usage: sim press profile N|lighting|reset");
  }
}

}  // namespace

void RunSim(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {});
  const auto& words = parsed.operands;
  if (words.empty()) {
    throw UsageError("usage: sim dump AREA | sim press ... | sim notify VALUE");
  }
  sim::SimulatedKeyboard* keyboard = ctx.session.Simulator();
  const std::string& sub = words[0];
  if (sub != "dump" && sub != "press" && sub != "notify") {
    throw UsageError("unknown sim command '" + sub + "'");
  }
  if (keyboard == nullptr) {
    throw UsageError("sim works only with --simulate");
  }
  if (sub == "dump") {
    Dump(*keyboard, words, ctx);
  } else if (sub == "press") {
    Press(*keyboard, words);
  } else {
    if (words.size() != 2) {
      throw UsageError("usage: sim notify VALUE");
    }
    keyboard->SendNotification(static_cast<uint16_t>(ParseUnsigned(words[1], 0xFFFF, "VALUE")));
  }
}

}  // namespace kelvoran::cli
