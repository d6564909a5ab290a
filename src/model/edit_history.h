// SPDX-License-Identifier: GPL-3.0-or-later
// The history of edits of the working store, for Undo and Redo. A step keeps
// only what an edit changed (records, texts, headers and the macros that
// moved or changed, before and after), so a history of many small steps costs
// little beside the 3 MB store. Pure data: the store holds the lock and names
// the steps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/key_matrix.h"
#include "model/key_table.h"
#include "model/profile_file.h"

namespace kelvoran::model {

struct RecordChange {
  uint16_t index = 0;  // global record index
  KeyAssignment before;
  KeyAssignment after;
};

struct TextChange {
  uint16_t index = 0;  // global record index
  std::optional<std::u16string> before;
  std::optional<std::u16string> after;
};

// Bytes [offset, offset + size) of the macro at `position`, which stayed
// there; the window spans the first to the last byte that differs.
struct MacroPatch {
  uint16_t position = 0;
  uint16_t offset = 0;
  std::vector<uint8_t> before;
  std::vector<uint8_t> after;
};

// The parts only some edits touch; a key's function needs none of them.
struct StepExtras {
  std::optional<std::pair<FileHeader, FileHeader>> file_header;
  std::optional<std::pair<KeyHeader, KeyHeader>> key_header;
  std::vector<TextChange> texts;
  // Macros that stayed at their position and changed.
  std::vector<MacroPatch> patches;
  // At `splice`, `removed` became `inserted` (each macro without its zero
  // tail); the list had `macros_before` and then `macros_after` entries.
  size_t splice = 0;
  std::vector<std::vector<uint8_t>> removed;
  std::vector<std::vector<uint8_t>> inserted;
  size_t macros_before = 0;
  size_t macros_after = 0;
};

struct EditStep {
  uint64_t id = 0;  // set by the history; never reused
  std::string name;
  std::vector<RecordChange> records;
  std::unique_ptr<StepExtras> extras;  // null when only records changed

  bool ChangesMacros() const;
  // What the step holds in memory, its own size included.
  size_t Bytes() const;
};

// What changed from `before` to `after`; nothing when they are equal.
std::optional<EditStep> DiffStores(const StoreData& before, const StoreData& after);

// A menu name for the step: "Caps Lock → Left Ctrl" for one key, the macro's
// name for one macro added, renamed, deleted or edited, a count otherwise.
// `before` and `after` are the stores the step lies between.
std::string NameStep(const EditStep& step, const StoreData& before, const StoreData& after,
                     const TextLookup& lookup);

enum class StepDirection { kUndo, kRedo };
// Takes `data` across the step. False, with `data` unchanged, when `data` is
// not where the step leaves it (undo) or starts (redo): the store was
// changed outside the history.
bool ApplyStep(const EditStep& step, StepDirection direction, StoreData& data);

class EditHistory {
 public:
  struct Limits {
    size_t steps = 1000;
    size_t bytes = 16 * 1024 * 1024;
  };
  EditHistory() = default;
  explicit EditHistory(Limits limits) : limits_(limits) {}

  // A new step: the redo steps go, and the oldest steps too while the limits
  // are passed. A step larger than the whole byte limit clears the history.
  void Push(EditStep step);

  enum class Outcome { kDone, kNothing, kOutOfStep };
  struct Result {
    Outcome outcome = Outcome::kNothing;
    std::string name;  // the step's
  };
  // Out of step: the store no longer fits the history, which is cleared.
  Result Undo(StoreData& data);
  Result Redo(StoreData& data);

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  // Empty when there is none.
  std::string UndoName() const;
  std::string RedoName() const;
  // The newest step Undo would take back; 0 when none. Ids grow, so the
  // steps made after a moment are those above its id.
  uint64_t TopId() const;
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }
  bool Empty() const { return undo_.empty() && redo_.empty(); }
  size_t Bytes() const { return bytes_; }
  void Clear();

 private:
  Result Move(std::deque<EditStep>& from, std::deque<EditStep>& to, StepDirection direction,
              StoreData& data);
  void DropOldest();

  Limits limits_;
  std::deque<EditStep> undo_;  // oldest first
  std::deque<EditStep> redo_;  // the next to redo last
  size_t bytes_ = 0;
  uint64_t next_id_ = 1;
};

}  // namespace kelvoran::model
