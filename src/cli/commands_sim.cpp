// SPDX-License-Identifier: GPL-3.0-or-later
// sim: the simulated keyboard's memory and its own key combinations.
#include <cstdlib>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"

namespace kelvoran::cli {
namespace {

// AreaBytes gives nothing for a name it does not know. The list in the message is the same one the
// help text gives.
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
  // The word is lower-cased, so "Profile" works too. A missing word becomes "" and ends in the
  // usage error.
  const std::string what = words.size() >= 2 ? Lower(words[1]) : "";
  // Each form's word count is checked exactly, so extra words are a usage error.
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

// Reads the variable as AREA:OFFSET, e.g. "macros:16" arms a flipped byte at offset 16 of the
// macros area after a write. It does nothing when the variable is unset or no simulator is
// running.
void ArmSimulatorFaults(Session& session) {
  const char* flip = std::getenv("KELVORAN_SIM_FLIP_AFTER_WRITE");
  sim::SimulatedKeyboard* keyboard = session.Simulator();
  if (flip == nullptr || keyboard == nullptr) {
    return;
  }
  const std::string_view value(flip);
  const size_t colon = value.find(':');
  // A value with no colon has no area, so it is not armed and ends in the failure below.
  const std::optional<sim::Area> area =
      colon == std::string_view::npos ? std::nullopt : sim::AreaFromName(value.substr(0, colon));
  // A bad offset's UsageError is caught and counted as not armed. One message then covers an
  // unknown area, an unparsable offset and FlipByteAfterWrite answering false.
  const bool armed = area.has_value() && [&] {
    try {
      return keyboard->FlipByteAfterWrite(*area,
                                          ParseUnsigned(value.substr(colon + 1), 0xFFFF, "OFFSET"));
    } catch (const UsageError&) {
      return false;
    }
  }();
  if (!armed) {
    throw Failure("KELVORAN_SIM_FLIP_AFTER_WRITE must be AREA:OFFSET within the area, not '" +
                  std::string(value) + "'");
  }
}

void RunSim(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {});
  const auto& words = parsed.operands;
  if (words.empty()) {
    throw UsageError("usage: sim dump AREA | sim press ... | sim notify VALUE");
  }
  sim::SimulatedKeyboard* keyboard = ctx.session.Simulator();
  const std::string& sub = words[0];
  // The word is checked before the simulator, so a mistyped command is reported as such even
  // without --simulate.
  if (sub != "dump" && sub != "press" && sub != "notify") {
    throw UsageError("unknown sim command '" + sub + "'");
  }
  if (keyboard == nullptr) {
    throw UsageError("sim works only with --simulate");
  }
  if (sub == "notify" && words.size() != 2) {
    throw UsageError("usage: sim notify VALUE");
  }
  // VALUE is parsed, up to 0xFFFF, before the simulator is used. dump and press get 0, which they
  // never read.
  const auto value =
      sub == "notify" ? static_cast<uint16_t>(ParseUnsigned(words[1], 0xFFFF, "VALUE")) : 0;
  // Usage errors leave the action early, before anything changed; they
  // travel out of WithSimulator as they are.
  const sim::StateFileResult done = ctx.session.WithSimulator([&](sim::SimulatedKeyboard& kb) {
    if (sub == "dump") {
      Dump(kb, words, ctx);
    } else if (sub == "press") {
      Press(kb, words);
    } else {
      kb.SendNotification(value);
    }
  });
  // A failed result becomes a Failure carrying its error text.
  if (!done) {
    throw Failure(done.error);
  }
}

}  // namespace kelvoran::cli
