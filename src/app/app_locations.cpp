// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/app_locations.h"

#include <system_error>
#include <utility>

#include "text/app_paths.h"
#include "text/ini_file.h"

namespace kelvoran::app {

std::filesystem::path AppLocations::StateIconFile(StateIcon icon) const {
  // The enum value is the file number: StateIcon::kKeyboard (141) gives Skins/Icon141.png.
  return SkinFolder() / ("Icon" + std::to_string(static_cast<int>(icon)) + ".png");
}

AppLocations FindAppLocations(const std::filesystem::path& program_dir,
                              const std::filesystem::path& installed_dir) {
  text::DataFolderSearch search = text::FindDataFolder(program_dir / "kelvoran", installed_dir);
  // The searched candidates are kept with the result, so MissingDataProblem can say where it
  // looked.
  return AppLocations{std::move(search.folder), std::move(search.candidates)};
}

AppLocations FindAppLocations() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  // If /proc/self/exe cannot be read, the current directory is used instead; if that fails too,
  // program_dir is an empty path.
  const auto program_dir = error ? std::filesystem::current_path(error) : program.parent_path();
  return FindAppLocations(program_dir, text::InstalledDataFolder());
}

std::string MissingDataProblem(const AppLocations& locations) {
  // The language file is checked first and the first problem found is returned, so at most one
  // file is named.
  for (const std::filesystem::path& file : {locations.LanguageFile(), locations.SkinMainLayout()}) {
    if (std::string problem = text::DataFileProblem(file, locations.candidates); !problem.empty())
      return problem;
  }
  return {};
}

std::string ReadWebAddress(const std::filesystem::path& main_layout) {
  return text::ReadIniValue(main_layout, "SCREEN", "Link", kDefaultWebAddress);
}

}  // namespace kelvoran::app
