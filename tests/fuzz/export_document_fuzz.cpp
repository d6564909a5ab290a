// SPDX-License-Identifier: GPL-3.0-or-later
// Reads arbitrary bytes as an export file: it is refused or accepted, never
// a crash, and an accepted one writes back as a document that reads back to
// the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "exchange/keyboard_document.h"
#include "text/settings_store.h"

namespace {

using kelvoran::exchange::KeyboardLimits;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

const kelvoran::text::Texts& Texts() {
  static const kelvoran::text::Texts texts(std::filesystem::path(KELVORAN_SOURCE_DIR) / "data",
                                           kelvoran::text::SettingsStore(), 0x0409);
  return texts;
}

KeyboardLimits Limits() {
  KeyboardLimits limits;
  for (size_t i = 0; i < limits.effect_slots.size(); ++i)
    limits.effect_slots[i] = static_cast<uint8_t>(i + 1);
  limits.macro_capacity = 255 * 128;
  return limits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view json(reinterpret_cast<const char*>(data), size);
  const auto read = kelvoran::exchange::ReadDocument(json, Limits(), Texts());
  if (read.error)
    return 0;
  const std::string written = kelvoran::exchange::WriteDocument(read.contents).json;
  const auto again = kelvoran::exchange::ReadDocument(written, Limits(), Texts());
  Check(!again.error);
  Check(kelvoran::exchange::WriteDocument(again.contents).json == written);
  return 0;
}
