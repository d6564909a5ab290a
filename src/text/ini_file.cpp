// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ini_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <span>

#include "text/atomic_file.h"
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

// Returns a view into s, so the result lives only as long as s's storage; input made only of
// blanks gives an empty view.
std::string_view Trim(std::string_view s) {
  constexpr std::string_view kBlanks = " \t\r\n\v\f";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Removes only a matching pair, and only one pair: 'x' in single quotes gives x, a double quote
// paired with a single quote is kept, and a one-character quote is kept because size must be at
// least 2.
std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    return s.substr(1, s.size() - 2);
  }
  return s;
}

std::string DecodeToUtf8(std::string_view bytes) {
  // Only the UTF-16LE byte-order mark switches the decoding; the conversion starts after those two
  // bytes.
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    std::span<const uint8_t> raw(reinterpret_cast<const uint8_t*>(bytes.data()) + 2,
                                 bytes.size() - 2);
    return Utf16LeBytesToUtf8(raw);
  }
  // A UTF-8 BOM is not part of the first section name.
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
    bytes.remove_prefix(3);
  return std::string(bytes);
}

}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters fold ('A' is 65, +32 gives 97, 'a'), so bytes of multibyte UTF-8
    // characters must match exactly.
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i]))
      return false;
  }
  return true;
}

IniFile IniFile::Parse(std::string_view bytes) {
  IniFile file;
  // text owns the decoded bytes; rest and every line are views into it, and each Entry copies its
  // strings out before text goes away.
  std::string text = DecodeToUtf8(bytes);
  std::string_view rest(text);
  std::string section;
  size_t section_number = 0;
  bool in_section = false;
  while (!rest.empty()) {
    size_t end = rest.find('\n');
    // Lines split on '\n' only; Trim drops the '\r' left before it, so CRLF files parse the same
    // way as LF files.
    std::string_view line = Trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (line.empty() || line.front() == ';')
      continue;
    // A header without ']' takes the rest of the line as its name. "[ Main ]" gives "Main" and
    // "[]" gives an empty name. section_number grows on every header, including repeats of a name.
    if (line.front() == '[') {
      size_t close = line.find(']');
      section = std::string(Trim(
          line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
      in_section = true;
      ++section_number;
      continue;
    }
    size_t eq = line.find('=');
    // Key lines before the first header and lines without '=' are dropped; header lines never get
    // here.
    if (!in_section || eq == std::string_view::npos)
      continue;
    // Trimming comes before unquoting, so quotes protect inner blanks (a quoted " a " keeps both
    // spaces). Duplicate keys are all kept in file order, and Find takes the first.
    std::string_view value = Unquote(Trim(line.substr(eq + 1)));
    file.entries_.push_back(Entry{section, std::string(Trim(line.substr(0, eq))),
                                  TruncateCodePoints(value, kIniValueMaxChars), section_number});
  }
  return file;
}

std::optional<IniFile> IniFile::Load(const std::filesystem::path& path) {
  // Bounded read: a huge or unreadable file is treated as missing.
  FileBytes file = ReadFileBytes(path);
  // A missing file and a failed read both give nullopt.
  if (!file.status)
    return std::nullopt;
  return Parse(file.bytes);
}

std::optional<std::string> IniFile::Find(std::string_view section, std::string_view key) const {
  // The first section of that name is the only one consulted, as a later
  // duplicate section is never reached by the first-match rule.
  size_t first_section = 0;
  // first_section holds the number of the first matching section that has an entry; 0 can serve as
  // "not yet" because entries only exist after a header, whose number is at least 1. Example:
  // "[A]" then "[a] y=2": the first [A] has no entries, so section 2 is consulted and y is found.
  for (const Entry& entry : entries_) {
    if (!EqualsIgnoreCase(entry.section, section))
      continue;
    if (first_section == 0)
      first_section = entry.section_number;
    if (entry.section_number != first_section)
      continue;
    if (EqualsIgnoreCase(entry.key, key))
      return entry.value;
  }
  return std::nullopt;
}

std::string IniFile::Get(std::string_view section, std::string_view key,
                         std::string_view fallback) const {
  std::optional<std::string> value = Find(section, key);
  // A key present with an empty value gives the empty string, not the fallback.
  return value ? *value : std::string(fallback);
}

std::string ReadIniValue(const std::filesystem::path& path, std::string_view section,
                         std::string_view key, std::string_view fallback) {
  std::optional<IniFile> file = IniFile::Load(path);
  if (!file)
    return std::string(fallback);
  return file->Get(section, key, fallback);
}

// Times are taken to nanoseconds, so two writes within one second differ where the file system
// keeps that precision. Device and inode change when another file is renamed over the path.
std::optional<IniFileCache::Stamp> IniFileCache::StampOf(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0)
    return std::nullopt;
  auto ns = [](const timespec& t) {
    return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
  };
  return Stamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
               static_cast<int64_t>(info.st_size), ns(info.st_mtim), ns(info.st_ctim)};
}

std::shared_ptr<const IniFile> IniFileCache::Trusted(const std::filesystem::path& path,
                                                     Duration trust_for) {
  // A zero or negative trust_for (the default) turns trust off, so every lookup at least stats the
  // file.
  if (trust_for <= Duration::zero())
    return nullptr;
  std::lock_guard lock(mutex_);
  const auto found = files_.find(path);
  if (found == files_.end() ||
      std::chrono::steady_clock::now() - found->second.looked_at >= trust_for) {
    return nullptr;
  }
  return found->second.file;
}

std::shared_ptr<const IniFile> IniFileCache::File(const std::filesystem::path& path,
                                                  Duration trust_for) {
  if (std::shared_ptr<const IniFile> trusted = Trusted(path, trust_for))
    return trusted;
  // Taken before the stat, so the trust window starts no later than the check it rests on.
  const auto looked_at = std::chrono::steady_clock::now();
  const std::optional<Stamp> stamp = StampOf(path);
  if (!stamp)
    return nullptr;
  // The lock is held through the load and parse below. A second thread that misses on the same
  // path waits, then finds the new stamp and reuses the parse.
  std::lock_guard lock(mutex_);
  const auto found = files_.find(path);
  if (found != files_.end() && found->second.stamp == *stamp) {
    found->second.looked_at = looked_at;
    return found->second.file;
  }
  std::optional<IniFile> file = IniFile::Load(path);
  if (!file) {
    // An unreadable file drops any older entry, so a stale parse is not served later.
    files_.erase(path);
    return nullptr;
  }
  // Shared ownership lets callers keep a parsed file after the cache replaces or forgets it.
  auto parsed = std::make_shared<const IniFile>(std::move(*file));
  // A file written during the read may carry the old stamp: keep it only
  // when the stamp still holds after the read.
  if (StampOf(path) == stamp)
    files_[path] = Cached{*stamp, parsed, looked_at};
  else
    files_.erase(path);
  // The parse is returned even when it was not kept in the cache.
  return parsed;
}

std::string IniFileCache::Value(const std::filesystem::path& path, std::string_view section,
                                std::string_view key, std::string_view fallback,
                                Duration trust_for) {
  const std::shared_ptr<const IniFile> file = File(path, trust_for);
  // With no file, the fallback is returned, as in ReadIniValue.
  return file ? file->Get(section, key, fallback) : std::string(fallback);
}

std::optional<std::string> IniFileCache::Find(const std::filesystem::path& path,
                                              std::string_view section, std::string_view key,
                                              Duration trust_for) {
  const std::shared_ptr<const IniFile> file = File(path, trust_for);
  return file ? file->Find(section, key) : std::nullopt;
}

void IniFileCache::Forget(const std::filesystem::path& path) {
  std::lock_guard lock(mutex_);
  // With the entry gone, Trusted finds nothing and File finds no matching stamp, so the next
  // lookup reads the file again whatever trust_for is.
  files_.erase(path);
}

}  // namespace kelvoran::text
