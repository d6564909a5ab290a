// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's settings as a readable, versioned JSON document (the export
// file, described in docs/export-format.md): per profile its lighting, its
// colour sets and its changed key assignments in the words `assign` takes,
// and the macros. The core gives and takes plain data; this layer only maps
// it to and from JSON. Pure functions: no keyboard, no files.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/lighting_files.h"
#include "model/macros.h"
#include "model/profile_params.h"
#include "text/language.h"

namespace kelvoran::exchange {

inline constexpr std::string_view kFormatName = "kelvoran-keyboard";
inline constexpr int kFormatVersion = 1;
// A full keyboard exports to well under a megabyte; larger files are refused
// before they are parsed.
inline constexpr size_t kMaxDocumentBytes = 4 * 1024 * 1024;

// The lighting fields of one profile's parameter block.
struct ProfileLighting {
  int effect = 1;
  int brightness = 0;  // 0..4
  int speed = 0;       // the speed slider's position 0..4
  uint8_t direction = model::kDirectionRight;
  bool multicolour = false;
  model::Rgb colour{};
  int rate = 0;    // report rate 0..3
  int preset = 0;  // preset colour 0..3
  bool operator==(const ProfileLighting&) const = default;
};

ProfileLighting LightingOf(const model::LightingState& state);

// One profile of the document. On import, parts that are absent are left as
// the keyboard and the per-user files have them.
struct ProfileContents {
  int profile = 0;  // 0..2
  std::optional<ProfileLighting> lighting;
  std::optional<model::ColourSetFileContents> colour_sets;
  // Every record of the profile; records the document does not name are
  // their key's default.
  model::ProfileAssignments records{};
};

struct KeyboardContents {
  std::vector<ProfileContents> profiles;  // ascending profile numbers
  model::MacroList macros;
};

struct ExportedDocument {
  std::string json;  // 2-space indent, trailing newline
  // Records the words cannot carry (launch-program, text-block, stop-macro),
  // left out of the document: one line each.
  std::vector<std::string> left_out;
};

ExportedDocument WriteDocument(const KeyboardContents& contents);

// What the keyboard allows, for the checks that need it.
struct KeyboardLimits {
  std::array<uint8_t, model::kEffectSlotCount> effect_slots{};
  size_t macro_capacity = 0;  // bytes
};

struct DocumentError {
  std::string place;  // a JSON pointer ("/profiles/1/keys/ESC"); "" for the whole file
  std::string message;
  // "PLACE: MESSAGE", or the message alone for the whole file.
  std::string Describe() const;
};

struct ReadDocumentResult {
  std::optional<DocumentError> error;  // the first error in file order
  KeyboardContents contents;           // complete only without an error
};

// Parses and checks the whole document: the format and version, every field,
// every key and macro word, the limits, the effects the keyboard offers and
// the room its macro area has.
// `texts` gives key names and the words of some refusals.
ReadDocumentResult ReadDocument(std::string_view json, const KeyboardLimits& limits,
                                const text::Texts& texts);

}  // namespace kelvoran::exchange
