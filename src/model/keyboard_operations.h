// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard operations both front ends run, written once: Apply, the
// return to factory settings, following the keyboard's own factory reset,
// the profile switch, lighting field writes with their effect rules, and the
// words that name a key and what its assignment does. The command-line tool
// and the main window keep only what is theirs: parsing words, showing
// windows, choosing files.
//
// Threads: KeyboardOperations talks to the keyboard and runs on the one
// thread that sends commands for its front end (the device worker in the
// application, the main thread in the tool). It asks no window anything and
// shows nothing of the switch: what needs the user comes back as a result
// naming the language text, for the front end to show or ask. The name
// functions are pure.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "model/key_legends.h"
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
// The same with a sent key named as the desktop's layout calls it.
std::string AssignmentTargetName(const KeyAssignment& assignment,
                                 std::span<const MacroLabel> macros, const TextLookup& lookup,
                                 const KeyLegends& legends);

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
  // (0 or 255), multicolour 0/1, report rate 0..3 or preset 0..3.
  uint32_t value = 0;
  Rgb colour{};  // kColour only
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

enum class ActivateResult {
  kSwitched,        // the keyboard now runs the profile
  kRefused,         // the key editor is open: nothing happened
  kKeyboardFailed,  // repainted, but the keyboard did not switch
  kApplyFailed,     // the pending changes could be neither applied nor
                    // dropped: no switch, the changes and Apply stay
  kChoiceNeeded,    // changes are pending: FinishProfileSwitch with a choice
  kCancelled,       // the caller chose to do nothing: nothing happened
};

// What the front end knows of its windows when a switch starts.
struct SwitchContext {
  bool key_editor_open = false;
  // The profile manager holds changes it has not applied.
  bool unapplied_elsewhere = false;
  // The switch follows the keyboard's own reset: the question says so.
  bool after_keyboard_reset = false;
};

// Pending changes and a switch: Yes applies them first, No drops them for
// what the keyboard holds, Cancel leaves everything as it is.
enum class SwitchChoice { kApplyFirst, kDiscard, kCancel };

struct SwitchStep {
  ActivateResult result = ActivateResult::kSwitched;
  // The language key the front end shows: the Yes/No question for
  // kChoiceNeeded ("PROFILE_SELECT_PROMPT" or "KEYBOARD_RESET_APPLY_PROMPT"),
  // the message for kRefused ("PROFILE_SEELCT_PROMPT2") and kApplyFailed
  // ("PROFILE_SWITCH_APPLY_FAILED", or "STORE_RELOAD_FAILED" when dropping
  // needed a read that failed); empty when there is nothing to show.
  std::string_view text;
  // Switched (or tried) without a question: an open profile manager selects
  // the profile.
  bool direct = false;
  // The profile switched to (or tried), once in range.
  int profile = 0;

  // The key buttons were repainted and the profile shown may have changed.
  bool Attempted() const {
    return result == ActivateResult::kSwitched || result == ActivateResult::kKeyboardFailed;
  }
};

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

  // Makes `profile` (0..2; anything else is 0) the keyboard's active
  // profile, in two steps when changes are pending. Begin refuses while the
  // key editor is open, switches at once when nothing is pending (or while
  // an earlier switch still waits for its choice: that question is on
  // screen), and otherwise returns kChoiceNeeded with the question. Every
  // kChoiceNeeded is answered by one FinishProfileSwitch, kCancel included.
  // A failed Apply stops the switch and keeps the edits. After a switch the
  // key buttons are repainted.
  SwitchStep BeginProfileSwitch(int profile, const SwitchContext& context);
  SwitchStep FinishProfileSwitch(int profile, SwitchChoice choice);

 private:
  // Switches and repaints.
  SwitchStep Switch(int profile, bool direct);

  StoreStatus ResetProfile(int profile, const KeyMatrix& factory,
                           const ProfileLightingReset& reset_lighting);

  ProfileStore& store_;
  KeyboardAccess& keyboard_;
  // A kChoiceNeeded has not been answered yet.
  std::atomic<bool> choosing_{false};
};

}  // namespace kelvoran::model
