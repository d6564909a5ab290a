// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user lighting files: the on/off state of the lighting panel in
// "wskb.ini", and per profile a colour-set file "UserDengColor_<P>.userd" with
// several named per-key colour arrangements for the user-defined effect.
//
// Colour-set file layout:
//   [PRESENTMODE]  mode=<selected set>
//   [MODENAME]     <set>=<name>
//   [Mode<set>]    tool=0|1  jcolor=R,G,B (base)  color=R,G,B (paint)
//                  <key number>=R,G,B,<base flag>
// Every read takes the file as it is now and falls back to the defaults for
// whatever is missing; every write changes one value and replaces the file
// atomically, keeping the rest of it (and its encoding) unchanged. A write
// holds the file's lock (text/file_lock.h) from its read to the rename, so
// another program's write in between is never undone.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "device/keyboard_facts.h"
#include "model/rgb.h"
#include "text/app_paths.h"
#include "text/atomic_file.h"

namespace kelvoran::model {

// One key of a colour set: its colour, and whether it follows the base colour.
struct KeyColourEntry {
  Rgb colour{255, 0, 0};
  bool base = true;
  friend bool operator==(const KeyColourEntry&, const KeyColourEntry&) = default;
};

struct ColourSetTools {
  int tool = 0;      // 0: paint with the paint colour, 1: with the base colour
  Rgb base_colour;   // "jcolor"
  Rgb paint_colour;  // "color"
  friend bool operator==(const ColourSetTools&, const ColourSetTools&) = default;
};

// What loading a profile's colour set needs: the selected set, its tools and
// the entries of the asked key numbers, in the order asked.
struct SelectedColourSet {
  int set = 0;
  ColourSetTools tools;
  std::vector<std::pair<int, KeyColourEntry>> keys;
};

inline constexpr int kColourSetCount = 10;          // sets 0..9
inline constexpr int kColourSetFileKeyCount = 170;  // key numbers 0..169 (512-byte set)

struct UserFolderResult {
  text::FileStatus status;
  bool created = false;  // the folder did not exist before
};

// The per-user folder of `paths` (text::BuildUserPaths fills it): when it
// does not exist yet it is created (mode 0700) and the colour-set template is
// copied to the colour-set file of every profile; one failed copy does not
// keep the others from being made. An existing folder is left as it is, even
// when files are missing from it.
UserFolderResult EnsureUserFolder(const text::AppPaths& paths);

// One set of a colour-set file whole: its name, tools and every key entry.
struct ColourSetContents {
  std::string name = "0";
  ColourSetTools tools;
  std::array<KeyColourEntry, kColourSetFileKeyCount> keys{};
  friend bool operator==(const ColourSetContents&, const ColourSetContents&) = default;
};

// A profile's colour-set file whole, as read with the defaults filled in.
struct ColourSetFileContents {
  int selected = 0;
  std::array<ColourSetContents, kColourSetCount> sets{};
  friend bool operator==(const ColourSetFileContents&, const ColourSetFileContents&) = default;
};

// The lighting files of one user. Profiles are 0..2, sets 0..9, key numbers
// 0..169: reads outside these give the defaults, writes fail.
class LightingFiles {
 public:
  LightingFiles(std::filesystem::path settings_file, std::filesystem::path colour_set_prefix,
                std::filesystem::path template_file);
  explicit LightingFiles(const text::AppPaths& paths);

  // "UserDengColor_<profile>.userd" in the per-user folder.
  std::filesystem::path ColourSetFile(int profile) const;

  // "DengCheck" of "KEYCOLOR": only "1" counts as on.
  bool ReadPanelOn() const;
  text::FileStatus SavePanelOn(bool on) const;

  int ReadPresentSet(int profile) const;  // 0 when missing or out of range
  text::FileStatus SavePresentSet(int profile, int set) const;

  std::string ReadSetName(int profile, int set) const;  // "0" when missing
  text::FileStatus SaveSetName(int profile, int set, std::string_view name) const;
  // Names of sets 0..count-1 ("0" for a set without one).
  std::vector<std::string> ReadSetNames(int profile, int count) const;
  // The sets the colour-set selector lists: 0 up to the last named set, the
  // present set or `at_least` sets, whichever is furthest; a set without a
  // name has an empty one.
  std::vector<std::string> ListedSetNames(int profile, int at_least) const;

  ColourSetTools ReadSetTools(int profile, int set) const;
  // Writes "tool", "jcolor" and "color", in this order; stops at a failure.
  text::FileStatus SaveSetTools(int profile, int set, const ColourSetTools& tools) const;

  KeyColourEntry ReadKeyEntry(int profile, int set, int key_number) const;
  text::FileStatus SaveKeyEntry(int profile, int set, int key_number, Rgb colour, bool base) const;

  // Reads the profile's selected set with one read of the file.
  SelectedColourSet ReadSelectedColourSet(int profile, std::span<const int> key_numbers) const;

  // The whole file in one read; defaults for a missing file or profile.
  ColourSetFileContents ReadColourSets(int profile) const;
  // Writes the values of `contents` that differ from the file's in one
  // atomic replacement, keeping the rest of it. Nothing is written when a
  // value cannot be stored (a name with a line break).
  text::FileStatus SaveColourSets(int profile, const ColourSetFileContents& contents) const;

  // Copies the template over the profile's colour-set file, byte for byte; a
  // failed copy leaves the old file.
  text::FileStatus ResetColourSetFile(int profile) const;

 private:
  std::filesystem::path settings_file_;
  std::filesystem::path colour_set_prefix_;
  std::filesystem::path template_file_;
};

// The texts of the file format, exposed for tests and tools.
std::string FormatRgb(Rgb colour);                        // "12,34,56"
std::string FormatKeyEntry(const KeyColourEntry& entry);  // "12,34,56,0"
// Low byte of each number; nullopt unless the text has exactly the fields.
std::optional<Rgb> ParseRgb(std::string_view text);
std::optional<KeyColourEntry> ParseKeyEntry(std::string_view text);

}  // namespace kelvoran::model
