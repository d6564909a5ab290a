// SPDX-License-Identifier: GPL-3.0-or-later
// Decodes arbitrary bytes as a macro area. Whatever decodes must re-encode,
// with and without names, to an area that decodes to the same macros.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "model/macros.h"

namespace {

using kelvoran::model::DecodedMacroArea;
using kelvoran::model::DecodeMacroArea;
using kelvoran::model::EncodeMacroArea;
using kelvoran::model::kMaxMacros;
using kelvoran::model::MacroArea;
using kelvoran::model::MacroAreaSizes;

constexpr std::string_view kPrefix = "M";

void Check(bool condition) {
  if (!condition)
    std::abort();
}

std::u16string DefaultName(size_t position) {
  std::string digits = std::string(kPrefix) + std::to_string(position + 1);
  return std::u16string(digits.begin(), digits.end());
}

void CheckReencoding(const DecodedMacroArea& decoded, bool with_names) {
  std::optional<MacroArea> area = EncodeMacroArea(decoded.macros, with_names);
  auto sizes = MacroAreaSizes(decoded.macros);
  size_t expected_size = with_names ? sizes.with_names : sizes.without_names;
  // Default names can make a list a little larger than the area it came from.
  if (expected_size > kelvoran::model::kMaxMacroAreaSize) {
    Check(!area.has_value());
    return;
  }
  Check(area.has_value() && area->size() == expected_size);

  DecodedMacroArea again = DecodeMacroArea(*area, kPrefix);
  Check(again.ok());
  Check(again.macros.size() == decoded.macros.size());
  for (size_t i = 0; i < decoded.macros.size(); ++i) {
    const auto& before = decoded.macros[i];
    const auto& after = again.macros[i];
    Check(after.Id() == i + 1);
    Check(after.CycleCount() == before.CycleCount());
    Check(after.Actions() == before.Actions());
    Check(after.Name() == (with_names ? before.Name() : DefaultName(i)));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DecodedMacroArea decoded = DecodeMacroArea(std::span<const uint8_t>(data, size), kPrefix);
  if (!decoded.ok()) {
    Check(decoded.macros.empty());
    return 0;
  }
  Check(decoded.macros.size() <= kMaxMacros);
  CheckReencoding(decoded, true);
  CheckReencoding(decoded, false);
  return 0;
}
