// SPDX-License-Identifier: GPL-3.0-or-later
// Checks and decodes arbitrary bytes as a profile file. Whatever decodes must
// encode again to a file that decodes to the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "model/profile_file.h"

namespace {

using kelvoran::model::CheckProfileFile;
using kelvoran::model::DecodeProfileFile;
using kelvoran::model::EncodeProfileFile;
using kelvoran::model::kMainBlockSize;
using kelvoran::model::kMaxMacros;
using kelvoran::model::ProfileFormat;
using kelvoran::model::SetFileLayout;
using kelvoran::model::StoreData;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
  const ProfileFormat format = CheckProfileFile(bytes);
  std::optional<StoreData> store = DecodeProfileFile(bytes);
  Check(store.has_value() == (format == ProfileFormat::kValid));
  if (!store)
    return 0;
  Check(store->macros.size() <= kMaxMacros);

  // Encoding leaves the store alone; what comes back is the store with the
  // file's text offsets and header (SetFileLayout).
  std::string file = EncodeProfileFile(*store);
  StoreData& copy = *store;
  SetFileLayout(copy);
  Check(file.size() >= kMainBlockSize);
  std::optional<StoreData> again = DecodeProfileFile(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
  Check(again.has_value());
  Check(again->profiles == copy.profiles);
  Check(again->macros == copy.macros);
  Check(again->key_header == copy.key_header);
  // Texts of text records come back; texts of other records are not saved.
  for (size_t i = 0; i < copy.strings.size(); ++i) {
    if (kelvoran::model::HoldsText(copy.Record(i).type))
      Check(again->strings[i] == copy.strings[i]);
  }
  return 0;
}
