// SPDX-License-Identifier: GPL-3.0-or-later
// Parses arbitrary bytes as an INI file, then checks that setting one value
// in them reads back as written and leaves every other value as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/ini_file.h"
#include "text/ini_writer.h"

namespace {

using kelvoran::text::IniEdit;
using kelvoran::text::IniFile;

void Check(bool condition) {
  if (!condition)
    std::abort();
}

// Each key, as the reader finds it, keeps its value through an edit of another.
void CheckOthersUnchanged(const IniFile& before, const IniFile& after, std::string_view section,
                          std::string_view key) {
  for (const IniFile::Entry& entry : before.Entries()) {
    if (kelvoran::text::EqualsIgnoreCase(entry.section, section) &&
        kelvoran::text::EqualsIgnoreCase(entry.key, key)) {
      continue;
    }
    Check(before.Find(entry.section, entry.key) == after.Find(entry.section, entry.key));
  }
}

void EditAndCheck(std::string_view bytes, const IniFile& before, std::string_view section,
                  std::string_view key) {
  constexpr std::string_view kValue = " fuzz \"value\" ";
  IniEdit edit = kelvoran::text::SetIniValue(bytes, section, key, kValue);
  if (!edit.status)
    return;  // names the writer refuses
  IniFile after = IniFile::Parse(edit.bytes);
  Check(after.Find(section, key) == std::string(kValue));
  CheckOthersUnchanged(before, after, section, key);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64 * 1024)
    return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  IniFile ini = IniFile::Parse(bytes);
  for (const IniFile::Entry& entry : ini.Entries()) {
    (void)ini.Find(entry.section, entry.key);
  }
  // Replace an existing value, add a key to an existing section, add a section.
  if (!ini.Entries().empty()) {
    const IniFile::Entry& first = ini.Entries().front();
    EditAndCheck(bytes, ini, first.section, first.key);
    EditAndCheck(bytes, ini, first.section, "FuzzNewKey");
  }
  EditAndCheck(bytes, ini, "FuzzNewSection", "Key");
  return 0;
}
