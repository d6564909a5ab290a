// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/settings_store.h"

#include <array>
#include <cstdio>

#include "text/ini_file.h"
#include "text/ini_writer.h"
#include "text/number_text.h"

namespace kelvoran::text {
namespace {

// Marks a typed number: the prefix, in any case, and then exactly kDwordDigits hexadecimal digits.
constexpr std::string_view kDwordPrefix = "dword:";
// Marks a string that would otherwise look like a typed value.
constexpr std::string_view kStringPrefix = "string:";
constexpr size_t kDwordDigits = 8;

// Compares without regard to case, so "DWORD:" and "String:" count as the prefixes too.
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Takes exactly eight hex digits in either case, shifting each in by four bits: "00000409" gives
// 0x409. Eight digits fill 32 bits exactly, so nothing overflows. A shorter, longer or empty text,
// or any other character, gives nullopt.
std::optional<uint32_t> ParseDwordDigits(std::string_view digits) {
  if (digits.size() != kDwordDigits)
    return std::nullopt;
  uint32_t value = 0;
  for (char c : digits) {
    uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = (value << 4) | digit;
  }
  return value;
}

// The number a switch holds, whichever type it was stored with.
std::optional<int64_t> SettingNumber(const SettingValue& value) {
  // A dword is taken as it is. A string must be a whole decimal number, so "1" gives 1, while " 1"
  // or "1x" gives nullopt.
  if (const uint32_t* number = std::get_if<uint32_t>(&value))
    return *number;
  return ParseDecimal(std::get<std::string>(value));
}

}  // namespace

// Numbers are written in lowercase hex, always eight digits: 0x409 gives "dword:00000409". A
// string that already begins with either prefix, in any case, gets "string:" put in front, so that
// decoding gives it back unchanged: "dword:1" is stored as "string:dword:1". Any other string is
// stored as it is.
std::string EncodeSettingValue(const SettingValue& value) {
  if (const uint32_t* number = std::get_if<uint32_t>(&value)) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "dword:%08x", static_cast<unsigned>(*number));
    return text.data();
  }
  const std::string& text = std::get<std::string>(value);
  if (StartsWithIgnoreCase(text, kDwordPrefix) || StartsWithIgnoreCase(text, kStringPrefix)) {
    return std::string(kStringPrefix) + text;
  }
  return text;
}

// Reverses EncodeSettingValue. Only one "string:" is stripped, so "string:string:x" gives
// "string:x". A "dword:" text whose digits are bad stays a string with the prefix kept.
SettingValue DecodeSettingValue(std::string_view text) {
  if (StartsWithIgnoreCase(text, kDwordPrefix)) {
    if (std::optional<uint32_t> number = ParseDwordDigits(text.substr(kDwordPrefix.size()))) {
      return *number;
    }
    return std::string(text);  // a damaged number is no number
  }
  if (StartsWithIgnoreCase(text, kStringPrefix)) {
    return std::string(text.substr(kStringPrefix.size()));
  }
  return std::string(text);
}

// The copy shares reads_ with this store and differs only in trust_for_.
SettingsStore SettingsStore::TrustingReadsFor(IniFileCache::Duration trust_for) const {
  SettingsStore trusting = *this;
  trusting.trust_for_ = trust_for;
  return trusting;
}

std::optional<SettingValue> SettingsStore::Read(std::string_view section,
                                                std::string_view name) const {
  // A default-constructed store has an empty file_ and no cache, so this test must come before
  // reads_ is used.
  if (file_.empty())
    return std::nullopt;
  std::optional<std::string> text = reads_->Find(file_, section, name, trust_for_);
  if (!text)
    return std::nullopt;
  return DecodeSettingValue(*text);
}

std::optional<uint32_t> SettingsStore::ReadDword(std::string_view section,
                                                 std::string_view name) const {
  std::optional<SettingValue> value = Read(section, name);
  // A value stored as text, such as "Flip=0", gives nullopt here even when it looks like a number.
  if (!value || !std::holds_alternative<uint32_t>(*value))
    return std::nullopt;
  return std::get<uint32_t>(*value);
}

std::optional<std::string> SettingsStore::ReadString(std::string_view section,
                                                     std::string_view name) const {
  std::optional<SettingValue> value = Read(section, name);
  if (!value || !std::holds_alternative<std::string>(*value))
    return std::nullopt;
  return std::get<std::string>(std::move(*value));
}

FileStatus SettingsStore::WriteDword(std::string_view section, std::string_view name,
                                     uint32_t value) const {
  return Write(section, name, EncodeSettingValue(value));
}

FileStatus SettingsStore::WriteString(std::string_view section, std::string_view name,
                                      std::string_view value) const {
  // The copy into std::string is needed to build the variant. Encoding adds "string:" when the
  // text begins with a prefix.
  return Write(section, name, EncodeSettingValue(std::string(value)));
}

FileStatus SettingsStore::Write(std::string_view section, std::string_view name,
                                std::string_view encoded) const {
  // As in Read, this guards the null reads_ of a store with no file.
  if (file_.empty())
    return FileStatus::Failure("no settings file (no home folder known)");
  // If the folder cannot be made, its status is returned and the file is not touched.
  if (FileStatus status = CreatePrivateFolder(file_.parent_path()); !status)
    return status;
  FileStatus written = WriteIniValue(file_, section, name, encoded);
  // Whatever the outcome, the next read looks at the file again.
  reads_->Forget(file_);
  return written;
}

SettingsFiles ResolveSettingsFiles(const Environment& env) {
  std::filesystem::path config = ConfigHome(env);
  // With no configuration folder, both paths stay empty. Stores made from them find nothing and
  // refuse writes.
  if (config.empty())
    return {};
  std::filesystem::path folder = config / "kelvoran";
  return SettingsFiles{folder / "user.ini", folder / "application.ini"};
}

std::string ProfileListValueName(int number) {
  std::array<char, 32> name{};
  // The number has at least two digits: 7 gives "PROFILE07", 123 gives "PROFILE123".
  std::snprintf(name.data(), name.size(), "PROFILE%02d", number);
  return name.data();
}

// A dword or a decimal string of 0 or 1 is accepted, so "dword:00000001" reads as 1. A missing
// value gives 0 and writes nothing. A value such as "2", "yes" or dword 5 gives 0 and is replaced
// by the string "0".
int ReadSwitchSetting(const SettingsStore& store, std::string_view section, std::string_view name) {
  std::optional<SettingValue> value = store.Read(section, name);
  if (!value)
    return 0;
  std::optional<int64_t> number = SettingNumber(*value);
  if (number && (*number == 0 || *number == 1))
    return static_cast<int>(*number);
  // Nothing to do if the repair fails: the option reads as off either way.
  (void)store.WriteString(section, name, "0");
  return 0;
}

FileStatus WriteSwitchSetting(const SettingsStore& store, std::string_view section,
                              std::string_view name, bool on) {
  // The switch is always stored as the text "1" or "0", never as a dword.
  return store.WriteString(section, name, on ? "1" : "0");
}

int ReadFlip(const SettingsStore& application) {
  return ReadSwitchSetting(application, kProfilesSection, kFlipValue);
}

FileStatus WriteFlip(const SettingsStore& application, bool flipped) {
  return WriteSwitchSetting(application, kProfilesSection, kFlipValue, flipped);
}

// The caller passes the value name, since it is a language text.
int ReadRecordDelay(const SettingsStore& application, std::string_view value_name) {
  return ReadSwitchSetting(application, kProfilesSection, value_name);
}

FileStatus WriteRecordDelay(const SettingsStore& application, std::string_view value_name,
                            bool on) {
  return WriteSwitchSetting(application, kProfilesSection, value_name, on);
}

FileStatus WriteProfileList(const SettingsStore& application,
                            const std::vector<std::string>& paths) {
  // The limit is checked before anything is written, so a list that is too long leaves the file as
  // it was.
  if (paths.size() > static_cast<size_t>(kMaxProfileListEntries)) {
    return FileStatus::Failure("too many profile files to list");
  }
  // Each entry is its own write, a whole file replacement. If one fails, the loop stops and the
  // old count stays in "PROFILE00". Entries past the new count, left from a longer list, remain
  // but are not read.
  for (size_t i = 0; i < paths.size(); ++i) {
    FileStatus status = application.WriteString(
        kProfilesSection, ProfileListValueName(static_cast<int>(i) + 1), paths[i]);
    if (!status)
      return status;
  }
  // The count goes last and is stored as decimal text.
  return application.WriteString(kProfilesSection, ProfileListValueName(0),
                                 std::to_string(paths.size()));
}

std::vector<std::string> ReadProfileList(const SettingsStore& application) {
  std::vector<std::string> paths;
  std::optional<SettingValue> count_value =
      application.Read(kProfilesSection, ProfileListValueName(0));
  // The count may be a dword or a decimal string. A missing, unreadable or non-positive count
  // gives an empty list.
  std::optional<int64_t> count = count_value ? SettingNumber(*count_value) : std::nullopt;
  if (!count || *count <= 0)
    return paths;
  if (*count > kMaxProfileListEntries)
    count = kMaxProfileListEntries;
  // The entries are read from one load of the file, not through the store's cache. A store with no
  // file never gets here, because Read found no count.
  std::optional<IniFile> ini = IniFile::Load(application.File());
  if (!ini)
    return paths;
  // A missing entry is skipped, and so is one stored as a dword. With a count of 3 and no
  // "PROFILE02", two paths are returned.
  for (int i = 1; i <= *count; ++i) {
    std::optional<std::string> text = ini->Find(kProfilesSection, ProfileListValueName(i));
    if (!text)
      continue;
    SettingValue value = DecodeSettingValue(*text);
    if (std::string* path = std::get_if<std::string>(&value))
      paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace kelvoran::text
