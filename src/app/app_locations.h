// SPDX-License-Identifier: GPL-3.0-or-later
// Where the program finds the files it reads: Skins/, Help/ and the language
// file lie beside the program in a build, in <prefix>/share/kelvoran once
// installed (found relative to the program first, so the tree can move).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::app {

// Used when the skin's layout file names no web address.
inline constexpr std::string_view kDefaultWebAddress = "https://kelvoran.example/";
inline constexpr std::string_view kLanguageFileName = "Lang0409.ini";

// Resource numbers of the three state icons; also their file names in Skins/.
enum class StateIcon { kNoKeyboard = 128, kKeyboard = 141, kNotification = 142 };

struct AppLocations {
  std::filesystem::path data_dir;
  // Where the data folder was looked for, in order (for error messages).
  std::vector<std::filesystem::path> candidates;

  std::filesystem::path SkinFolder() const { return data_dir / "Skins"; }
  std::filesystem::path SkinMainLayout() const { return SkinFolder() / "Main.ini"; }
  std::filesystem::path HelpFolder() const { return data_dir / "Help"; }
  std::filesystem::path HelpIndex() const { return HelpFolder() / "index.html"; }
  std::filesystem::path LanguageFile() const { return data_dir / kLanguageFileName; }
  // "Skins/Icon128.png" and so on.
  std::filesystem::path StateIconFile(StateIcon icon) const;
};

// The first of <program_dir>/../share/kelvoran, `installed_dir` and
// `program_dir` that holds Skins/ or the language file; `installed_dir` when
// none does.
AppLocations FindAppLocations(const std::filesystem::path& program_dir,
                              const std::filesystem::path& installed_dir);
// The same for this process (the folder of /proc/self/exe) and the data
// folder chosen at build time.
AppLocations FindAppLocations();

// The web address of the about box and the main window's link button: value
// "Link" of section "SCREEN" in the skin's main layout, or kDefaultWebAddress
// when the file or the key is missing.
std::string ReadWebAddress(const std::filesystem::path& main_layout);

// Empty when the language file and the main window's layout can be read;
// otherwise one line naming the first that cannot and where the data folder
// was looked for.
std::string MissingDataProblem(const AppLocations& locations);

}  // namespace kelvoran::app
