// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/store_merge.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace kelvoran::model {
namespace {

// A macro's name and which of the macros of that name it is: names are
// meant to be unique, but a file may hold the same one twice.
struct MacroKey {
  std::u16string name;
  size_t occurrence = 0;
  bool operator==(const MacroKey&) const = default;
};

MacroKey KeyOf(const MacroList& macros, size_t index) {
  MacroKey key{macros[index].Name(), 0};
  for (size_t i = 0; i < index; ++i) {
    if (macros[i].Name() == key.name)
      ++key.occurrence;
  }
  return key;
}

const Macro* FindByKey(const MacroList& macros, const MacroKey& key) {
  for (size_t i = 0; i < macros.size(); ++i) {
    if (macros[i].Name() == key.name && KeyOf(macros, i) == key)
      return &macros[i];
  }
  return nullptr;
}

// The key of the macro that `id` names in `macros`.
std::optional<MacroKey> KeyOfId(const MacroList& macros, uint32_t id) {
  for (size_t i = 0; i < macros.size(); ++i) {
    if (macros[i].Id() == id)
      return KeyOf(macros, i);
  }
  return std::nullopt;
}

// A key record as far as the keyboard keeps it, the macro it plays known by
// its key.
struct KeptRecord {
  AssignmentType type = AssignmentType::kDefault;
  uint32_t value = 0;
  std::optional<MacroKey> macro;
  bool operator==(const KeptRecord&) const = default;
};

// A macro as far as the keyboard keeps it: its id is its position there.
struct KeptMacro {
  uint8_t cycles = 0;
  std::vector<MacroAction> actions;
  bool operator==(const KeptMacro&) const = default;
};

KeptRecord Kept(const StoreData& data, int profile, uint16_t record) {
  const KeyAssignment& r = data.profiles[static_cast<size_t>(profile)][record];
  switch (r.type) {
    case AssignmentType::kDisabled:
    case AssignmentType::kTextBlock:
      return {AssignmentType::kDisabled, 0, std::nullopt};
    case AssignmentType::kKey:
    case AssignmentType::kMedia:
    case AssignmentType::kFunction:
      return {r.type, r.value, std::nullopt};
    case AssignmentType::kPlayMacro:
      return {r.type, 0, KeyOfId(data.macros, r.value)};
    case AssignmentType::kStopMacro:
      return {r.type, 0, std::nullopt};
    default:
      return {};
  }
}

std::optional<KeptMacro> Kept(const MacroList& macros, const MacroKey& key) {
  const Macro* macro = FindByKey(macros, key);
  if (!macro)
    return std::nullopt;
  return KeptMacro{macro->CycleCount(), macro->Actions()};
}

enum class Side { kOurs, kTheirs };
struct Pick {
  Side side = Side::kOurs;
  bool conflict = false;
};

template <typename T>
Pick PickSide(const T& base, const T& ours, const T& theirs, bool ours_changed,
              ConflictWinner winner) {
  if (theirs == base)
    return {Side::kOurs, false};
  if (!ours_changed)
    return {Side::kTheirs, false};
  if (ours == theirs)
    return {Side::kOurs, false};
  return {winner == ConflictWinner::kOurs ? Side::kOurs : Side::kTheirs, true};
}

// Every macro of either side, theirs in their order first.
std::vector<MacroKey> MacroKeys(const MacroList& ours, const MacroList& theirs) {
  std::vector<MacroKey> keys;
  for (const MacroList* list : {&theirs, &ours}) {
    for (size_t i = 0; i < list->size(); ++i) {
      MacroKey key = KeyOf(*list, i);
      if (std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(std::move(key));
    }
  }
  return keys;
}

void MergeMacros(const StoreData& base, const StoreData& ours, const StoreData& theirs,
                 ConflictWinner winner, StoreMerge& out) {
  out.merged.macros.clear();
  for (const MacroKey& key : MacroKeys(ours.macros, theirs.macros)) {
    const std::optional<KeptMacro> kept_ours = Kept(ours.macros, key);
    const std::optional<KeptMacro> kept_base = Kept(base.macros, key);
    const Pick pick =
        PickSide(kept_base, kept_ours, Kept(theirs.macros, key), kept_ours != kept_base, winner);
    if (pick.conflict)
      out.conflicts.push_back({MergeConflict::Kind::kMacro, 0, 0, key.name});
    if (const Macro* chosen =
            FindByKey(pick.side == Side::kOurs ? ours.macros : theirs.macros, key)) {
      out.merged.macros.push_back(*chosen);
    }
  }
}

// The side's record, its text, and the macro it plays renumbered into the
// merged list. False when that macro is not in the list: the key went back
// to its factory function.
bool TakeRecord(const StoreData& side, int profile, uint16_t record, StoreData& merged) {
  const size_t global = GlobalRecordIndex(profile, record);
  KeyAssignment taken = side.profiles[static_cast<size_t>(profile)][record];
  merged.strings[global] = side.strings[global];
  bool whole = true;
  if (taken.type == AssignmentType::kPlayMacro) {
    const std::optional<MacroKey> played = KeyOfId(side.macros, taken.value);
    if (const Macro* now = played ? FindByKey(merged.macros, *played) : nullptr) {
      taken.value = now->Id();
    } else {
      taken = DefaultAssignment(record);
      merged.strings[global].reset();
      whole = false;
    }
  }
  merged.profiles[static_cast<size_t>(profile)][record] = taken;
  return whole;
}

}  // namespace

StoreMerge MergeStores(const StoreData& base, const StoreData& ours, const StoreData& theirs,
                       ConflictWinner winner) {
  StoreMerge out;
  out.merged = ours;
  MergeMacros(base, ours, theirs, winner, out);
  // Ids as the keyboard gives them back; TakeRecord maps the keys onto them.
  for (size_t i = 0; i < out.merged.macros.size(); ++i)
    out.merged.macros[i].SetId(static_cast<uint16_t>(i + 1));

  for (int profile = 0; profile < kStoreProfileCount; ++profile) {
    for (uint16_t record = 0; record < kRecordsPerProfile; ++record) {
      const size_t global = GlobalRecordIndex(profile, record);
      const KeptRecord kept_ours = Kept(ours, profile, record);
      const KeptRecord kept_base = Kept(base, profile, record);
      const bool ours_changed = kept_ours != kept_base ||
                                ours.profiles[static_cast<size_t>(profile)][record] !=
                                    base.profiles[static_cast<size_t>(profile)][record] ||
                                ours.strings[global] != base.strings[global];
      const Pick pick =
          PickSide(kept_base, kept_ours, Kept(theirs, profile, record), ours_changed, winner);
      const bool whole =
          TakeRecord(pick.side == Side::kOurs ? ours : theirs, profile, record, out.merged);
      // Our key left playing a macro they deleted is lost as well.
      if (pick.conflict || (!whole && pick.side == Side::kOurs && ours_changed))
        out.conflicts.push_back({MergeConflict::Kind::kKey, profile, record, {}});
    }
  }
  return out;
}

}  // namespace kelvoran::model
