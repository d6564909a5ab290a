// lighting: the shown profile's block, read or changed field by field the way
// the lighting panel changes it.
#include <array>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/lighting_settings.h"
#include "cli/output.h"
#include "model/profile_params.h"

namespace kelvoran::cli {
namespace {

// Effects whose selection also writes the multicolour flag.
bool SelectionWritesMulticolour(int effect) {
  switch (effect) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

void WriteByte(device::CommandProtocol& protocol, int profile, uint8_t offset, int value,
               std::string_view what) {
  const std::array<uint8_t, 1> byte = {static_cast<uint8_t>(value)};
  Check(model::WriteProfileParam(protocol, profile, offset, byte), what);
}

void SelectEffect(device::CommandProtocol& protocol, model::LightingState& state, int effect) {
  if (!model::OffersEffect(state.effect_slots, static_cast<uint8_t>(effect))) {
    throw Failure("the keyboard does not offer effect " + std::to_string(effect) +
                  " (see 'kelvoranctl info')");
  }
  state.effect = effect;
  const std::array<uint8_t, 1> effect_byte = {static_cast<uint8_t>(effect)};
  const std::array<uint8_t, 1> multicolour_byte = {static_cast<uint8_t>(state.multicolour)};
  std::vector<model::ParamWrite> writes = {{model::kParamEffect, effect_byte}};
  if (SelectionWritesMulticolour(effect)) {
    writes.push_back({model::kParamMulticolour, multicolour_byte});
  }
  Check(model::WriteProfileParams(protocol, state.profile, writes), "writing the effect");
}

void Apply(device::CommandProtocol& protocol, model::LightingState& state,
           const LightingSetting& setting) {
  const int value = static_cast<int>(setting.value);
  switch (setting.field) {
    case LightingField::kEffect:
      SelectEffect(protocol, state, value);
      return;
    case LightingField::kBrightness:
      if (value != state.brightness) {
        state.brightness = value;
        WriteByte(protocol, state.profile, model::kParamBrightness, value, "writing brightness");
      }
      return;
    case LightingField::kSpeed:
      // The slider runs the other way from the stored value.
      if (4 - value != state.speed) {
        state.speed = 4 - value;
        WriteByte(protocol, state.profile, model::kParamSpeed, state.speed, "writing speed");
      }
      return;
    case LightingField::kDirection:
      state.direction = value;
      WriteByte(protocol, state.profile, model::kParamDirection, value, "writing direction");
      return;
    case LightingField::kMulticolour:
      state.multicolour = value != 0;
      WriteByte(protocol, state.profile, model::kParamMulticolour, value, "writing multicolour");
      return;
    case LightingField::kColour:
      state.multicolour = false;
      state.colour = setting.value;
      Check(model::WriteEffectColour(protocol, state.profile, setting.value), "writing colour");
      return;
    case LightingField::kRate:
      state.report_rate = value;
      WriteByte(protocol, state.profile, model::kParamReportRate, value, "writing report rate");
      return;
    case LightingField::kPreset:
      state.preset_colour = value;
      WriteByte(protocol, state.profile, model::kParamPresetColour, value, "writing preset");
      return;
  }
}

LightingResult Describe(const model::LightingState& state, const text::Texts& texts) {
  return LightingResult{
      .profile = state.profile + 1,
      .effect = {state.effect, texts.ModeText(state.effect, texts.CurrentLanguageSlot())},
      .brightness = state.brightness,
      .speed = 4 - state.speed,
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
  const auto settings = ParseLightingSettings(parsed.operands);

  auto& protocol = ctx.session.Protocol();
  model::ParamsCache cache;
  cache.lighting.profile = profile_option ? *profile_option : ReadActiveProfile(protocol);
  Check(model::ReadAllProfileParams(protocol, cache, {}), "reading the information block");
  if (settings.empty()) {
    ctx.out += FormatLighting(Describe(cache.lighting, ctx.texts), ctx.globals.json);
    return;
  }
  for (const auto& setting : settings) {
    Apply(protocol, cache.lighting, setting);
  }
}

}  // namespace kelvoran::cli
