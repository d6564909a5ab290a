// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/keyboard_operations.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "model/assignment_text.h"
#include "model/key_buttons.h"
#include "model/write_check.h"
#include "text/language.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

using device::CommandResult;

// Carries out the keyboard work both front ends share: naming what an assignment does, writing one
// lighting field, resetting profiles to factory settings and switching the active profile. Checked
// turns each device result into a StoreStatus, so every write path reports failures with the same
// wording: success gives an empty status, kDeviceBusy gets a readable reason, and any other result
// gets its number. Lighting writes go through WriteByte or SelectEffect and touch LightingState
// only after the keyboard took the bytes. RestoreDefaults resets the store, runs ResetProfile on
// each profile, then applies and selects profile 1. A profile switch is split into
// BeginProfileSwitch and FinishProfileSwitch, and choosing_ marks a question that has not been
// answered yet.
StoreStatus Checked(CommandResult result, const std::string& what) {
  if (result == CommandResult::kSuccess)
    return {};
  if (result == CommandResult::kDeviceBusy)
    return StoreStatus::Failure(what + " failed: another program is using the keyboard");
  return StoreStatus::Failure(what + " failed (" + std::to_string(static_cast<int>(result)) + ")");
}

// A stored value names a key code; values beyond 16 bits name no key.
std::string KeyValueName(uint32_t value, const TextLookup& lookup) {
  // Only values that fit 16 bits are cast to KeyCode; a larger one, such as 65536, is formatted
  // into the UNKNOWN_KEY text together with its number.
  if (value > 0xFFFF)
    return text::FormatNumber(lookup("UNKNOWN_KEY"), value);
  return KeyName(static_cast<KeyCode>(value), lookup);
}

StoreStatus WriteByte(device::CommandProtocol& protocol, int profile, uint8_t offset, int value,
                      const std::string& what) {
  // The cast keeps only the low byte of value, so 256 would go out as 0; callers pass values
  // already meant as one byte.
  const std::array<uint8_t, 1> byte = {static_cast<uint8_t>(value)};
  return Checked(WriteProfileParam(protocol, profile, offset, byte), what);
}

StoreStatus SelectEffect(device::CommandProtocol& protocol, LightingState& state, int effect) {
  // The range check runs before the cast to uint8_t, so an effect of 256 is refused instead of
  // wrapping to effect 0; nothing is sent for a refused effect.
  if (effect < 0 || effect > 0xFF ||
      !OffersEffect(state.effect_slots, static_cast<uint8_t>(effect))) {
    return StoreStatus::Failure("the keyboard does not offer effect " + std::to_string(effect));
  }
  const std::array<uint8_t, 1> effect_byte = {static_cast<uint8_t>(effect)};
  // The current multicolour flag is sent again beside the effect for the effects
  // EffectSelectionWritesMulticolour lists; the flag itself is not changed here.
  const std::array<uint8_t, 1> multicolour_byte = {static_cast<uint8_t>(state.multicolour)};
  std::vector<ParamWrite> writes = {{kParamEffect, effect_byte}};
  if (EffectSelectionWritesMulticolour(effect))
    writes.push_back({kParamMulticolour, multicolour_byte});
  // Both parameters go out in one WriteProfileParams call, and state.effect moves only when that
  // call succeeded.
  StoreStatus written =
      Checked(WriteProfileParams(protocol, state.profile, writes), "writing the effect");
  if (written)
    state.effect = effect;
  return written;
}

}  // namespace

std::vector<MacroLabel> MacroLabels(const MacroList& macros) {
  // One label per macro, in list order, with the UTF-16 name converted to UTF-8.
  std::vector<MacroLabel> labels;
  labels.reserve(macros.size());
  for (const Macro& macro : macros)
    labels.push_back(MacroLabel{macro.Id(), text::Utf16ToUtf8(macro.Name()), macro.CycleCount()});
  return labels;
}

std::string KeyDisplayName(KeyCode code, const TextLookup& lookup) {
  if (IsGKey(code))
    return GKeyName(code - kKeyFirstGKey + 1);
  return KeyName(code, lookup);
}

std::string AssignmentTargetName(const KeyAssignment& assignment,
                                 std::span<const MacroLabel> macros, const TextLookup& lookup) {
  // Passes a default-constructed KeyLegends, so the name comes from whatever that empty value
  // answers or from the language table.
  return AssignmentTargetName(assignment, macros, lookup, KeyLegends{});
}

std::string AssignmentTargetName(const KeyAssignment& assignment,
                                 std::span<const MacroLabel> macros, const TextLookup& lookup,
                                 const KeyLegends& legends) {
  switch (assignment.type) {
    case AssignmentType::kKey:
      // Legends are asked only for values that fit a KeyCode; when they give no name, or the value
      // is larger, KeyValueName supplies it.
      if (assignment.value <= 0xFFFF) {
        if (std::optional<std::string> name =
                legends.NameOf(static_cast<KeyCode>(assignment.value))) {
          return *std::move(name);
        }
      }
      return KeyValueName(assignment.value, lookup);
    case AssignmentType::kPlayMacro: {
      // A linear search for the first label with the assignment's id; a macro that is no longer
      // listed gives an empty name.
      const auto found = std::find_if(macros.begin(), macros.end(), [&](const MacroLabel& macro) {
        return macro.id == assignment.value;
      });
      return found != macros.end() ? found->name : std::string();
    }
    case AssignmentType::kMedia:
      // The value indexes MediaKeyList directly, so only values below kMediaKeyCount are read.
      if (assignment.value < kMediaKeyCount)
        return KeyName(MediaKeyList()[assignment.value].key_code, lookup);
      return {};
    case AssignmentType::kFunction:
      if (assignment.value < static_cast<uint32_t>(kFunctionCount))
        return lookup("FUNC_KEY_DESC" + std::to_string(assignment.value + 1));
      return {};
    default:
      return {};
  }
}

bool EffectSelectionWritesMulticolour(int effect) {
  // Ten numbers are listed; every other value, negatives included, returns false.
  switch (effect) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case 9:
    case 13:
    case 14:
    case 15:
      return true;
    default:
      return false;
  }
}

int RereadLighting(KeyboardAccess& keyboard, ParamsCache& cache, const ReadAllOptions& options) {
  const ActiveProfileRead read = ReadActiveProfileAndParams(keyboard.Protocol(), cache, options);
  // The keyboard's cached profile changes only when the read produced a profile; a negative result
  // leaves it as it was and is returned as is.
  if (read.profile >= 0)
    keyboard.SetCachedProfile(read.profile);
  return read.profile;
}

StoreStatus WriteLightingChange(device::CommandProtocol& protocol, LightingState& state,
                                const LightingChange& change) {
  const int value = static_cast<int>(change.value);
  // One byte of the shown profile's block; the state follows once the
  // keyboard has it.
  auto write = [&](uint8_t offset, int byte, const char* what, auto take) {
    StoreStatus written = WriteByte(protocol, state.profile, offset, byte, what);
    if (written)
      take();
    return written;
  };
  switch (change.field) {
    case LightingField::kEffect:
      return SelectEffect(protocol, state, value);
    case LightingField::kBrightness:
      // An unchanged brightness sends nothing and counts as success.
      if (value == state.brightness)
        return {};
      return write(kParamBrightness, value, "writing brightness",
                   [&] { state.brightness = value; });
    case LightingField::kSpeed:
      // The slider position is inverted before comparing: slider 1 becomes speed 3 with
      // kSpeedSliderMax 4, so a stored speed of 3 sends nothing.
      if (SpeedFromSlider(value) == state.speed)
        return {};
      return write(kParamSpeed, SpeedFromSlider(value), "writing speed",
                   [&] { state.speed = SpeedFromSlider(value); });
    case LightingField::kDirection:
      // Direction, multicolour, rate and preset are sent even when they equal the state, unlike
      // brightness and speed.
      return write(kParamDirection, value, "writing direction", [&] { state.direction = value; });
    case LightingField::kMulticolour:
      return write(kParamMulticolour, value, "writing multicolour",
                   [&] { state.multicolour = value != 0; });
    case LightingField::kRate:
      return write(kParamReportRate, value, "writing the report rate",
                   [&] { state.report_rate = value; });
    case LightingField::kPreset:
      return write(kParamPresetColour, value, "writing the preset",
                   [&] { state.preset_colour = value; });
    case LightingField::kColour: {
      StoreStatus written =
          Checked(WriteEffectColour(protocol, state.profile, change.colour), "writing colour");
      // After a successful colour write the state shows multicolour off and the new colour; this
      // case sends no separate multicolour byte.
      if (written) {
        state.multicolour = false;
        state.colour = change.colour;
      }
      return written;
    }
  }
  // Reached only for a field value outside the enumerators, because every case returns.
  return StoreStatus::Failure("unknown lighting field");
}

KeyboardOperations::KeyboardOperations(ProfileStore& store, KeyboardAccess& keyboard)
    : store_(store), keyboard_(keyboard) {}

StoreStatus KeyboardOperations::Apply(bool all_profiles) {
  return store_.Apply(all_profiles);
}

StoreStatus KeyboardOperations::ResetProfile(int profile, const KeyMatrix& factory,
                                             const ProfileLightingReset& reset_lighting) {
  device::CommandProtocol& protocol = keyboard_.Protocol();
  // Messages count profiles from 1: profile 0 is named "profile 1".
  const std::string name = "profile " + std::to_string(profile + 1);
  StoreStatus status;
  // The lighting reset runs first and outside the frame, only when a callable was given; its
  // result is the first failure that can be kept.
  if (reset_lighting)
    status = reset_lighting(protocol, profile);
  StoreStatus matrix;
  StoreStatus ended;
  StoreStatus params;
  std::optional<WriteMismatch> mismatch;
  {
    // A configuration write, framed like every other; the frame is closed
    // even when the write fails.
    const device::TransferFrame frame = protocol.BeginFrame();
    // Begin, BeginWrite and the matrix write stop at the first failure, but EndWrite is sent
    // whenever the frame was opened, and its result is kept apart.
    matrix = Checked(frame.Result(), "the begin command");
    if (matrix)
      matrix = Checked(protocol.BeginWrite(), "the begin command");
    if (matrix)
      matrix = Checked(protocol.WriteKeyMatrix(profile, factory),
                       "writing the factory key matrix of " + name);
    ended = Checked(protocol.EndWrite(), "the end command");
    // The read-back runs only after the matrix write and end both succeeded and the store verifies
    // writes; its own failure replaces the matrix result.
    if (matrix && ended && store_.VerifiesWrites()) {
      const ReadBack back = ReadBackKeyMatrix(protocol, profile, factory);
      mismatch = back.mismatch;
      matrix = Checked(back.result, "reading back the key matrix of " + name);
    }
    // The default parameter block is written even when the matrix steps failed.
    params = Checked(WriteDefaultProfileParams(protocol, profile),
                     "writing the default lighting of " + name);
  }
  // Told outside the frame: the store's locks come before it.
  if (mismatch)
    matrix = store_.WriteNotKept(*mismatch);
  // An earlier failure is never overwritten: status keeps the lighting reset's failure, or else
  // the first failing step of matrix, end and params, in that order.
  for (const StoreStatus* step : {&matrix, &ended, &params}) {
    if (status && !*step)
      status = *step;
  }
  return status;
}

StoreStatus KeyboardOperations::RestoreDefaults(const ProfileLightingReset& reset_lighting) {
  // The factory matrix is fetched once and reused for every profile.
  const KeyMatrix factory = keyboard_.DefaultMatrix();
  // The factory matrices go out beside the store: its next write sends all.
  store_.ForgetKeyboardBytes();
  store_.ResetKeyboardProfileAssignments();
  StoreStatus status;
  // A failing profile does not stop the loop; the later profiles are still reset, and only the
  // first failure is kept.
  for (int profile = 0; profile < kProfileCount; ++profile) {
    StoreStatus reset = ResetProfile(profile, factory, reset_lighting);
    if (status && !reset)
      status = reset;
  }
  // The macros stay; the store's reset records go out.
  if (StoreStatus applied = store_.Apply(); status && !applied)
    status = applied;
  // The switch to profile 0 is tried even after failures, but its failure is reported only when
  // nothing failed before.
  if (!store_.SetCurrentProfile(0) && status)
    status = StoreStatus::Failure("the keyboard did not switch to profile 1");
  return status;
}

namespace {

SwitchStep Step(ActivateResult result, std::string_view text = {}) {
  // direct and profile keep their defaults, false and 0.
  SwitchStep step;
  step.result = result;
  step.text = text;
  return step;
}

int KeyboardProfileOrFirst(int profile) {
  // Anything outside 0..kProfileCount-1 falls back to profile 0; for example -1 gives 0.
  return profile >= 0 && profile < kProfileCount ? profile : 0;
}

}  // namespace

SwitchStep KeyboardOperations::Switch(int profile, bool direct) {
  SwitchStep step;
  step.direct = direct;
  step.profile = KeyboardProfileOrFirst(profile);
  step.result = store_.SetCurrentProfile(step.profile) ? ActivateResult::kSwitched
                                                       : ActivateResult::kKeyboardFailed;
  // The key buttons are notified whether or not the keyboard switched, so kKeyboardFailed also
  // repaints, as Attempted expects.
  store_.Working().NotifyKeyButtons();
  return step;
}

SwitchStep KeyboardOperations::BeginProfileSwitch(int profile, const SwitchContext& context) {
  // The open-editor check comes first, so nothing else is looked at and choosing_ stays as it is.
  if (context.key_editor_open)
    return Step(ActivateResult::kRefused, "PROFILE_SEELCT_PROMPT2");
  const bool pending = context.unapplied_elsewhere || store_.ApplyPending();
  // Activating the active profile again leaves every edit where it is: they
  // stay unapplied and nothing needs asking. After the keyboard's own reset
  // they no longer match it, so that still asks.
  if (pending && !context.after_keyboard_reset && profile == store_.KnownCurrentProfile())
    return Switch(profile, /*direct=*/false);
  // exchange sets choosing_ and returns its old value: while an earlier question still waits, this
  // call switches directly instead of asking twice; otherwise the flag is now set and the question
  // goes back. When nothing is pending, the exchange does not run at all.
  if (!pending || choosing_.exchange(true))
    return Switch(profile, /*direct=*/true);
  return Step(ActivateResult::kChoiceNeeded, context.after_keyboard_reset
                                                 ? "KEYBOARD_RESET_APPLY_PROMPT"
                                                 : "PROFILE_SELECT_PROMPT");
}

SwitchStep KeyboardOperations::FinishProfileSwitch(int profile, SwitchChoice choice) {
  // The flag is cleared for every choice, kCancel included, so the next Begin can ask again.
  choosing_.store(false);
  switch (choice) {
    case SwitchChoice::kCancel:
      return Step(ActivateResult::kCancelled);
    case SwitchChoice::kApplyFirst:
      // Switching after a failed Apply would leave the edits behind on a
      // profile the keyboard no longer shows.
      if (!Apply())
        return Step(ActivateResult::kApplyFailed, "PROFILE_SWITCH_APPLY_FAILED");
      break;
    case SwitchChoice::kDiscard:
      // Without the keyboard's state the edits are all there is: keep them.
      if (!store_.Mirror().DiscardEdits())
        return Step(ActivateResult::kApplyFailed, "STORE_RELOAD_FAILED");
      break;
  }
  // Only a successful apply or discard gets here; the switch then runs without a question.
  return Switch(profile, /*direct=*/false);
}

int KeyboardOperations::FollowKeyboardReset() {
  // The keyboard's matrices changed behind the store: its next write sends all.
  store_.ForgetKeyboardBytes();
  store_.FollowKeyboardProfileReset();
  // The profile read is returned as is; this function does not update the keyboard's cached
  // profile, unlike RereadLighting.
  return ReadActiveProfile(keyboard_.Protocol()).profile;
}

}  // namespace kelvoran::model
