// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-text decimal numbers, as the settings and lighting files store them.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kelvoran::text {

// The number when `text` is an optional "-" and decimal digits, with nothing
// else around them and within the range of int64_t.
inline std::optional<int64_t> ParseDecimal(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end)
    return std::nullopt;
  return value;
}

}  // namespace kelvoran::text
