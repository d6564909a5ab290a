// SPDX-License-Identifier: GPL-3.0-or-later
// lighting: the shown profile's block, read or changed field by field the way
// the lighting panel changes it.
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/lighting_settings.h"
#include "cli/output.h"
#include "model/profile_params.h"

namespace kelvoran::cli {
namespace {

// Converts the raw state to what the user sees. Profile and report rate go from zero-based to
// one-based, the speed becomes the slider position, and the effect number is paired with its name
// in the current language.
LightingResult Describe(const model::LightingState& state, const text::Texts& texts) {
  return LightingResult{
      .profile = state.profile + 1,
      .effect = {state.effect, texts.ModeText(state.effect, texts.CurrentLanguageSlot())},
      .brightness = state.brightness,
      .speed = model::SliderFromSpeed(state.speed),
      .direction = DirectionName(state.effect, state.direction),
      .multicolour = state.multicolour,
      .colour = state.colour,
      .rate = state.report_rate + 1,
      .preset = PresetName(state.preset_colour),
  };
}

}  // namespace

void RunLighting(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {"profile"}, {});
  const auto profile_option = ProfileOption(parsed);
  // The settings are parsed before the keyboard is touched, so a bad SETTING=VALUE fails without
  // any read.
  const auto settings = ParseLightingSettings(parsed.operands);

  auto& protocol = ctx.session.Protocol();
  model::ParamsCache cache;
  // The cache's profile is filled in before the read below, which is given the cache as it stands.
  cache.lighting.profile = profile_option ? *profile_option : ReadActiveProfile(protocol);
  Check(model::ReadAllProfileParams(protocol, cache, {}), "reading the information block");
  // With no settings the command only shows the block and writes nothing.
  if (settings.empty()) {
    ctx.out += FormatLighting(Describe(cache.lighting, ctx.texts), ctx.globals.json);
    return;
  }
  // One write per setting, in the order given. The first failure throws and skips the rest, while
  // settings written before it stay on the keyboard.
  for (const auto& setting : settings) {
    if (const model::StoreStatus written =
            model::WriteLightingChange(protocol, cache.lighting, setting);
        !written) {
      throw Failure(written.reason());
    }
  }
}

}  // namespace kelvoran::cli
