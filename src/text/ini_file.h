// SPDX-License-Identifier: GPL-3.0-or-later
// Reading of INI-style files (language file, skin layouts, settings) with the
// rules every such file of the program follows:
// - "[section]" lines and "key=value" lines; ";" starts a comment line;
// - section and key names match without regard to letter case, and the first
//   matching section and key win;
// - a value is trimmed and loses one pair of enclosing quotes ('' or "");
// - a file starting with the UTF-16LE byte-order mark is UTF-16, anything
//   else is UTF-8 (this platform's code page); values come out as UTF-8;
// - a value is cut to its first 259 characters.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::text {

inline constexpr size_t kIniValueMaxChars = 259;

class IniFile {
 public:
  struct Entry {
    std::string section;
    std::string key;
    std::string value;
    size_t section_number = 0;  // counts "[...]" lines, so duplicates differ
  };

  // Parses file contents (raw bytes, any of the two encodings).
  static IniFile Parse(std::string_view bytes);
  // nullopt when the file cannot be opened or read.
  static std::optional<IniFile> Load(const std::filesystem::path& path);

  std::optional<std::string> Find(std::string_view section, std::string_view key) const;
  std::string Get(std::string_view section, std::string_view key, std::string_view fallback) const;

  // Entries in file order (sections and keys as written).
  const std::vector<Entry>& Entries() const { return entries_; }

 private:
  std::vector<Entry> entries_;
};

// One lookup that reads the file afresh: the fallback when the file or the key
// is missing, the empty string for a key present with an empty value.
std::string ReadIniValue(const std::filesystem::path& path, std::string_view section,
                         std::string_view key, std::string_view fallback);

// ReadIniValue for files read again and again: a file is parsed once and
// kept while it stays the same on disk (device, inode, size, modification
// and change times), so a lookup costs a stat instead of a parse and an
// edited file is still read afresh. A caller that can live with an answer up
// to `trust_for` old spares even the stat: the file is looked at again only
// once that long has passed since the last look, or after Forget. Safe to use
// from several threads.
class IniFileCache {
 public:
  using Duration = std::chrono::steady_clock::duration;

  std::string Value(const std::filesystem::path& path, std::string_view section,
                    std::string_view key, std::string_view fallback, Duration trust_for = {});
  // nullopt when the file or the key is missing.
  std::optional<std::string> Find(const std::filesystem::path& path, std::string_view section,
                                  std::string_view key, Duration trust_for = {});
  // The next lookup of `path` looks at the file again (this process wrote it).
  void Forget(const std::filesystem::path& path);

 private:
  struct Stamp {
    uint64_t device = 0;
    uint64_t inode = 0;
    int64_t size = 0;
    int64_t modified_ns = 0;
    int64_t changed_ns = 0;
    friend bool operator==(const Stamp&, const Stamp&) = default;
  };
  struct Cached {
    Stamp stamp;
    std::shared_ptr<const IniFile> file;
    std::chrono::steady_clock::time_point looked_at;
  };
  static std::optional<Stamp> StampOf(const std::filesystem::path& path);
  std::shared_ptr<const IniFile> File(const std::filesystem::path& path, Duration trust_for);
  std::shared_ptr<const IniFile> Trusted(const std::filesystem::path& path, Duration trust_for);

  std::mutex mutex_;
  std::map<std::filesystem::path, Cached> files_;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace kelvoran::text
