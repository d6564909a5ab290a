// SPDX-License-Identifier: GPL-3.0-or-later
// What Apply will change: the differences between the working store (the
// user's edits) and what the keyboard holds, one line per key whose function
// changes and per macro added, changed or removed, with the amount Apply
// writes. Keys are described in the words `kelvoranctl keys` uses
// (DescribeAssignment). Each line can be put back on its own, as an ordinary
// edit of the working store. Pure functions over plain data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/profile_file.h"

namespace kelvoran::model {

enum class ChangeKind { kKey, kMacroAdded, kMacroChanged, kMacroRemoved };

struct PendingChange {
  ChangeKind kind = ChangeKind::kKey;
  // kKey: the profile 0..2 and the record of the key.
  int profile = 0;
  uint16_t record = 0;
  // Macros: the id both sides know it by.
  uint16_t macro_id = 0;
  // kKey: the key's name and its function on the keyboard and in the store,
  // in words; macros: the macro's name (UTF-8).
  std::string name;
  std::string before;
  std::string after;
  // kKey: the action words 'assign' takes for both sides.
  std::string before_action;
  std::string after_action;

  bool operator==(const PendingChange&) const = default;
};

struct PendingChanges {
  // Keys of profile 0, 1, 2 in record order, then the macros by id.
  std::vector<PendingChange> lines;
  // What Apply writes for them: the key matrices and the macro area that
  // differ, with the begin and end commands around them.
  size_t reports = 0;
  size_t bytes = 0;

  bool empty() const { return lines.empty(); }
};

// The changes from `keyboard` to `working`. Only the keyboard's three profiles
// count; `default_matrix` is the keyboard's factory matrix, for the amount.
PendingChanges ListPendingChanges(const StoreData& keyboard, const StoreData& working,
                                  const TextLookup& lookup,
                                  const KeyMatrix& default_matrix = BuiltInDefaultMatrix());

// One line in words: "Caps Lock: Caps Lock → Left Ctrl", "Macro "Copy": added".
std::string PendingLineText(const PendingChange& change, const TextLookup& lookup);
// "Apply writes 12 reports (560 bytes) to the keyboard."
std::string PendingAmountText(const PendingChanges& changes, const TextLookup& lookup);

// A short summary (the Apply button's tooltip): the first `shown` lines, one
// a line, "...and N more" for the rest, then the amount; "CHANGES_NONE" when
// there is nothing.
std::string PendingSummaryText(const PendingChanges& changes, const TextLookup& lookup,
                               size_t shown);

// Puts back in `working` what `keyboard` holds for `change` and nothing else:
// the key's record (and its text), or the macro. A key left playing a macro
// that no longer exists falls back to its default. False when the line no
// longer applies (the store changed since it was listed).
bool RevertPendingChange(StoreData& working, const StoreData& keyboard,
                         const PendingChange& change);
// Whether RevertPendingChange would put the line back; changes nothing.
bool CanRevertPendingChange(const StoreData& working, const StoreData& keyboard,
                            const PendingChange& change);

}  // namespace kelvoran::model
