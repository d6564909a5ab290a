// The keyboard operations both front ends run, written once: Apply, the
// return to factory settings, following the keyboard's own factory reset,
// the active profile, lighting field writes with their effect rules, and the
// words that name a key and what its assignment does. The command-line tool
// and the main window keep only what is theirs: parsing words, showing
// windows, choosing files.
//
// Threads: KeyboardOperations talks to the keyboard and runs on the one
// thread that sends commands for its front end (the device worker in the
// application, the main thread in the tool). The name functions are pure.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/keyboard_access.h"
#include "model/profile_params.h"
#include "model/profile_store.h"

namespace kelvoran::model {

// ---- Names ----

// A macro as key descriptions name it.
struct MacroLabel {
  uint32_t id = 0;
  std::string name;  // UTF-8
  uint8_t cycles = 1;
};

std::vector<MacroLabel> MacroLabels(const MacroList& macros);

// What a key is called on screen: "G1".."G9" for the G keys, its display
// name otherwise.
std::string KeyDisplayName(KeyCode code, const TextLookup& lookup);

// What an assignment does, named: the key it sends, the macro it plays, the
// media key or the keyboard function; empty when there is nothing to name
// (default, disabled, a macro that no longer exists, a value out of range).
std::string AssignmentTargetName(const KeyAssignment& assignment,
                                 std::span<const MacroLabel> macros, const TextLookup& lookup);

// ---- Lighting ----

enum class LightingField {
  kEffect,
  kBrightness,
  kSpeed,
  kDirection,
  kColour,
  kMulticolour,
  kRate,
  kPreset
};

struct LightingChange {
  LightingField field = LightingField::kEffect;
  // effect number, brightness, speed slider position 0..4, direction byte
  // (0 or 255), multicolour 0/1, report rate 0..3, preset 0..3, or the RGB
  // word of the colour.
  uint32_t value = 0;
};

inline constexpr int kSpeedSliderMax = 4;
// The speed slider runs the other way from the stored value.
constexpr int SpeedFromSlider(int position) {
  return kSpeedSliderMax - position;
}
constexpr int SliderFromSpeed(int speed) {
  return kSpeedSliderMax - speed;
}
// Effects whose selection also writes the multicolour flag.
bool EffectSelectionWritesMulticolour(int effect);

// Writes one change of the shown profile (`state.profile`) framed by begin
// and end, and updates `state`. An effect the keyboard does not offer is
// refused before anything is sent.
StoreStatus WriteLightingChange(device::CommandProtocol& protocol, LightingState& state,
                                const LightingChange& change);

// After the keyboard changed its lighting or profile itself: one read of the
// information block gives the profile it is on, which becomes the shown one
// and the keyboard's known profile, and the effects it offers; then every
// parameter block is read (ReadActiveProfileAndParams). The active profile,
// -1 when it cannot be read (nothing moves then).
int RereadLighting(KeyboardAccess& keyboard, ParamsCache& cache, const ReadAllOptions& options);

// ---- Operations on store and keyboard ----

// Resets the lighting of one profile besides its parameter block (the
// colour-set files and the per-key colours): the front end's part of the
// return to factory settings. Runs on the operations' thread.
using ProfileLightingReset = std::function<StoreStatus(device::CommandProtocol&, int profile)>;

class KeyboardOperations {
 public:
  // Both must outlive the operations.
  KeyboardOperations(ProfileStore& store, KeyboardAccess& keyboard);

  ProfileStore& Store() { return store_; }

  // Saves and writes pending key and macro changes (all three profiles on
  // request). Macros that do not fit are refused before anything is saved;
  // Apply goes off only when the keyboard took the store.
  StoreStatus Apply(bool all_profiles = false);

  // Factory settings for every profile: the store's assignments, the
  // keyboard's factory matrix, the default parameter block and
  // `reset_lighting`, each framed; then Apply and profile 1 active. Every
  // write's result counts: the first failure is returned, the remaining
  // profiles are still reset.
  StoreStatus RestoreDefaults(const ProfileLightingReset& reset_lighting = {});

  // The keyboard returned to its factory settings by itself: the store
  // follows it (keeping unapplied edits, see FollowKeyboardProfileReset), and
  // the keyboard's active profile is read; -1 when it cannot be read.
  int FollowKeyboardReset();

  // The keyboard's active profile 0..2; -1 when it cannot be read.
  int ActiveProfile() { return store_.GetCurrentProfile(); }
  ActivateResult ActivateProfile(int profile) { return store_.ActivateProfile(profile); }
  // After the keyboard's own reset: a question about unapplied edits says so.
  ActivateResult ActivateAfterKeyboardReset(int profile) {
    return store_.ActivateProfile(profile, "KEYBOARD_RESET_APPLY_PROMPT");
  }

 private:
  StoreStatus ResetProfile(int profile, const KeyMatrix& factory,
                           const ProfileLightingReset& reset_lighting);

  ProfileStore& store_;
  KeyboardAccess& keyboard_;
};

}  // namespace kelvoran::model
