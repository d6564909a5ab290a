#include "cli/colour_set_files.h"

#include "cli/cli_error.h"

namespace kelvoran::cli {

model::LightingFiles UserLightingFiles(const text::Environment& env,
                                       const text::AppPaths& program_paths) {
  text::AppPaths paths = program_paths;
  if (const text::FileStatus found = text::BuildUserPaths(paths, env); !found) {
    throw Failure(found.message());
  }
  if (const model::UserFolderResult folder = model::EnsureUserFolder(paths); !folder.status) {
    throw Failure(folder.status.message());
  }
  return model::LightingFiles(paths);
}

SelectedColours ResetColourSets(const text::Environment& env, const text::AppPaths& program_paths,
                                int profile, std::span<const int> key_numbers) {
  const auto files = UserLightingFiles(env, program_paths);
  const auto reset = files.ResetColourSetFile(profile);
  if (!reset) {
    throw Failure(reset.message());
  }
  return ReadSelectedColours(env, program_paths, profile, key_numbers);
}

SelectedColours ReadSelectedColours(const text::Environment& env,
                                    const text::AppPaths& program_paths, int profile,
                                    std::span<const int> key_numbers) {
  const auto files = UserLightingFiles(env, program_paths);
  const auto selected = files.ReadSelectedColourSet(profile, key_numbers);
  SelectedColours out;
  out.set = selected.set;
  for (const auto& [number, entry] : selected.keys) {
    out.keys.emplace_back(number, entry.colour);
  }
  return out;
}

void SavePaintedKey(const text::Environment& env, const text::AppPaths& program_paths, int profile,
                    int key_number, model::Rgb colour) {
  const auto files = UserLightingFiles(env, program_paths);
  const int set = files.ReadPresentSet(profile);
  const auto saved = files.SaveKeyEntry(profile, set, key_number, colour, false);
  if (!saved) {
    throw Failure(saved.message());
  }
}

}  // namespace kelvoran::cli
