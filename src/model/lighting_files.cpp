// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/lighting_files.h"

#include <algorithm>
#include <array>
#include <optional>

#include "text/file_lock.h"
#include "text/ini_file.h"
#include "text/ini_writer.h"
#include "text/number_text.h"

namespace kelvoran::model {
namespace {

namespace fs = std::filesystem;
using text::FileStatus;

// Reads and writes the per-user lighting files: a settings file holding the flag that ReadPanelOn
// and SavePanelOn keep, and one colour-set INI file per profile holding the present set, set
// names, each set's tool and two colours, and one colour entry per key. Profile, set and key
// numbers are range-checked first: reads of out-of-range numbers, missing files or unreadable
// values give defaults, while saves refuse bad numbers with a "no such" failure. Each save and the
// file reset take a lock on the target file and write only once that lock succeeded. Colours are
// stored as decimal "r,g,b" text and key entries as "r,g,b,flag". EnsureUserFolder creates the
// per-user folder and seeds each profile's colour-set file from the template.
constexpr std::string_view kKeyColourSection = "KEYCOLOR";
constexpr std::string_view kPanelOnKey = "DengCheck";
constexpr std::string_view kPresentSection = "PRESENTMODE";
constexpr std::string_view kPresentKey = "mode";
constexpr std::string_view kNamesSection = "MODENAME";
constexpr std::string_view kToolKey = "tool";
constexpr std::string_view kBaseColourKey = "jcolor";
constexpr std::string_view kPaintColourKey = "color";
// The name given for a set that has no entry in the names section, and for out-of-range numbers.
constexpr std::string_view kDefaultName = "0";

bool ValidProfile(int profile) {
  return profile >= 0 && profile < device::kProfileCount;
}
bool ValidSet(int set) {
  return set >= 0 && set < kColourSetCount;
}
bool ValidKey(int key_number) {
  return key_number >= 0 && key_number < kColourSetFileKeyCount;
}

std::string SetSection(int set) {
  // Sections are "Mode" followed by the set number: set 2 is "Mode2".
  return "Mode" + std::to_string(set);
}

std::string_view Trim(std::string_view s) {
  // Only spaces and tabs are stripped; " 12\t" gives "12", and an all-blank field gives an empty
  // view.
  constexpr std::string_view kBlanks = " \t";
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// Exactly N comma-separated decimal numbers, each reduced to its low byte.
template <size_t N>
std::optional<std::array<uint8_t, N>> ParseBytes(std::string_view text) {
  std::array<uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) {
    size_t comma = text.find(',');
    // Every field but the last must end at a comma, and the last must have none: with N = 3,
    // "1,2,3" parses, "1,2" fails at the second field and "1,2,3,4" fails at the third.
    if ((comma == std::string_view::npos) != (i + 1 == N))
      return std::nullopt;
    std::optional<int64_t> number = text::ParseDecimal(Trim(text.substr(0, comma)));
    if (!number)
      return std::nullopt;
    // Only the low byte survives: 300 becomes 44, and -1 becomes 255.
    bytes[i] = static_cast<uint8_t>(static_cast<uint64_t>(*number) & 0xFF);
    if (comma != std::string_view::npos)
      text.remove_prefix(comma + 1);
  }
  return bytes;
}

Rgb RgbOrDefault(const text::IniFile& ini, std::string_view section, std::string_view key) {
  std::optional<std::string> value = ini.Find(section, key);
  // A missing key and text that does not parse both give a default Rgb.
  return value ? ParseRgb(*value).value_or(Rgb{}) : Rgb{};
}

int PresentSetIn(const text::IniFile& ini) {
  std::optional<std::string> value = ini.Find(kPresentSection, kPresentKey);
  std::optional<int64_t> set = value ? text::ParseDecimal(*value) : std::nullopt;
  // Missing, non-numeric or out-of-range text reads as set 0; for example mode=-1 gives 0.
  return set && *set >= 0 && *set < kColourSetCount ? static_cast<int>(*set) : 0;
}

ColourSetTools ToolsIn(const text::IniFile& ini, int set) {
  const std::string section = SetSection(set);
  ColourSetTools tools;
  std::optional<std::string> tool = ini.Find(section, kToolKey);
  // The tool is 1 only when the text parses to exactly 1; 2, a missing key or bad text all give 0.
  tools.tool = tool && text::ParseDecimal(*tool) == 1 ? 1 : 0;
  tools.base_colour = RgbOrDefault(ini, section, kBaseColourKey);
  tools.paint_colour = RgbOrDefault(ini, section, kPaintColourKey);
  return tools;
}

KeyColourEntry KeyEntryIn(const text::IniFile& ini, int set, int key_number) {
  std::optional<std::string> value = ini.Find(SetSection(set), std::to_string(key_number));
  // A missing or malformed entry gives a default KeyColourEntry.
  return value ? ParseKeyEntry(*value).value_or(KeyColourEntry{}) : KeyColourEntry{};
}

// A missing or unreadable file reads as an empty one: all defaults.
text::IniFile LoadOrEmpty(const fs::path& file) {
  return text::IniFile::Load(file).value_or(text::IniFile{});
}

FileStatus OutOfRange(std::string_view what, int value) {
  return FileStatus::Failure("no such " + std::string(what) + ": " + std::to_string(value));
}

}  // namespace

std::string FormatRgb(Rgb colour) {
  // For example red 255, green 0, blue 16 gives "255,0,16".
  return std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
         std::to_string(colour.blue);
}

std::string FormatKeyEntry(const KeyColourEntry& entry) {
  // The base flag is always written as 1 or 0, although reading accepts any non-zero number.
  return FormatRgb(entry.colour) + (entry.base ? ",1" : ",0");
}

std::optional<Rgb> ParseRgb(std::string_view text) {
  std::optional<std::array<uint8_t, 3>> bytes = ParseBytes<3>(text);
  if (!bytes)
    return std::nullopt;
  return Rgb{(*bytes)[0], (*bytes)[1], (*bytes)[2]};
}

std::optional<KeyColourEntry> ParseKeyEntry(std::string_view text) {
  std::optional<std::array<uint8_t, 4>> bytes = ParseBytes<4>(text);
  if (!bytes)
    return std::nullopt;
  // Any non-zero flag counts; the low-byte rule applies to the flag as well.
  return KeyColourEntry{Rgb{(*bytes)[0], (*bytes)[1], (*bytes)[2]}, (*bytes)[3] != 0};
}

LightingFiles::LightingFiles(fs::path settings_file, fs::path colour_set_prefix,
                             fs::path template_file)
    : settings_file_(std::move(settings_file)),
      colour_set_prefix_(std::move(colour_set_prefix)),
      template_file_(std::move(template_file)) {}

LightingFiles::LightingFiles(const text::AppPaths& paths)
    : LightingFiles(paths.user_settings_file, paths.user_colour_set_prefix,
                    paths.ColourSetTemplate()) {}

fs::path LightingFiles::ColourSetFile(int profile) const {
  // The profile number is appended from 0, followed by the colour-set extension; this function
  // checks no range.
  fs::path file = colour_set_prefix_;
  file += std::to_string(profile) + std::string(text::kColourSetExtension);
  return file;
}

bool LightingFiles::ReadPanelOn() const {
  // Only the exact text "1" counts as on; a missing key reads as "0".
  return text::ReadIniValue(settings_file_, kKeyColourSection, kPanelOnKey, "0") == "1";
}

FileStatus LightingFiles::SavePanelOn(bool on) const {
  const text::FileLock lock = text::FileLock::Acquire(settings_file_);
  // A failed lock returns its status unchanged, and nothing is written.
  if (!lock.Status())
    return lock.Status();
  return text::WriteIniValue(settings_file_, kKeyColourSection, kPanelOnKey, on ? "1" : "0");
}

int LightingFiles::ReadPresentSet(int profile) const {
  // An invalid profile reads as set 0, the same as a missing file.
  if (!ValidProfile(profile))
    return 0;
  return PresentSetIn(LoadOrEmpty(ColourSetFile(profile)));
}

FileStatus LightingFiles::SavePresentSet(int profile, int set) const {
  if (!ValidProfile(profile))
    return OutOfRange("profile", profile);
  if (!ValidSet(set))
    return OutOfRange("colour set", set);
  const text::FileLock lock = text::FileLock::Acquire(ColourSetFile(profile));
  if (!lock.Status())
    return lock.Status();
  return text::WriteIniValue(ColourSetFile(profile), kPresentSection, kPresentKey,
                             std::to_string(set));
}

std::string LightingFiles::ReadSetName(int profile, int set) const {
  // Out-of-range numbers get the default name without opening the file.
  if (!ValidProfile(profile) || !ValidSet(set))
    return std::string(kDefaultName);
  return text::ReadIniValue(ColourSetFile(profile), kNamesSection, std::to_string(set),
                            kDefaultName);
}

FileStatus LightingFiles::SaveSetName(int profile, int set, std::string_view name) const {
  if (!ValidProfile(profile))
    return OutOfRange("profile", profile);
  if (!ValidSet(set))
    return OutOfRange("colour set", set);
  const text::FileLock lock = text::FileLock::Acquire(ColourSetFile(profile));
  if (!lock.Status())
    return lock.Status();
  return text::WriteIniValue(ColourSetFile(profile), kNamesSection, std::to_string(set), name);
}

std::vector<std::string> LightingFiles::ReadSetNames(int profile, int count) const {
  std::vector<std::string> names;
  // An invalid profile reads as an empty file, so every name is the default.
  text::IniFile ini = ValidProfile(profile) ? LoadOrEmpty(ColourSetFile(profile)) : text::IniFile{};
  // At most the smaller of count and kColourSetCount names are returned; a count of zero or less
  // gives an empty list.
  for (int set = 0; set < count && set < kColourSetCount; ++set) {
    names.push_back(ini.Get(kNamesSection, std::to_string(set), kDefaultName));
  }
  return names;
}

// Unlike ReadSetNames, sets with no stored name get an empty string rather than the default name.
std::vector<std::string> LightingFiles::ListedSetNames(int profile, int at_least) const {
  if (!ValidProfile(profile))
    return {};
  const text::IniFile ini = LoadOrEmpty(ColourSetFile(profile));
  std::vector<std::string> names(static_cast<size_t>(kColourSetCount));
  // The clamp makes the list hold at least one entry even for an empty file, and never more than
  // kColourSetCount.
  int count = std::clamp(at_least, 1, kColourSetCount);
  for (int set = 0; set < kColourSetCount; ++set) {
    if (std::optional<std::string> name = ini.Find(kNamesSection, std::to_string(set))) {
      names[static_cast<size_t>(set)] = std::move(*name);
      count = std::max(count, set + 1);
    }
  }
  // The list always reaches the present set, so the selected set has an entry even when it has no
  // stored name.
  count = std::max(count, PresentSetIn(ini) + 1);
  names.resize(static_cast<size_t>(count));
  return names;
}

ColourSetTools LightingFiles::ReadSetTools(int profile, int set) const {
  if (!ValidProfile(profile) || !ValidSet(set))
    return ColourSetTools{};
  return ToolsIn(LoadOrEmpty(ColourSetFile(profile)), set);
}

FileStatus LightingFiles::SaveSetTools(int profile, int set, const ColourSetTools& tools) const {
  if (!ValidProfile(profile))
    return OutOfRange("profile", profile);
  if (!ValidSet(set))
    return OutOfRange("colour set", set);
  const fs::path file = ColourSetFile(profile);
  const std::string section = SetSection(set);
  const text::FileLock lock = text::FileLock::Acquire(file);
  if (!lock.Status())
    return lock.Status();
  // The three values are separate writes: a failure stops the rest, and the values already written
  // stay in the file.
  if (FileStatus status = text::WriteIniValue(file, section, kToolKey, tools.tool == 1 ? "1" : "0");
      !status) {
    return status;
  }
  if (FileStatus status =
          text::WriteIniValue(file, section, kBaseColourKey, FormatRgb(tools.base_colour));
      !status) {
    return status;
  }
  return text::WriteIniValue(file, section, kPaintColourKey, FormatRgb(tools.paint_colour));
}

KeyColourEntry LightingFiles::ReadKeyEntry(int profile, int set, int key_number) const {
  // Any out-of-range number gives a default entry without opening the file.
  if (!ValidProfile(profile) || !ValidSet(set) || !ValidKey(key_number))
    return {};
  return KeyEntryIn(LoadOrEmpty(ColourSetFile(profile)), set, key_number);
}

FileStatus LightingFiles::SaveKeyEntry(int profile, int set, int key_number, Rgb colour,
                                       bool base) const {
  if (!ValidProfile(profile))
    return OutOfRange("profile", profile);
  if (!ValidSet(set))
    return OutOfRange("colour set", set);
  if (!ValidKey(key_number))
    return OutOfRange("key number", key_number);
  const text::FileLock lock = text::FileLock::Acquire(ColourSetFile(profile));
  if (!lock.Status())
    return lock.Status();
  return text::WriteIniValue(ColourSetFile(profile), SetSection(set), std::to_string(key_number),
                             FormatKeyEntry(KeyColourEntry{colour, base}));
}

SelectedColourSet LightingFiles::ReadSelectedColourSet(int profile,
                                                       std::span<const int> key_numbers) const {
  SelectedColourSet selected;
  // An invalid profile reads as an empty file: set 0, default tools and default key entries.
  text::IniFile ini = ValidProfile(profile) ? LoadOrEmpty(ColourSetFile(profile)) : text::IniFile{};
  selected.set = PresentSetIn(ini);
  selected.tools = ToolsIn(ini, selected.set);
  selected.keys.reserve(key_numbers.size());
  for (int key_number : key_numbers) {
    KeyColourEntry entry =
        ValidKey(key_number) ? KeyEntryIn(ini, selected.set, key_number) : KeyColourEntry{};
    selected.keys.emplace_back(key_number, entry);
  }
  return selected;
}

ColourSetFileContents LightingFiles::ReadColourSets(int profile) const {
  ColourSetFileContents contents;
  if (!ValidProfile(profile))
    return contents;
  const text::IniFile ini = LoadOrEmpty(ColourSetFile(profile));
  contents.selected = PresentSetIn(ini);
  // Every set and every key is read, so a missing file gives default names, tools and entries
  // throughout.
  for (int set = 0; set < kColourSetCount; ++set) {
    ColourSetContents& one = contents.sets[static_cast<size_t>(set)];
    one.name = ini.Get(kNamesSection, std::to_string(set), kDefaultName);
    one.tools = ToolsIn(ini, set);
    for (int key = 0; key < kColourSetFileKeyCount; ++key)
      one.keys[static_cast<size_t>(key)] = KeyEntryIn(ini, set, key);
  }
  return contents;
}

FileStatus LightingFiles::SaveColourSets(int profile, const ColourSetFileContents& contents) const {
  if (!ValidProfile(profile))
    return OutOfRange("profile", profile);
  if (!ValidSet(contents.selected))
    return OutOfRange("colour set", contents.selected);
  const fs::path file = ColourSetFile(profile);
  const text::FileLock lock = text::FileLock::Acquire(file);
  if (!lock.Status())
    return lock.Status();
  text::FileBytes read = text::ReadFileBytes(file);
  // A missing file is not an error: the bytes start empty and the edits build the file from
  // nothing.
  if (!read.status && !read.missing)
    return read.status;
  std::string bytes = std::move(read.bytes);
  // The INI is parsed once from the original bytes, so each comparison is against the file as
  // read, not against the text being edited.
  const text::IniFile ini = text::IniFile::Parse(bytes);
  // Only values that read differently are edited: each edit goes over the
  // whole file, and values the file leaves to the defaults stay unwritten.
  FileStatus status;
  auto set_value = [&](bool same, std::string_view section, std::string_view key,
                       const std::string& value) {
    // After the first failed edit every later call does nothing, and the file is written only when
    // all edits succeeded.
    if (same || !status)
      return;
    text::IniEdit edit = text::SetIniValue(bytes, section, key, value);
    status = edit.status;
    if (status)
      bytes = std::move(edit.bytes);
  };
  set_value(PresentSetIn(ini) == contents.selected, kPresentSection, kPresentKey,
            std::to_string(contents.selected));
  for (int set = 0; set < kColourSetCount; ++set) {
    const ColourSetContents& one = contents.sets[static_cast<size_t>(set)];
    const std::string section = SetSection(set);
    set_value(ini.Get(kNamesSection, std::to_string(set), kDefaultName) == one.name, kNamesSection,
              std::to_string(set), one.name);
    const ColourSetTools tools = ToolsIn(ini, set);
    set_value(tools.tool == one.tools.tool, section, kToolKey, one.tools.tool == 1 ? "1" : "0");
    set_value(tools.base_colour == one.tools.base_colour, section, kBaseColourKey,
              FormatRgb(one.tools.base_colour));
    set_value(tools.paint_colour == one.tools.paint_colour, section, kPaintColourKey,
              FormatRgb(one.tools.paint_colour));
    for (int key = 0; key < kColourSetFileKeyCount; ++key) {
      const KeyColourEntry& entry = one.keys[static_cast<size_t>(key)];
      // A key whose new entry equals what the file reads, defaults included, is left unwritten.
      set_value(KeyEntryIn(ini, set, key) == entry, section, std::to_string(key),
                FormatKeyEntry(entry));
    }
  }
  if (!status)
    return status;
  // All edits reach the file in one atomic write, so a failure part way leaves the file as it was.
  return text::WriteFileAtomically(file, bytes);
}

FileStatus LightingFiles::ResetColourSetFile(int profile) const {
  if (!ValidProfile(profile))
    return OutOfRange("profile", profile);
  const text::FileLock lock = text::FileLock::Acquire(ColourSetFile(profile));
  if (!lock.Status())
    return lock.Status();
  // The whole profile file is replaced by a copy of the template.
  return text::CopyFileAtomically(template_file_, ColourSetFile(profile));
}

UserFolderResult EnsureUserFolder(const text::AppPaths& paths) {
  UserFolderResult result;
  // Without a folder path the result fails and created stays false.
  if (paths.user_folder.empty()) {
    result.status = text::FileStatus::Failure("no per-user folder is known");
    return result;
  }
  std::error_code error;
  // An existing folder is left alone: the default result is returned and no file is copied.
  if (std::filesystem::exists(paths.user_folder, error)) {
    return result;
  }
  // An error from exists means the folder's state is unknown, so nothing is created.
  if (error) {
    result.status = text::FileStatus::Failure("cannot look at " + paths.user_folder.string() +
                                              ": " + error.message());
    return result;
  }
  result.status = text::CreatePrivateFolder(paths.user_folder);
  if (!result.status) {
    return result;
  }
  result.created = true;
  // Each profile's file is copied even after a failed copy; only the first failure is kept, and
  // created stays true.
  for (int profile = 0; profile < device::kProfileCount; ++profile) {
    const text::FileStatus copied =
        text::CopyFileAtomically(paths.ColourSetTemplate(), paths.UserColourSetFile(profile));
    if (!copied && result.status) {
      result.status = copied;
    }
  }
  return result;
}

}  // namespace kelvoran::model
