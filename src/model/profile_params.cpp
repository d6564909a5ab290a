// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/profile_params.h"

#include <algorithm>

namespace kelvoran::model {

// Copies the kEffectSlotCount bytes that start at device::kInfoEffectSlotsByte of the information
// block, in their stored order; zero bytes are kept and mark empty slots.
std::array<uint8_t, kEffectSlotCount> DeviceInfo::EffectSlots() const {
  std::array<uint8_t, kEffectSlotCount> slots{};
  std::copy_n(bytes.begin() + device::kInfoEffectSlotsByte, kEffectSlotCount, slots.begin());
  return slots;
}

ProfileParams DefaultProfileParams() {
  // Value-initialised, so bytes 35..41 stay zero after the 35-byte prefix is copied in.
  ProfileParams block{};
  std::copy(kDefaultParamsPrefix.begin(), kDefaultParamsPrefix.end(), block.begin());
  return block;
}

void DecodeLightingState(const ProfileParams& block, LightingState& state) {
  state.effect = block[kParamEffect];
  state.brightness = block[kParamBrightness];
  state.speed = block[kParamSpeed];
  state.direction = block[kParamDirection];
  state.multicolour = block[kParamMulticolour] != 0;
  state.colour = Rgb{block[kParamColour], block[kParamColour + 1], block[kParamColour + 2]};
  // Values above kMaxReportRate are clamped: a stored 5 becomes 3.
  state.report_rate = std::min<int>(block[kParamReportRate], kMaxReportRate);
  int preset = block[kParamPresetColour];
  // An out-of-range preset is replaced, not clamped: a stored 7 becomes 0.
  state.preset_colour = preset <= kMaxPresetColour ? preset : 0;
}

std::vector<uint8_t> EffectList(std::span<const uint8_t, kEffectSlotCount> slots) {
  std::vector<uint8_t> effects;
  for (uint8_t effect : slots) {
    // Empty slots are skipped and the remaining effects keep their slot order, so the list can be
    // shorter than kEffectSlotCount.
    if (effect != 0)
      effects.push_back(effect);
  }
  return effects;
}

bool OffersEffect(std::span<const uint8_t, kEffectSlotCount> slots, uint8_t effect) {
  // Effect 0 is refused first, because empty slots also hold 0 and would otherwise match.
  return effect != 0 && std::find(slots.begin(), slots.end(), effect) != slots.end();
}

}  // namespace kelvoran::model
