// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange/keyboard_exchange.h"

#include <array>
#include <functional>
#include <utility>

#include "model/colour_map.h"
#include "model/keyboard_operations.h"
#include "model/macro_editing.h"
#include "model/profile_params.h"
#include "text/atomic_file.h"

namespace kelvoran::exchange {
namespace {

using model::StoreStatus;

// Turns a failed command into a one-line failure: the step's name, then the command result as its
// integer value in brackets.
StoreStatus Failed(const std::string& what, device::CommandResult result) {
  return StoreStatus::Failure(what + " failed (" + std::to_string(static_cast<int>(result)) + ")");
}

// Profiles are numbered from 0 in code but from 1 for the user, so profile 0 reads "profile 1".
std::string ProfileName(int profile) {
  return "profile " + std::to_string(profile + 1);
}

// Starts from the lighting state the cache shares across profiles, then overlays this profile's
// raw parameters. `profile` must index `cache.raw`. Export uses the result, and so does the
// read-back comparison in WriteLighting.
ProfileLighting LightingOfProfile(const model::ParamsCache& cache, int profile) {
  model::LightingState state = cache.lighting;
  state.profile = profile;
  model::DecodeLightingState(cache.raw[static_cast<size_t>(profile)], state);
  return LightingOf(state);
}

// The fields in an order that leaves each as given: an effect may write the
// multicolour flag, and a colour turns it off.
std::array<model::LightingChange, 8> LightingChanges(const ProfileLighting& lighting) {
  using F = model::LightingField;
  return {{
      {F::kEffect, static_cast<uint32_t>(lighting.effect)},
      {F::kBrightness, static_cast<uint32_t>(lighting.brightness)},
      {F::kSpeed, static_cast<uint32_t>(lighting.speed)},
      {F::kDirection, lighting.direction},
      {F::kColour, 0, lighting.colour},
      {F::kMulticolour, lighting.multicolour ? 1U : 0U},
      {F::kRate, static_cast<uint32_t>(lighting.rate)},
      {F::kPreset, static_cast<uint32_t>(lighting.preset)},
  }};
}

// Profiles whose `lighting` is empty are left as the keyboard has them. Changes go out one field
// at a time, and the first one refused stops the whole write. Fields and profiles written before
// that stay changed on the keyboard.
StoreStatus WriteLighting(device::CommandProtocol& protocol, const KeyboardContents& contents,
                          bool verify) {
  model::ParamsCache cache;
  // The current parameters are read first, because each change is applied to the profile's decoded
  // present state rather than to a blank one.
  if (const auto read = model::ReadAllProfileParams(protocol, cache, {});
      read != device::CommandResult::kSuccess) {
    return Failed("reading the lighting", read);
  }
  for (const auto& profile : contents.profiles) {
    if (!profile.lighting)
      continue;
    // The state is built the same way as in LightingOfProfile, so a change only alters its own
    // field of what the keyboard already holds.
    model::LightingState state = cache.lighting;
    state.profile = profile.profile;
    model::DecodeLightingState(cache.raw[static_cast<size_t>(profile.profile)], state);
    for (const auto& change : LightingChanges(*profile.lighting)) {
      if (StoreStatus written = model::WriteLightingChange(protocol, state, change); !written)
        return StoreStatus::Failure("the lighting of " + ProfileName(profile.profile) + ": " +
                                    written.reason());
    }
  }
  // Without verification, success means every change was accepted by the keyboard, not that it was
  // read back.
  if (!verify)
    return {};
  // The same cache is filled again, so the comparison below sees only what the keyboard now
  // reports.
  if (const auto read = model::ReadAllProfileParams(protocol, cache, {});
      read != device::CommandResult::kSuccess) {
    return Failed("reading the lighting back", read);
  }
  for (const auto& profile : contents.profiles) {
    if (profile.lighting && LightingOfProfile(cache, profile.profile) != *profile.lighting) {
      // The reason starts with model::kNotKeptReason, which separates a value the keyboard did not
      // keep from a transfer that failed.
      return StoreStatus::Failure(std::string(model::kNotKeptReason) + "the lighting of " +
                                  ProfileName(profile.profile) + " read back differently");
    }
  }
  return {};
}

// The per-user colour-set files, saved before anything is sent: a disk that
// cannot take them stops the import while the keyboard is still untouched.
// Files saved before a later one failed get their old contents back.
StoreStatus SaveColourSets(ExchangeSetup& setup, const KeyboardContents& contents) {
  // Each entry pairs a profile number with that profile's file contents from before this import
  // wrote them. The list is what a later failure restores.
  std::vector<std::pair<int, model::ColourSetFileContents>> saved;
  for (const auto& profile : contents.profiles) {
    if (!profile.colour_sets)
      continue;
    // The old contents are read before saving so they can be put back.
    model::ColourSetFileContents before = setup.files.ReadColourSets(profile.profile);
    const auto written = setup.files.SaveColourSets(profile.profile, *profile.colour_sets);
    if (written) {
      saved.emplace_back(profile.profile, std::move(before));
      continue;
    }
    std::string reason = "cannot write the colour sets of " + ProfileName(profile.profile) + ": " +
                         written.message();
    // Restores run in the order the files were saved. A restore that fails does not stop the
    // others; it is only added to the reason, so the message names every profile left holding the
    // imported sets.
    for (const auto& [number, old] : saved) {
      if (!setup.files.SaveColourSets(number, old))
        reason += "; the colour sets of " + ProfileName(number) + " already hold the file's";
    }
    return StoreStatus::Failure(reason);
  }
  return {};
}

// The selected set's colours on the keyboard, for a keyboard that offers the
// per-key colour effect.
StoreStatus SendColourSets(ExchangeSetup& setup, const KeyboardContents& contents) {
  for (const auto& profile : contents.profiles) {
    if (!profile.colour_sets)
      continue;
    // Only the set named by `selected` is sent; the other sets exist only in the files.
    const auto& set = profile.colour_sets->sets[static_cast<size_t>(profile.colour_sets->selected)];
    model::ColourMap map;
    // The bound is inclusive, so every key number from 0 through kMaxKeyNumber gets the set's
    // colour.
    for (size_t key = 0; key <= model::kMaxKeyNumber; ++key) {
      map.StoreKeyColour(profile.profile, key, set.keys[key].colour);
    }
    // One transfer per profile. The first profile that fails ends the sending, and profiles
    // already sent keep their new colours.
    if (const auto sent = model::SendColourMap(setup.protocol, map, profile.profile);
        sent != device::CommandResult::kSuccess) {
      return Failed("sending the colours of " + ProfileName(profile.profile), sent);
    }
  }
  return {};
}

// Decides whether ImportKeyboard adds the save-colour-sets and send-colours steps at all.
bool HasColourSets(const KeyboardContents& contents) {
  for (const auto& profile : contents.profiles) {
    if (profile.colour_sets)
      return true;
  }
  return false;
}

// The imported profiles replace the store's; the macro list is the file's,
// and keys of other profiles that play a macro it no longer has fall back
// to their default.
void TakeIntoStore(model::StoreData& data, const KeyboardContents& contents) {
  // The macro list is replaced as a whole, not merged.
  data.macros = contents.macros;
  for (const auto& profile : contents.profiles) {
    // Only profiles present in the file are replaced; the others keep their records.
    data.profiles[static_cast<size_t>(profile.profile)] = profile.records;
    // The stored strings of every record in an imported profile are dropped, found through their
    // global record index.
    for (size_t record = 0; record < model::kRecordsPerProfile; ++record)
      data.strings[model::GlobalRecordIndex(profile.profile, record)].reset();
  }
  // This runs after both replacements, so the repair sees the final macro list and all profiles
  // together.
  model::RepairMacroAssignments(data);
}

}  // namespace

ExchangeResult ExportKeyboardText(ExchangeSetup& setup, std::string& json,
                                  std::optional<int> profile) {
  ExchangeResult result;
  // An empty store would export as a keyboard without assignments or macros.
  if (!setup.store.KeyboardStateKnown()) {
    result.status =
        StoreStatus::Failure("the keyboard's key assignments and macros have not been read yet");
    return result;
  }
  // Lighting comes straight from the keyboard, while assignments and macros come from the store. A
  // failed read therefore ends the export before anything is built.
  model::ParamsCache params;
  if (const auto read = model::ReadAllProfileParams(setup.protocol, params, {});
      read != device::CommandResult::kSuccess) {
    result.status = Failed("reading the lighting", read);
    return result;
  }
  const model::StoreData data = setup.store.Data();
  KeyboardContents contents;
  contents.macros = data.macros;
  // With `profile` set, only that number passes. A value outside 0..kProfileCount-1 matches none,
  // so the document then holds macros and no profiles.
  for (int number = 0; number < model::kProfileCount; ++number) {
    if (profile && *profile != number)
      continue;
    contents.profiles.push_back(ProfileContents{
        .profile = number,
        .lighting = LightingOfProfile(params, number),
        .colour_sets = setup.files.ReadColourSets(number),
        .records = data.profiles[static_cast<size_t>(number)],
    });
  }
  ExportedDocument document = WriteDocument(contents);
  json = std::move(document.json);
  // Each key the document writer could not name becomes one warning; the export itself still
  // succeeds.
  for (const auto& key : document.left_out)
    result.warnings.push_back("left out, the file cannot name its function: " + key);
  result.profiles = contents.profiles.size();
  result.macros = contents.macros.size();
  return result;
}

ExchangeResult ExportKeyboard(ExchangeSetup& setup, const std::filesystem::path& path,
                              std::optional<int> profile) {
  std::string json;
  ExchangeResult result = ExportKeyboardText(setup, json, profile);
  if (!result.ok())
    return result;
  // The text is built completely before the file is touched. A write failure clears the warnings,
  // because nothing was exported.
  if (const auto written = text::WriteFileAtomically(path, json); !written) {
    result.status = StoreStatus::Failure("cannot write the export: " + written.message());
    result.warnings.clear();
  }
  return result;
}

std::string ExchangeResult::Progress() const {
  // `status` tests true on success. The text therefore appears only after a failed step with work
  // left undone; a refusal leaves `status` ok and yields nothing. Example: done {A}, not_done {B,
  // C} gives "; done: A; not done: B, C". An empty list reads "nothing".
  if (status || not_done.empty())
    return {};
  auto join = [](const std::vector<std::string>& steps) {
    std::string text;
    for (const std::string& step : steps)
      text += (text.empty() ? "" : ", ") + step;
    return text.empty() ? std::string("nothing") : text;
  };
  return "; done: " + join(done) + "; not done: " + join(not_done);
}

namespace {

// The file read and checked against what the keyboard allows; nothing, with
// `result` saying why, when it cannot be or is refused.
std::optional<KeyboardContents> ReadImportFile(ExchangeSetup& setup,
                                               const std::filesystem::path& path,
                                               model::DeviceInfo& info, ExchangeResult& result) {
  // Reading stops at kMaxDocumentBytes.
  const text::FileBytes read = text::ReadFileBytes(path, kMaxDocumentBytes);
  if (!read.status) {
    result.status = StoreStatus::Failure("cannot read the import file: " + read.status.message());
    return std::nullopt;
  }
  // The information block is read from the keyboard on each call. It supplies the effect slots the
  // document is checked against, and ImportKeyboard reuses `info` to decide whether colours are
  // sent.
  if (const auto got = setup.protocol.ReadDeviceInfo(info.bytes);
      got != device::CommandResult::kSuccess) {
    result.status = Failed("reading the information block", got);
    return std::nullopt;
  }
  const KeyboardLimits limits{info.EffectSlots(), setup.store.MacroCapacity()};
  ReadDocumentResult document = ReadDocument(read.bytes, limits, setup.texts);
  // A refused document fills `refusal` and leaves `status` ok; ok() still reports false through
  // `refusal`.
  if (document.error) {
    result.refusal = std::move(document.error);
    return std::nullopt;
  }
  return std::move(document.contents);
}

}  // namespace

ExchangeResult PreviewImport(ExchangeSetup& setup, const std::filesystem::path& path,
                             model::StoreData& imported) {
  ExchangeResult result;
  if (!setup.store.KeyboardStateKnown()) {
    result.status =
        StoreStatus::Failure("the keyboard's key assignments and macros have not been read yet");
    return result;
  }
  model::DeviceInfo info;
  // This still reads the information block from the keyboard, but nothing is written to it.
  const std::optional<KeyboardContents> contents = ReadImportFile(setup, path, info, result);
  if (!contents)
    return result;
  // `imported` starts as a copy of the store's data. Only the copy is changed, so the store and
  // its history stay as they were.
  imported = setup.store.Data();
  TakeIntoStore(imported, *contents);
  result.profiles = contents->profiles.size();
  result.macros = contents->macros.size();
  return result;
}

ExchangeResult ImportKeyboard(ExchangeSetup& setup, const std::filesystem::path& path) {
  ExchangeResult result;
  model::DeviceInfo info;
  // The file is checked before the store is loaded, so a refused file never triggers that reload.
  const std::optional<KeyboardContents> read = ReadImportFile(setup, path, info, result);
  if (!read)
    return result;
  const KeyboardContents& contents = *read;

  if (!setup.store.KeyboardStateKnown()) {
    if (StoreStatus loaded = setup.store.ReloadFromDevice(false); !loaded) {
      result.status = StoreStatus::Failure(
          "cannot read the keyboard's key assignments and macros: " + loaded.reason());
      return result;
    }
  }
  // Every step in order, each only after the ones before it worked; the
  // result names those done and those not, so a late failure says exactly
  // what the keyboard and the files hold.
  const bool send_colours = model::OffersEffect(info.EffectSlots(), model::kPerKeyColourEffect);
  const bool verify = setup.store.VerifiesWrites();
  struct Step {
    const char* what;
    std::function<StoreStatus()> run;
  };
  std::vector<Step> steps;
  if (HasColourSets(contents))
    steps.push_back({"the colour sets saved", [&] { return SaveColourSets(setup, contents); }});
  steps.push_back({"the key assignments and macros written to the keyboard", [&] {
                     setup.store.Edit(
                         [&](model::StoreData& data) { TakeIntoStore(data, contents); },
                         setup.store.Working().Text("HISTORY_IMPORTED"));
                     // All three profiles: keys of the others may have lost their macro.
                     StoreStatus applied = setup.store.Apply(true);
                     // This records that the store itself failed, as distinct from a failure in
                     // the lighting or colour steps.
                     result.store_failed = !applied;
                     return applied;
                   }});
  steps.push_back({"the lighting written to the keyboard",
                   [&] { return WriteLighting(setup.protocol, contents, verify); }});
  if (send_colours && HasColourSets(contents))
    steps.push_back(
        {"the key colours sent to the keyboard", [&] { return SendColourSets(setup, contents); }});
  // Example: the colour sets save, then the store write fails. `done` is then {colour sets}, and
  // `not_done` holds the store, lighting and key colour steps. The later steps never run.
  for (const Step& step : steps) {
    if (!result.status) {
      result.not_done.emplace_back(step.what);
      continue;
    }
    result.status = step.run();
    (result.status ? result.done : result.not_done).emplace_back(step.what);
  }
  // The unsaved-working-file warning is added only when every step succeeded.
  if (result.status && !setup.store.WorkingFileNotSaved().empty()) {
    result.warnings.push_back("the working profile file " + setup.store.WorkingFile().string() +
                              " was not saved: " + setup.store.WorkingFileNotSaved());
  }
  result.profiles = contents.profiles.size();
  result.macros = contents.macros.size();
  // `verified` is set only when every step succeeded and the store's verification is on; the
  // lighting write follows the same flag.
  result.verified = result.status.ok() && verify;
  return result;
}

}  // namespace kelvoran::exchange
