// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/colour_set_files.h"

#include <algorithm>
#include <string>

#include "cli/cli_error.h"

namespace kelvoran::cli {

// Each call copies `program_paths` and fills the per-user entries into the copy, so the caller's
// paths stay without them. Every function below goes through this setup before it reads or writes
// a colour-set file.
model::LightingFiles UserLightingFiles(const text::Environment& env,
                                       const text::AppPaths& program_paths) {
  text::AppPaths paths = program_paths;
  // The message from `BuildUserPaths` becomes the Failure text as it is, with nothing added.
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
  // The template copy is checked before anything is read. The colours returned then come from a
  // second `UserLightingFiles` setup that reads the freshly copied file.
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

void SavePaintedKeys(const text::Environment& env, const text::AppPaths& program_paths, int profile,
                     std::span<const PaintedKey> keys) {
  const auto files = UserLightingFiles(env, program_paths);
  model::ColourSetFileContents contents = files.ReadColourSets(profile);
  // A selected index in the file outside 0..kColourSetCount-1 is pinned to the nearer end. For
  // example, -1 edits set 0, and kColourSetCount edits the last set.
  const int set = std::clamp(contents.selected, 0, model::kColourSetCount - 1);
  for (const PaintedKey& key : keys) {
    // An out-of-range key number throws before `SaveColourSets`. At that point every edit is only
    // in `contents`, so no key of the span reaches the file.
    if (key.key_number < 0 || key.key_number >= model::kColourSetFileKeyCount) {
      throw Failure("no colour-set entry for key number " + std::to_string(key.key_number));
    }
    contents.sets[static_cast<size_t>(set)].keys[static_cast<size_t>(key.key_number)] = {key.colour,
                                                                                         false};
  }
  // One save covers every painted key. The error names the file through `ColourSetFile(profile)`,
  // then the save's own message.
  if (const auto saved = files.SaveColourSets(profile, contents); !saved) {
    throw Failure("cannot save the colour-set file " + files.ColourSetFile(profile).string() +
                  ": " + saved.message());
  }
}

}  // namespace kelvoran::cli
