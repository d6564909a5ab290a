// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what a transfer wrote: a keyboard that answered every write
// with success may still hold something else (a flipped bit, another
// program's write, firmware that dropped a report). Success of an Apply means
// the written areas were read back equal.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/command_protocol.h"

namespace kelvoran::model {

// Where the keyboard's copy differs from what was written.
struct WriteMismatch {
  static constexpr int kMacroArea = -1;
  int profile = kMacroArea;  // 0..2 for a key matrix, kMacroArea for the macros
  size_t offset = 0;         // the first byte that differs
};

struct ReadBack {
  device::CommandResult result = device::CommandResult::kSuccess;  // of the reads
  std::optional<WriteMismatch> mismatch;

  bool ok() const { return result == device::CommandResult::kSuccess && !mismatch; }
};

// Reads back the key matrix of `profile` (as many bytes as a matrix transfer
// carries) and compares it with `written`.
ReadBack ReadBackKeyMatrix(device::CommandProtocol& protocol, int profile,
                           std::span<const uint8_t> written);
// Reads back the first written.size() bytes of the macro area.
ReadBack ReadBackMacroArea(device::CommandProtocol& protocol, std::span<const uint8_t> written);

// How the reason of a failure for this cause begins.
inline constexpr std::string_view kNotKeptReason = "verification failed: ";

// "the key matrix of profile 2 differs at byte 30", for logs and reasons.
std::string DescribeMismatch(const WriteMismatch& mismatch);

}  // namespace kelvoran::model
