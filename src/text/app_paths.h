// SPDX-License-Identifier: GPL-3.0-or-later
// Every file and folder the program uses, built once at start-up.
//
// The program folder (the data folder) holds the skin, the help pages and the
// language file. It is looked for relative to the running executable first
// (<prefix>/bin/../share/kelvoran, so an installed tree can be moved), then in
// the folder chosen at build time, then beside the executable (a build run in
// place); the first that holds "Skins/" or the language file is taken.
// Per-user files live in $XDG_DATA_HOME/kelvoran (default ~/.local/share;
// text/user_folder.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/atomic_file.h"
#include "text/environment.h"
#include "text/user_folder.h"

namespace kelvoran::text {

inline constexpr std::string_view kColourSetPrefix = "UserDengColor_";
inline constexpr std::string_view kColourSetExtension = ".userd";
inline constexpr int kColourSetTemplateNumber = 3;

inline constexpr std::string_view kEnglishLanguageFile = "Lang0409.ini";

struct AppPaths {
  std::filesystem::path program_folder;
  // Where the program folder was looked for, in order (for error messages).
  std::vector<std::filesystem::path> program_folder_candidates;
  std::string own_file_name;  // the executable's file name, without folder

  // The windows' layout files in it are the windows' own business
  // (ui/skin/skin_catalog.h).
  std::filesystem::path skin_folder;                 // Skins
  std::filesystem::path colour_set_template_prefix;  // Skins/UserDengColor_
  std::filesystem::path package_folder;              // Package
  std::filesystem::path help_folder;                 // Help

  // Empty until BuildUserPaths.
  std::filesystem::path user_folder;             // $XDG_DATA_HOME/kelvoran
  std::filesystem::path user_settings_file;      // <user folder>/wskb.ini
  std::filesystem::path user_colour_set_prefix;  // <user folder>/UserDengColor_

  // Skins/UserDengColor_3.userd
  std::filesystem::path ColourSetTemplate() const;
  // <user folder>/UserDengColor_<profile>.userd
  std::filesystem::path UserColourSetFile(int profile) const;
  // <program folder>/Lang0409.ini for 0x0409
  std::filesystem::path LanguageFile(uint16_t language_id) const;
  // Help/index.html
  std::filesystem::path HelpPage() const;
};

// "Lang%04X.ini" in `program_folder`.
std::filesystem::path LanguageFilePath(const std::filesystem::path& program_folder,
                                       uint16_t language_id);

struct DataFolderSearch {
  std::filesystem::path folder;  // the configured folder when none qualified
  std::vector<std::filesystem::path> candidates;
  bool found = false;
};
DataFolderSearch FindDataFolder(const std::filesystem::path& executable,
                                const std::filesystem::path& configured_data_folder);
std::filesystem::path FindProgramFolder(const std::filesystem::path& executable,
                                        const std::filesystem::path& installed_data_folder);

// Empty when `file` is a readable regular file; otherwise one line saying it
// cannot be read and where the data folder was looked for.
std::string DataFileProblem(const std::filesystem::path& file,
                            const std::vector<std::filesystem::path>& candidates);

// The data folder chosen when the program was built (<prefix>/share/kelvoran).
std::filesystem::path InstalledDataFolder();

// The running executable (/proc/self/exe); nullopt if it cannot be read.
std::optional<std::filesystem::path> OwnExecutable();

// All paths except the per-user ones.
AppPaths BuildProgramPaths(const std::filesystem::path& program_folder, std::string own_file_name);
// BuildProgramPaths for the running process.
AppPaths BuildProcessPaths();

// Fills the per-user paths (ChooseUserFolder); fails when the environment
// names no per-user data folder at all. Creates and moves nothing:
// model::EnsureUserFolder makes the folder, MoveOldUserFolder moves an old one.
FileStatus BuildUserPaths(AppPaths& paths, const Environment& env);

}  // namespace kelvoran::text
