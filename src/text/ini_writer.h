// SPDX-License-Identifier: GPL-3.0-or-later
// Changing one value of an INI-style file while keeping everything else of it:
// every other line byte for byte, its line endings and its encoding (a file
// with the UTF-16LE byte-order mark stays UTF-16LE, anything else stays as
// raw bytes). What is written reads back through IniFile as the same value.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "text/atomic_file.h"

namespace kelvoran::text {

struct IniEdit {
  std::string bytes;  // the whole new file
  FileStatus status;  // failure for a section, key or value that cannot be stored
};

// Sets `key` in the first section named `section` (both without regard to
// letter case, as IniFile looks them up): replaces the value of the first
// matching key line, or adds a key line after the section's last line, or
// appends the section. A value with outer blanks or outer quotes is written in
// quotes so it reads back unchanged. Line breaks and NUL in any of the three,
// "]" in a section and "=" in a key are refused.
IniEdit SetIniValue(std::string_view file_bytes, std::string_view section, std::string_view key,
                    std::string_view value);

// SetIniValue on the file at `path`, written atomically. A missing file is
// created (UTF-8); a file that exists but cannot be read is left alone.
FileStatus WriteIniValue(const std::filesystem::path& path, std::string_view section,
                         std::string_view key, std::string_view value);

}  // namespace kelvoran::text
