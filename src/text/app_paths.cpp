// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/app_paths.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#ifndef KELVORAN_DATA_DIR
#error "KELVORAN_DATA_DIR must name the installed data folder"
#endif

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;

// Appends the suffix to the last component's text instead of adding a new component, so
// "Skins/UserDengColor_" with "3.userd" gives "Skins/UserDengColor_3.userd".
fs::path WithSuffix(const fs::path& prefix, std::string_view suffix) {
  fs::path path = prefix;
  path += suffix;
  return path;
}

// The file name is the prefix, the number in decimal, then the extension; profile 7 gives
// "<prefix>7.userd".
fs::path ColourSetFile(const fs::path& prefix, int number) {
  return WithSuffix(prefix, std::to_string(number) + std::string(kColourSetExtension));
}

}  // namespace

fs::path AppPaths::ColourSetTemplate() const {
  return ColourSetFile(colour_set_template_prefix, kColourSetTemplateNumber);
}

fs::path AppPaths::UserColourSetFile(int profile) const {
  return ColourSetFile(user_colour_set_prefix, profile);
}

fs::path AppPaths::LanguageFile(uint16_t language_id) const {
  return LanguageFilePath(program_folder, language_id);
}

fs::path AppPaths::HelpPage() const {
  return help_folder / "index.html";
}

fs::path LanguageFilePath(const fs::path& program_folder, uint16_t language_id) {
  std::array<char, 16> name{};
  // Writes the id as four zero-padded uppercase hex digits, so 0x0409 gives "Lang0409.ini"; the 12
  // characters and terminator always fit the 16-byte buffer.
  std::snprintf(name.data(), name.size(), "Lang%04X.ini", static_cast<unsigned>(language_id));
  return program_folder / name.data();
}

// Candidates are tried in order: the share folder relative to the executable, the configured
// folder, then the executable's own folder. For /opt/k/bin/kelvoran the first is
// /opt/k/share/kelvoran.
DataFolderSearch FindDataFolder(const fs::path& executable, const fs::path& configured) {
  const fs::path beside = executable.parent_path();
  DataFolderSearch search;
  // lexically_normal folds "bin/.." on the text alone, without touching the file system, so the
  // listed candidate reads cleanly.
  if (!beside.empty())
    search.candidates.push_back((beside / ".." / "share" / "kelvoran").lexically_normal());
  if (!configured.empty())
    search.candidates.push_back(configured);
  if (!beside.empty())
    search.candidates.push_back(beside);
  for (const fs::path& folder : search.candidates) {
    // An error from either check counts as no match, and the loop moves on to the next candidate.
    std::error_code error;
    if (fs::is_directory(folder / "Skins", error) ||
        fs::is_regular_file(folder / kEnglishLanguageFile, error)) {
      search.folder = folder;
      search.found = true;
      return search;
    }
  }
  // found stays false, but callers still get a path: the configured folder.
  search.folder = configured;
  return search;
}

fs::path FindProgramFolder(const fs::path& executable, const fs::path& installed_data_folder) {
  return FindDataFolder(executable, installed_data_folder).folder;
}

std::string DataFileProblem(const fs::path& file, const std::vector<fs::path>& candidates) {
  std::error_code error;
  // Checks both the kind and an actual open, so a regular file this user may not read is reported
  // too.
  if (fs::is_regular_file(file, error) && std::ifstream(file).good())
    return {};
  std::string line = "cannot read " + file.string() + " (the data folder was looked for in ";
  for (size_t i = 0; i < candidates.size(); ++i)
    line += (i == 0 ? "" : ", ") + candidates[i].string();
  return line + ")";
}

fs::path InstalledDataFolder() {
  return fs::path(KELVORAN_DATA_DIR);
}

std::optional<fs::path> OwnExecutable() {
  std::error_code error;
  // On Linux this link names the running executable; any failure to read it gives nullopt.
  fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || executable.empty())
    return std::nullopt;
  return executable;
}

AppPaths BuildProgramPaths(const fs::path& program_folder, std::string own_file_name) {
  AppPaths paths;
  paths.program_folder = program_folder;
  paths.own_file_name = std::move(own_file_name);
  paths.skin_folder = program_folder / "Skins";
  // Only the template prefix is set here; the user colour-set prefix is filled by BuildUserPaths.
  paths.colour_set_template_prefix = paths.skin_folder / kColourSetPrefix;
  paths.package_folder = program_folder / "Package";
  paths.help_folder = program_folder / "Help";
  return paths;
}

AppPaths BuildProcessPaths() {
  std::optional<fs::path> executable = OwnExecutable();
  if (!executable) {
    // Without the executable, the build-time folder is used as is and listed as the only
    // candidate, and the file name becomes "kelvoran".
    AppPaths paths = BuildProgramPaths(InstalledDataFolder(), "kelvoran");
    paths.program_folder_candidates = {InstalledDataFolder()};
    return paths;
  }
  DataFolderSearch search = FindDataFolder(*executable, InstalledDataFolder());
  AppPaths paths = BuildProgramPaths(search.folder, executable->filename().string());
  paths.program_folder_candidates = std::move(search.candidates);
  return paths;
}

FileStatus BuildUserPaths(AppPaths& paths, const Environment& env) {
  fs::path data_home = DataHome(env);
  // On failure the paths are left untouched.
  if (data_home.empty()) {
    return FileStatus::Failure("no per-user data folder: neither XDG_DATA_HOME nor HOME is set");
  }
  paths.user_folder = ChooseUserFolder(data_home);
  paths.user_settings_file = paths.user_folder / "wskb.ini";
  paths.user_colour_set_prefix = paths.user_folder / kColourSetPrefix;
  return {};
}

}  // namespace kelvoran::text
