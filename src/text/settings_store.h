// SPDX-License-Identifier: GPL-3.0-or-later
// Per-user settings with types, kept in INI files under the user's
// configuration folder: the program's stand-in for per-user registry values.
//
// A number keeps its type in the file ("dwLanguageId=dword:00000409"); any
// other value is a string ("Flip=0"). Every write changes one value and
// replaces the file atomically.
//
// Files ($XDG_CONFIG_HOME, default ~/.config):
//   kelvoran/user.ini         the user key: section "User", value "dwLanguageId"
//   kelvoran/application.ini  the application's settings: section "PROFILES"
//                             with "Flip", "PROFILE00" (count), "PROFILE01"...
//                             and the macro recording-delay option
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "text/atomic_file.h"
#include "text/environment.h"
#include "text/ini_file.h"

namespace kelvoran::text {

using SettingValue = std::variant<uint32_t, std::string>;

// A handle on one settings file. Every read looks at the file afresh (it is
// parsed again only when it changed), so copies of the store and other
// processes see each other's writes. Safe to use from several threads;
// concurrent writes of different values may lose one of them (last writer
// wins), never corrupt the file.
class SettingsStore {
 public:
  SettingsStore() = default;  // no file: nothing is found, writes fail
  explicit SettingsStore(std::filesystem::path file)
      : file_(std::move(file)), reads_(std::make_shared<IniFileCache>()) {}

  const std::filesystem::path& File() const { return file_; }

  // A copy for reads made again and again: it answers from what this store or
  // a copy of it read up to `trust_for` ago, without looking at the file. A
  // write through any copy of this store is still seen at once; another
  // program's once `trust_for` has passed.
  SettingsStore TrustingReadsFor(IniFileCache::Duration trust_for) const;

  // nullopt when the file, the section or the value is missing.
  std::optional<SettingValue> Read(std::string_view section, std::string_view name) const;
  // nullopt also when the value is there but of the other type.
  std::optional<uint32_t> ReadDword(std::string_view section, std::string_view name) const;
  std::optional<std::string> ReadString(std::string_view section, std::string_view name) const;

  // Create the file's folder (mode 0700) when needed.
  FileStatus WriteDword(std::string_view section, std::string_view name, uint32_t value) const;
  FileStatus WriteString(std::string_view section, std::string_view name,
                         std::string_view value) const;

 private:
  FileStatus Write(std::string_view section, std::string_view name, std::string_view encoded) const;

  std::filesystem::path file_;
  // Shared by the copies, so that a write through one is seen by all.
  std::shared_ptr<IniFileCache> reads_;
  IniFileCache::Duration trust_for_{};
};

// How one value is stored in the file, and back.
std::string EncodeSettingValue(const SettingValue& value);
SettingValue DecodeSettingValue(std::string_view text);

struct SettingsFiles {
  std::filesystem::path user_key;     // empty when no configuration folder is known
  std::filesystem::path application;  // likewise
};

SettingsFiles ResolveSettingsFiles(const Environment& env);

inline constexpr std::string_view kUserKeySection = "User";
inline constexpr std::string_view kLanguageIdValue = "dwLanguageId";
inline constexpr std::string_view kProfilesSection = "PROFILES";
inline constexpr std::string_view kFlipValue = "Flip";
inline constexpr int kMaxProfileListEntries = 999;

// "PROFILE" and the number in at least two digits: "PROFILE00", "PROFILE07".
std::string ProfileListValueName(int number);

// A 0/1 option stored as text. Missing reads as 0; any other stored value
// reads as 0 and is written back as "0".
int ReadSwitchSetting(const SettingsStore& store, std::string_view section, std::string_view name);
FileStatus WriteSwitchSetting(const SettingsStore& store, std::string_view section,
                              std::string_view name, bool on);

// "Flip" of section "PROFILES".
int ReadFlip(const SettingsStore& application);
FileStatus WriteFlip(const SettingsStore& application, bool flipped);

// The macro recording-delay option; its value name is the current language
// text of "MACRO_ACTION_RECORD_DELAY".
int ReadRecordDelay(const SettingsStore& application, std::string_view value_name);
FileStatus WriteRecordDelay(const SettingsStore& application, std::string_view value_name, bool on);

// The profile list: "PROFILE01".. one path each, then the count in "PROFILE00".
FileStatus WriteProfileList(const SettingsStore& application,
                            const std::vector<std::string>& paths);
// At most kMaxProfileListEntries; missing entries are skipped.
std::vector<std::string> ReadProfileList(const SettingsStore& application);

}  // namespace kelvoran::text
