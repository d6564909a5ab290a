// SPDX-License-Identifier: GPL-3.0-or-later
// Two programs wrote the same keyboard: the three-way merge of what this
// program last knew the keyboard held (the base), its own store (ours) and
// what the keyboard holds now (theirs), record by record. A record is one
// key's function in one profile, or one macro (known by its name: the
// keyboard numbers macros by position, so ids do not survive another
// program's write). Pure functions over plain data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/profile_file.h"

namespace kelvoran::model {

// A record both sides changed, each differently.
struct MergeConflict {
  enum class Kind { kKey, kMacro };
  Kind kind = Kind::kKey;
  int profile = 0;       // kKey: 0..2
  uint16_t record = 0;   // kKey: the record index
  std::u16string macro;  // kMacro: its name

  bool operator==(const MergeConflict&) const = default;
};

struct StoreMerge {
  StoreData merged;
  // Settled for the winner; the caller says so or asks.
  std::vector<MergeConflict> conflicts;
};

// Who keeps a record both sides changed differently.
enum class ConflictWinner { kOurs, kTheirs };

// Records changed on one side only take that side; changed on both, the
// winner's is kept (ours unless told) and the record is listed. Records are compared as the
// keyboard keeps them (a text block is "disabled" there), so what a read cannot give back is not
// taken for another program's change. The merged macros are numbered as the keyboard would read
// them back (position + 1) and the keys that play them follow; a key left playing a macro neither
// side kept goes back to its factory function. Headers and texts come from ours.
StoreMerge MergeStores(const StoreData& base, const StoreData& ours, const StoreData& theirs,
                       ConflictWinner winner = ConflictWinner::kOurs);

}  // namespace kelvoran::model
