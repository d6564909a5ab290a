// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/write_check.h"

#include <algorithm>
#include <vector>

namespace kelvoran::model {
namespace {

// Uses std::mismatch over read's length, so written must hold at least as many bytes; both callers
// pass equal lengths. For read {1,2,3} and written {1,9,3} the result is 1, and equal spans give
// nullopt.
std::optional<size_t> FirstDifference(std::span<const uint8_t> read,
                                      std::span<const uint8_t> written) {
  const auto [at_read, at_written] = std::mismatch(read.begin(), read.end(), written.begin());
  if (at_read == read.end())
    return std::nullopt;
  return static_cast<size_t>(at_read - read.begin());
}

ReadBack Compare(device::CommandResult result, std::span<const uint8_t> read,
                 std::span<const uint8_t> written, int profile) {
  ReadBack back;
  back.result = result;
  // After a failed read no comparison is made and mismatch stays empty, so ok() is false through
  // result alone.
  if (result != device::CommandResult::kSuccess)
    return back;
  if (std::optional<size_t> at = FirstDifference(read, written))
    back.mismatch = WriteMismatch{profile, *at};
  return back;
}

}  // namespace

ReadBack ReadBackKeyMatrix(device::CommandProtocol& protocol, int profile,
                           std::span<const uint8_t> written) {
  const size_t transfer_bytes = protocol.GetMatrixSizes().transfer_bytes;
  // Compares only what one matrix transfer carries, while the buffer takes the larger length: with
  // transfer_bytes 512 and 600 bytes written, 600 are read and 512 compared; with 300 written, 512
  // are read and 300 compared.
  const size_t carried = std::min(transfer_bytes, written.size());
  std::vector<uint8_t> read(std::max(written.size(), transfer_bytes));
  const device::CommandResult result = protocol.ReadKeyMatrix(profile, read);
  return Compare(result, std::span<const uint8_t>(read).first(carried), written.first(carried),
                 profile);
}

ReadBack ReadBackMacroArea(device::CommandProtocol& protocol, std::span<const uint8_t> written) {
  std::vector<uint8_t> read(written.size());
  const device::CommandResult result = protocol.ReadMacroArea(read);
  return Compare(result, read, written, WriteMismatch::kMacroArea);
}

std::string DescribeMismatch(const WriteMismatch& mismatch) {
  const std::string area =
      mismatch.profile == WriteMismatch::kMacroArea
          ? std::string("the macro area")
          : "the key matrix of profile " + std::to_string(mismatch.profile + 1);
  return area + " differs at byte " + std::to_string(mismatch.offset);
}

}  // namespace kelvoran::model
