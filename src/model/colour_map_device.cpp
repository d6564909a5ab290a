// SPDX-License-Identifier: GPL-3.0-or-later
// The colour-map functions that talk to the keyboard.
#include <array>

#include "model/colour_map.h"

namespace kelvoran::model {
namespace {

using device::CommandResult;

// Keeps only the first result that is not kSuccess; later results, failures included, are dropped,
// so every command still runs but the caller learns of the earliest failure.
void Note(CommandResult& first_failure, CommandResult result) {
  if (first_failure == CommandResult::kSuccess)
    first_failure = result;
}

}  // namespace

CommandResult SetKeyColour(device::CommandProtocol& protocol, ColourMap& map, int profile,
                           size_t key_number, Rgb colour) {
  if (!IsValidColourKey(profile, key_number))
    return CommandResult::kBadProfile;
  const std::array<uint8_t, 3> rgb = {colour.red, colour.green, colour.blue};
  CommandResult first_failure = CommandResult::kSuccess;
  // Only kDeviceBusy skips the three writes; any other frame result goes on to send and is not
  // itself reported.
  if (const device::TransferFrame frame = protocol.BeginFrame();
      frame.Result() == CommandResult::kDeviceBusy) {
    first_failure = frame.Result();
  } else {
    Note(first_failure, protocol.BeginWrite());
    Note(first_failure, protocol.WriteColours(ColourAreaOffset(profile, key_number), rgb));
    Note(first_failure, protocol.EndWrite());
  }
  // Stored in memory whether or not the send worked, so the map holds the colour even when the
  // keyboard may not.
  map.StoreKeyColour(profile, key_number, colour);
  return first_failure;
}

CommandResult SendColourMap(device::CommandProtocol& protocol, const ColourMap& map, int profile) {
  if (profile < 0 || profile >= kProfileCount)
    return CommandResult::kBadProfile;
  // The profile was checked above, so Set returns that profile's own set and never the fallback
  // set 0.
  std::span<const uint8_t, kColourSetSize> set = map.Set(profile);
  const device::TransferFrame frame = protocol.BeginFrame();
  // A busy device returns before BeginWrite, so nothing at all is sent.
  if (frame.Result() == CommandResult::kDeviceBusy)
    return frame.Result();
  CommandResult first_failure = CommandResult::kSuccess;
  Note(first_failure, protocol.BeginWrite());
  for (size_t chunk = 0; chunk < kColourChunkCount; ++chunk) {
    size_t first_key = chunk * kColourChunkKeys;
    // Chunk n starts at key 18n; the last chunk, 8, covers keys 144..161, bytes 432..485 of the
    // set, at area offset profile * 512 + 432.
    Note(first_failure, protocol.WriteColours(ColourAreaOffset(profile, first_key),
                                              set.subspan(3 * first_key, kColourChunkBytes)));
  }
  // EndWrite is sent even after a failing chunk, closing the write that BeginWrite opened.
  Note(first_failure, protocol.EndWrite());
  return first_failure;
}

}  // namespace kelvoran::model
