// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter-block functions that talk to the keyboard.
#include <algorithm>
#include <array>

#include "model/profile_params.h"

namespace kelvoran::model {
namespace {

using device::CommandResult;

bool IsValidProfile(int profile) {
  // Valid profiles run from 0 to kProfileCount - 1.
  return profile >= 0 && profile < kProfileCount;
}

bool FitsBlock(const ParamWrite& write) {
  // An empty write is refused, and the write must end inside the 42-byte block: colour at offset 5
  // with 3 bytes ends at 8 and fits, while offset 40 with 3 bytes ends at 43 and is refused.
  return !write.bytes.empty() && write.offset + write.bytes.size() <= kProfileParamsSize;
}

// Keeps the first failure of a sequence of commands that are all sent anyway.
void Note(CommandResult& first_failure, CommandResult result) {
  // Only the first non-success result is kept; later failures never overwrite it.
  if (first_failure == CommandResult::kSuccess)
    first_failure = result;
}

// The active profile the information block names; -1 for a byte that names
// none, which would index past every profile table.
int ActiveProfileOf(const DeviceInfo& info) {
  // Any byte of kProfileCount or more gives -1.
  return info.CurrentProfile() < kProfileCount ? info.CurrentProfile() : -1;
}

// ReadAllProfileParams; with `follow`, the shown profile becomes the active
// one the information block names.
ActiveProfileRead ReadInfoAndParams(device::CommandProtocol& protocol, ParamsCache& cache,
                                    const ReadAllOptions& options, bool follow) {
  LightingState& lighting = cache.lighting;
  // Cleared before anything is read, so every early return leaves the slots empty.
  lighting.effect_slots.fill(0);
  ActiveProfileRead read;

  // One frame for the whole read: no other program's transfer comes between.
  const device::TransferFrame frame = protocol.BeginFrame();
  // Only a busy device stops the read here; any other frame result goes on to the information
  // read.
  if (frame.Result() == CommandResult::kDeviceBusy) {
    read.result = frame.Result();
    return read;
  }
  DeviceInfo info;
  read.result = protocol.ReadDeviceInfo(info.bytes);
  if (read.result != CommandResult::kSuccess)
    return read;
  read.profile = ActiveProfileOf(info);
  // The shown profile changes only when following and the block names a profile; otherwise it
  // keeps its earlier value.
  if (follow && read.profile >= 0)
    lighting.profile = read.profile;
  lighting.effect_slots = info.EffectSlots();

  protocol.BeginWrite();
  // At start-up only, and only when effect 20 is offered, the colour set is loaded inside this
  // pair before the parameter reads.
  if (options.startup && options.load_colour_set &&
      OffersEffect(lighting.effect_slots, kPerKeyColourEffect)) {
    options.load_colour_set();
  }
  for (int profile = 0; profile < kProfileCount; ++profile) {
    std::array<uint8_t, device::kPayloadSize> payload{};
    // Each profile's read asks for a whole payload from the start of its block and keeps its first
    // 42 bytes; after a failed read, that profile's previous raw block stays.
    if (protocol.ReadParams(ParamAreaOffset(profile, 0), device::kPayloadSize, payload) ==
        CommandResult::kSuccess) {
      std::copy_n(payload.begin(), kProfileParamsSize, cache.raw[profile].begin());
    }
  }
  protocol.EndWrite();

  // With an out-of-range shown profile nothing is decoded, and the earlier lighting fields stay.
  if (IsValidProfile(lighting.profile))
    DecodeLightingState(cache.raw[lighting.profile], lighting);
  // At start-up the panel flag follows the setting both ways; later reads can only switch it on.
  if (options.startup) {
    lighting.panel_on = options.panel_setting_on;
  } else if (options.panel_setting_on) {
    lighting.panel_on = true;
  }
  return read;
}

}  // namespace

CommandResult ReadAllProfileParams(device::CommandProtocol& protocol, ParamsCache& cache,
                                   const ReadAllOptions& options) {
  return ReadInfoAndParams(protocol, cache, options, /*follow=*/false).result;
}

ActiveProfileRead ReadActiveProfileAndParams(device::CommandProtocol& protocol, ParamsCache& cache,
                                             const ReadAllOptions& options) {
  return ReadInfoAndParams(protocol, cache, options, /*follow=*/true);
}

CommandResult WriteProfileParams(device::CommandProtocol& protocol, int profile,
                                 std::span<const ParamWrite> writes) {
  // All checks run before the frame is begun, so a bad request sends nothing.
  if (!IsValidProfile(profile) || writes.empty() ||
      !std::all_of(writes.begin(), writes.end(), FitsBlock)) {
    return CommandResult::kBadProfile;
  }
  const device::TransferFrame frame = protocol.BeginFrame();
  if (frame.Result() == CommandResult::kDeviceBusy)
    return frame.Result();
  CommandResult first_failure = CommandResult::kSuccess;
  // Every command is sent even after a failure, so EndWrite always closes the pair that BeginWrite
  // opened.
  Note(first_failure, protocol.BeginWrite());
  for (const ParamWrite& write : writes) {
    // Block offset plus profile base: profile 2, colour field 5 gives 2 × 42 + 5 = 89.
    Note(first_failure, protocol.WriteParams(ParamAreaOffset(profile, write.offset), write.bytes));
  }
  Note(first_failure, protocol.EndWrite());
  return first_failure;
}

CommandResult WriteProfileParam(device::CommandProtocol& protocol, int profile, uint8_t offset,
                                std::span<const uint8_t> bytes) {
  const ParamWrite write{offset, bytes};
  return WriteProfileParams(protocol, profile, std::span<const ParamWrite>(&write, 1));
}

CommandResult WriteEffectColour(device::CommandProtocol& protocol, int profile, Rgb colour) {
  const std::array<uint8_t, 1> multicolour_off = {0};
  const std::array<uint8_t, 3> rgb = {colour.red, colour.green, colour.blue};
  // Multicolour is switched off before the colour is written, and both writes share one frame and
  // one begin/end pair.
  const std::array<ParamWrite, 2> writes = {
      ParamWrite{kParamMulticolour, multicolour_off},
      ParamWrite{kParamColour, rgb},
  };
  return WriteProfileParams(protocol, profile, writes);
}

ActiveProfileRead ReadActiveProfile(device::CommandProtocol& protocol) {
  // Unlike ReadInfoAndParams, this read begins no frame and no write pair; on failure the profile
  // stays -1.
  ActiveProfileRead read;
  DeviceInfo info;
  read.result = protocol.ReadDeviceInfo(info.bytes);
  if (read.result == CommandResult::kSuccess)
    read.profile = ActiveProfileOf(info);
  return read;
}

CommandResult WriteDefaultProfileParams(device::CommandProtocol& protocol, int profile) {
  // The 35-byte prefix at offset 0 fits the 42-byte block, so bytes 35..41 are never written.
  return WriteProfileParam(protocol, profile, 0, kDefaultParamsPrefix);
}

}  // namespace kelvoran::model
