// Where the program finds the files it reads: Skins/, Help/ and the language
// file lie beside the program in a build, in the shared data folder once
// installed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvoran::app {

// Used when the skin's layout file names no web address.
inline constexpr std::string_view kDefaultWebAddress = "https://kelvoran.example/";
inline constexpr std::string_view kLanguageFileName = "Lang0409.ini";

// Resource numbers of the three state icons; also their file names in Skins/.
enum class StateIcon { kNoKeyboard = 128, kKeyboard = 141, kNotification = 142 };

struct AppLocations {
  std::filesystem::path data_dir;

  std::filesystem::path SkinFolder() const { return data_dir / "Skins"; }
  std::filesystem::path SkinMainLayout() const { return SkinFolder() / "Main.ini"; }
  std::filesystem::path HelpFolder() const { return data_dir / "Help"; }
  std::filesystem::path HelpIndex() const { return HelpFolder() / "index.html"; }
  std::filesystem::path LanguageFile() const { return data_dir / kLanguageFileName; }
  // "Skins/Icon128.png" and so on.
  std::filesystem::path StateIconFile(StateIcon icon) const;
};

// The program's folder when it holds Skins/ or the language file; otherwise
// `installed_dir` when that exists; otherwise the program's folder anyway.
AppLocations FindAppLocations(const std::filesystem::path& program_dir,
                              const std::filesystem::path& installed_dir);
// The same for this process (the folder of /proc/self/exe).
AppLocations FindAppLocations();

// The web address of the about box and the main window's link button: value
// "Link" of section "SCREEN" in the skin's main layout, or kDefaultWebAddress
// when the file or the key is missing.
std::string ReadWebAddress(const std::filesystem::path& main_layout);

}  // namespace kelvoran::app
