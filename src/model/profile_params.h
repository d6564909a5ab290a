// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's per-profile parameter blocks (lighting and report rate), its
// information block, and the decoded lighting state the lighting panel shows.
// The pure parts live in profile_params.cpp; the functions that talk to the
// keyboard (marked below) in profile_params_device.cpp. All of them are meant
// for the window thread; the transport serialises the reports itself.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "device/command_protocol.h"
#include "model/rgb.h"

namespace kelvoran::model {

using device::kProfileCount;
inline constexpr size_t kProfileParamsSize = 42;
using device::kEffectSlotCount;
inline constexpr uint8_t kPerKeyColourEffect = 20;

// Field offsets within a block; the block of profile P starts at P × 42.
inline constexpr uint8_t kParamEffect = 0;
inline constexpr uint8_t kParamBrightness = 1;
inline constexpr uint8_t kParamSpeed = 2;  // stored as 4 - slider position
inline constexpr uint8_t kParamDirection = 3;
inline constexpr uint8_t kParamMulticolour = 4;
inline constexpr uint8_t kParamColour = 5;  // three bytes red, green, blue
inline constexpr uint8_t kParamReportRate = 15;
inline constexpr uint8_t kParamPresetColour = 17;
inline constexpr uint8_t kParamTriggerMode = 19;
inline constexpr uint8_t kParamRippleColour = 25;
inline constexpr uint8_t kParamRippleMulticolour = 28;
inline constexpr uint8_t kParamRibbonColour = 30;
inline constexpr uint8_t kParamRibbonMulticolour = 33;

inline constexpr uint8_t kDirectionLeft = 255;  // also up (effect 12), outward (18)
inline constexpr uint8_t kDirectionRight = 0;   // also down, inward
inline constexpr int kMaxReportRate = 3;
inline constexpr int kMaxPresetColour = 3;

using ProfileParams = std::array<uint8_t, kProfileParamsSize>;

// What the restore-defaults command writes at the start of a block: effect 1,
// brightness 3, speed 2, direction right, multicolour, white, report rate 0,
// and the keyboard's reserved defaults. Bytes 35..41 are never written.
inline constexpr size_t kDefaultParamsPrefixSize = 35;
inline constexpr std::array<uint8_t, kDefaultParamsPrefixSize> kDefaultParamsPrefix = {
    1, 3, 2, 0, 255, 255, 255, 255, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 3, 7, 0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0};

// A block holding kDefaultParamsPrefix, the rest zero: what the shown lighting
// becomes once the defaults are written.
ProfileParams DefaultProfileParams();

// Byte offset of field `field` of profile `profile` in the parameter area.
constexpr uint16_t ParamAreaOffset(int profile, uint8_t field) {
  return static_cast<uint16_t>(profile * static_cast<int>(kProfileParamsSize) + field);
}

// The 44-byte information block.
struct DeviceInfo {
  std::array<uint8_t, device::kDeviceInfoSize> bytes{};

  uint8_t CurrentProfile() const { return bytes[device::kInfoCurrentProfileByte]; }
  void SetCurrentProfile(uint8_t profile) { bytes[device::kInfoCurrentProfileByte] = profile; }
  // Bytes the keyboard offers for its macro area.
  size_t MacroCapacity() const {
    return bytes[device::kInfoMacroCapacityByte] * device::kMacroCapacityUnit;
  }
  // Effect numbers in display order; 0 marks an empty slot.
  std::array<uint8_t, kEffectSlotCount> EffectSlots() const;
};

// The shown profile's block as the lighting panel uses it.
struct LightingState {
  std::array<uint8_t, kEffectSlotCount> effect_slots{};  // from the last DeviceInfo
  // The shown profile; set by the caller, and by ReadActiveProfileAndParams.
  int profile = 0;
  int effect = 0;
  int brightness = 0;
  int speed = 0;  // the device value, not the slider position
  int direction = 0;
  bool multicolour = false;
  Rgb colour{};
  int report_rate = 0;    // 0..3
  int preset_colour = 0;  // 0..3
  bool panel_on = false;  // lighting panel switched on (a per-user setting)
};

// Fills the block fields of `state` (effect .. preset colour). A report rate
// above 3 is taken as 3, a preset colour outside 0..3 as 0.
void DecodeLightingState(const ProfileParams& block, LightingState& state);

// The non-empty effect slots in order.
std::vector<uint8_t> EffectList(std::span<const uint8_t, kEffectSlotCount> slots);
bool OffersEffect(std::span<const uint8_t, kEffectSlotCount> slots, uint8_t effect);

// ---- Device side (profile_params_device.cpp) ----

// The raw blocks as last read and the state decoded from the shown one.
struct ParamsCache {
  std::array<ProfileParams, kProfileCount> raw{};
  LightingState lighting;
};

struct ReadAllOptions {
  // Start-up variant: the panel-on flag follows the setting both ways and
  // `load_colour_set` runs inside the begin/end pair when effect 20 is
  // offered. The plain variant only ever sets the flag.
  bool startup = false;
  // The per-user lighting setting ("DengCheck" equals 1).
  bool panel_setting_on = false;
  // Loads and sends the shown profile's colour set; brings its own begin/end.
  std::function<void()> load_colour_set;
};

// Reads the information block and the three parameter blocks and decodes the
// shown profile's block (cache.lighting.profile) into cache.lighting. Returns
// the information block's read result: on failure nothing else is read and
// the effect slots stay cleared. A failed block read keeps that profile's
// previous raw block.
device::CommandResult ReadAllProfileParams(device::CommandProtocol& protocol, ParamsCache& cache,
                                           const ReadAllOptions& options);

struct ParamWrite {
  uint8_t offset = 0;  // field offset within the block
  std::span<const uint8_t> bytes;
};

// One begin/end pair around the writes, in the given order. Sends nothing and
// returns kBadProfile for a profile outside 0..2 or a write that leaves the
// block. Otherwise every command is sent and the first failure is returned;
// callers may ignore it (their state is not rolled back).
device::CommandResult WriteProfileParams(device::CommandProtocol& protocol, int profile,
                                         std::span<const ParamWrite> writes);
device::CommandResult WriteProfileParam(device::CommandProtocol& protocol, int profile,
                                        uint8_t offset, std::span<const uint8_t> bytes);
// The effect colour: multicolour off (byte 4), then the colour (bytes 5..7).
device::CommandResult WriteEffectColour(device::CommandProtocol& protocol, int profile, Rgb colour);
// kDefaultParamsPrefix at the start of the profile's block, framed.
// The keyboard's active profile from its information block: 0..2, or -1
// when the block cannot be read (`result` says why) or names no profile.
struct ActiveProfileRead {
  device::CommandResult result = device::CommandResult::kNoAnswer;
  int profile = -1;
};
ActiveProfileRead ReadActiveProfile(device::CommandProtocol& protocol);

// ReadAllProfileParams, and the keyboard's active profile from the same read
// of the information block: the shown profile becomes it before its block is
// decoded (kept when the block names none or cannot be read).
ActiveProfileRead ReadActiveProfileAndParams(device::CommandProtocol& protocol, ParamsCache& cache,
                                             const ReadAllOptions& options);

device::CommandResult WriteDefaultProfileParams(device::CommandProtocol& protocol, int profile);

}  // namespace kelvoran::model
