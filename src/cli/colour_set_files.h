// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user colour-set files as the colour and reset commands use them:
// which set a profile has selected, its key colours, and the return to the
// shipped sets.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "model/lighting_files.h"
#include "model/rgb.h"
#include "text/app_paths.h"
#include "text/environment.h"

namespace kelvoran::cli {

struct SelectedColours {
  int set = 0;
  std::vector<std::pair<int, model::Rgb>> keys;  // in the order asked
};

// Both create the per-user folder (with its colour-set files) when missing;
// a Failure when that or a write fails.
SelectedColours ReadSelectedColours(const text::Environment& env,
                                    const text::AppPaths& program_paths, int profile,
                                    std::span<const int> key_numbers);
// A painted key: it no longer follows its set's base colour.
struct PaintedKey {
  int key_number = 0;  // 0..169
  model::Rgb colour;
};
// Stores painted keys in the profile's selected set, all in one replacement
// of the colour-set file; a Failure naming the file and the reason when the
// disk does not take it (the file is then as it was).
void SavePaintedKeys(const text::Environment& env, const text::AppPaths& program_paths, int profile,
                     std::span<const PaintedKey> keys);

// The per-user lighting files; a Failure when the per-user folder cannot be
// made.
model::LightingFiles UserLightingFiles(const text::Environment& env,
                                       const text::AppPaths& program_paths);

// Copies the colour-set template over the profile's colour-set file (as the
// restore-defaults command does) and returns the colours of `key_numbers` in
// the set it selects, in the order asked.
SelectedColours ResetColourSets(const text::Environment& env, const text::AppPaths& program_paths,
                                int profile, std::span<const int> key_numbers);

}  // namespace kelvoran::cli
