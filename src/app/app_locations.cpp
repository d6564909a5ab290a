#include "app/app_locations.h"

#include <system_error>

#include "text/ini_file.h"

#ifndef KELVORAN_INSTALLED_DATA_DIR
#define KELVORAN_INSTALLED_DATA_DIR "/usr/local/share/kelvoran"
#endif

namespace kelvoran::app {

namespace {

bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

}  // namespace

std::filesystem::path AppLocations::StateIconFile(StateIcon icon) const {
  return SkinFolder() / ("Icon" + std::to_string(static_cast<int>(icon)) + ".png");
}

AppLocations FindAppLocations(const std::filesystem::path& program_dir,
                              const std::filesystem::path& installed_dir) {
  if (Exists(program_dir / "Skins") || Exists(program_dir / kLanguageFileName)) {
    return AppLocations{program_dir};
  }
  if (Exists(installed_dir)) {
    return AppLocations{installed_dir};
  }
  return AppLocations{program_dir};
}

AppLocations FindAppLocations() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  const auto program_dir = error ? std::filesystem::current_path(error) : program.parent_path();
  return FindAppLocations(program_dir, KELVORAN_INSTALLED_DATA_DIR);
}

std::string ReadWebAddress(const std::filesystem::path& main_layout) {
  return text::ReadIniValue(main_layout, "SCREEN", "Link", kDefaultWebAddress);
}

}  // namespace kelvoran::app
