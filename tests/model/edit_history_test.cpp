// SPDX-License-Identifier: GPL-3.0-or-later
// The store's history of edits: every kind of edit undone and redone back to
// the same bytes, its size for many small steps, its bounds, Apply and the
// reload that ends it.
#include "model/edit_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "store_support.h"

namespace kelvoran::model::testing {
namespace {

// Loaded once on first use and shared by every test in this file.
const text::Texts& English() {
  static const text::Texts texts = text::Texts::Fixed(KELVORAN_SOURCE_DIR "/data", 0);
  return texts;
}

// Lookup passed to key-name parsing and step naming, so names and messages come from the English
// texts.
TextLookup EnglishLookup() {
  return [](std::string_view key) { return English().Text(key); };
}

// Key name to key code to row. Calling value() on each result throws if a name or code does not
// resolve, so no row is ever made up.
uint16_t RowOf(std::string_view key_name) {
  return KeyCodeToRow(ResolveKeyName(key_name, EnglishLookup()).value()).value();
}

// Store edits as the windows and commands make them.
void Assign(ProfileStore& store, std::string_view key_name, std::string_view action) {
  const uint16_t row = RowOf(key_name);
  const MacroList macros = store.Macros();
  // The action is parsed against the store's current macros before Edit runs. On a failed parse
  // the ASSERT returns from Assign, so no edit is made.
  const AssignmentParse parsed = ParseAssignmentAction(action, row, macros, EnglishLookup());
  ASSERT_TRUE(parsed.ok()) << action;
  store.Edit([&](StoreData& data) { StoreAssignment(data, 0, row, parsed); });
}

// A store with macros, some of them played by keys, as the keyboard gave it.
struct HistoryRig {
  // The fixed seed 7 rebuilds the same store on every run. Replace sets it without making an edit,
  // and clearing ApplyPending lets the tests start from a store counted as already on the
  // keyboard.
  HistoryRig() {
    rig.ReadKeyboard();
    std::mt19937 random(7);
    StoreData data = RandomStore(random, rig.access.DefaultMatrix(),
                                 {.max_macros = 6, .max_actions = 30, .with_texts = false});
    // Cases index macros[0] to macros[2], so extra macros with ids from 20 up are added until
    // there are at least four.
    while (data.macros.size() < 4)
      data.macros.push_back(MakeMacro(static_cast<uint16_t>(data.macros.size() + 20), u"Extra", 5));
    rig.store.Working().Replace([&](StoreData& working) { working = data; });
    rig.store.SetApplyPending(false);
  }
  StoreRig rig;
  ProfileStore& store() { return rig.store; }
};

// The keys, texts and macros; the file header carries the working file's
// edit mark, which every save of an edit sets.
void ExpectSameContent(const StoreData& actual, const StoreData& expected) {
  EXPECT_EQ(actual.profiles, expected.profiles);
  EXPECT_EQ(actual.strings, expected.strings);
  EXPECT_TRUE(actual.macros == expected.macros);
}

struct EditCase {
  const char* what;
  std::function<void(HistoryRig&)> edit;
};

// For each edit kind, take the start and edited snapshots as data and encoded bytes. Undo every
// history step and check one more undo does nothing, then redo every step and check one more redo
// does nothing, comparing both ways. Then undo again. No message may be shown to the user
// throughout.
TEST(EditHistoryTest, EveryKindOfEditIsUndoneAndRedoneToTheSameBytes) {
  TempDir files;
  const std::filesystem::path backup = files.path() / "backup.kpf";
  const std::vector<EditCase> cases = {
      {"key function", [](HistoryRig& h) { Assign(h.store(), "CAPS", "key:LCTRL"); }},
      {"key disabled", [](HistoryRig& h) { Assign(h.store(), "A", "disabled"); }},
      {"macro added",
       [](HistoryRig& h) {
         h.store().Edit([](StoreData& data) {
           const std::vector<MacroAction> actions(12, MacroAction{5, 30, MacroAction::kPress});
           ASSERT_EQ(AddMacro(data.macros, u"Added", actions, 2).error, AddMacroError::kNone);
         });
       }},
      {"macro renamed",
       [](HistoryRig& h) {
         h.store().Edit([](StoreData& data) { data.macros[1].SetName(u"New"); });
       }},
      {"macro deleted while keys play it",
       [](HistoryRig& h) {
         h.store().Edit([](StoreData& data) {
           data.Record(GlobalRecordIndex(0, 5)) =
               KeyAssignment{AssignmentType::kPlayMacro, 1, data.macros[0].Id(), 0, 0};
         });
         // Two Edit calls here, so this case's HistorySteps can exceed one, which the loops below
         // must cover.
         h.store().Edit([](StoreData& data) { ASSERT_TRUE(DeleteMacro(data, 0).deleted); });
       }},
      {"macro edited",
       [](HistoryRig& h) {
         h.store().Edit([](StoreData& data) {
           std::vector<MacroAction> actions = data.macros[2].Actions();
           actions.push_back({100, 44, MacroAction::kRelease});
           ASSERT_TRUE(data.macros[2].SetActions(actions));
         });
       }},
      {"backup restored", [&](HistoryRig& h) { ASSERT_TRUE(h.store().Restore(backup)); }},
      {"import",
       [](HistoryRig& h) {
         std::mt19937 random(99);
         const StoreData imported = RandomStore(random, h.rig.access.DefaultMatrix());
         h.store().Edit(
             [&](StoreData& data) {
               data.profiles = imported.profiles;
               data.strings = imported.strings;
               data.macros = imported.macros;
             },
             "imported");
       }},
      {"profile reset to defaults", [](HistoryRig& h) { h.store().ResetProfileAssignments(0); }},
      {"keyboard reset to defaults",
       [](HistoryRig& h) { h.store().ResetKeyboardProfileAssignments(); }},
  };
  {
    std::mt19937 random(3);
    StoreRig source;
    StoreData other = RandomStore(random, source.access.DefaultMatrix());
    // The backup is a different random store from seed 3, so restoring it is a real change that
    // undo must reverse.
    WriteBytes(backup, [&] {
      const std::string bytes = EncodeProfileFile(other);
      return Bytes(bytes.begin(), bytes.end());
    }());
  }

  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.what);
    HistoryRig h;
    WorkingStore& working = h.store().Working();
    // Encoding sets the text records' offsets, as every save does.
    const std::string start_bytes = h.store().EncodeStore();
    const StoreData start = h.store().Data();
    c.edit(h);
    const std::string edited_bytes = h.store().EncodeStore();
    const StoreData edited = h.store().Data();
    const size_t steps = working.HistorySteps();
    ASSERT_GE(steps, 1u);
    // Having at least one step and data that really changed keeps a case from passing without
    // testing anything.
    ASSERT_NE(edited, start);

    for (size_t i = 0; i < steps; ++i)
      ASSERT_TRUE(working.Undo().done);
    EXPECT_FALSE(working.Undo().done);
    ExpectSameContent(h.store().Data(), start);
    EXPECT_EQ(h.store().EncodeStore(), start_bytes);

    for (size_t i = 0; i < steps; ++i)
      ASSERT_TRUE(working.Redo().done);
    EXPECT_FALSE(working.Redo().done);
    ExpectSameContent(h.store().Data(), edited);
    EXPECT_EQ(h.store().EncodeStore(), edited_bytes);

    for (size_t i = 0; i < steps; ++i)
      ASSERT_TRUE(working.Undo().done);
    EXPECT_EQ(h.store().EncodeStore(), start_bytes);
    EXPECT_TRUE(h.rig.prompt.informs.empty());
  }
}

// DiffStores gives a step for each case, and NameStep names it from the before and after stores. A
// single key reads "key → action" whatever its profile, macro edits carry the macro's name, and
// three changed records give a count. Identical stores give no step.
TEST(EditHistoryTest, StepsAreNamedAsTheWindowNamesKeysAndMacros) {
  StoreData before = EmptyStore();
  before.macros.push_back(MakeMacro(1, u"Boss", 4));
  struct NameCase {
    const char* what;
    std::function<void(StoreData&)> edit;
    std::string name;
  };
  const uint16_t caps = RowOf("CAPS");
  const std::vector<NameCase> cases = {
      {"key",
       [&](StoreData& data) {
         data.Record(GlobalRecordIndex(0, caps)) =
             KeyAssignment{AssignmentType::kKey, 0, kKeyLeftCtrl, 0, 0};
       },
       "Caps Lock → Left Ctrl"},
      {"key of another profile disabled",
       [&](StoreData& data) {
         data.Record(GlobalRecordIndex(1, caps)).type = AssignmentType::kDisabled;
       },
       "Caps Lock → Disabled"},
      {"macro added", [](StoreData& data) { data.macros.push_back(MakeMacro(2, u"Fire", 3)); },
       "Macro added: Fire"},
      {"macro renamed", [](StoreData& data) { data.macros[0].SetName(u"Chief"); },
       "Macro renamed: Boss → Chief"},
      {"macro deleted", [](StoreData& data) { data.macros.clear(); }, "Macro deleted: Boss"},
      {"macro edited",
       [](StoreData& data) { ASSERT_TRUE(data.macros[0].SetActions(std::vector<MacroAction>(2))); },
       "Macro edited: Boss"},
      {"several keys",
       [](StoreData& data) {
         for (size_t record = 0; record < 3; ++record)
           data.Record(record).type = AssignmentType::kDisabled;
       },
       "Keys changed: 3"},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.what);
    StoreData after = before;
    c.edit(after);
    const std::optional<EditStep> step = DiffStores(before, after);
    ASSERT_TRUE(step.has_value());
    EXPECT_EQ(NameStep(*step, before, after, EnglishLookup()), c.name);
  }
  EXPECT_FALSE(DiffStores(before, before).has_value());
}

// A thousand edits to one record, cycling over 20 key codes, are each kept as a separate step.
// Together they stay under 1 MiB, about 1048 bytes per step on average at most.
TEST(EditHistoryTest, AThousandSingleKeyStepsTakeLessThanAMegabyte) {
  HistoryRig h;
  h.store().SetWritesWorkingFile(false);  // a thousand saves prove nothing here
  WorkingStore& working = h.store().Working();
  const uint16_t caps = RowOf("CAPS");
  for (uint32_t i = 0; i < 1000; ++i) {
    h.store().Edit([&](StoreData& data) {
      data.Record(GlobalRecordIndex(0, caps)) =
          KeyAssignment{AssignmentType::kKey, 0, 0x1E + i % 20, 0, 0};
    });
  }
  EXPECT_EQ(working.HistorySteps(), 1000u);
  EXPECT_LT(working.HistoryBytes(), 1024u * 1024u);
}

// With a 3-step limit, only the last 3 of 5 pushes are undoable. With a byte budget of twice one
// step, only 2 are kept and the total stays within it.
TEST(EditHistoryTest, TheHistoryIsBoundedByStepsAndBytes) {
  const auto key_step = [](uint32_t value) {
    StoreData before = EmptyStore();
    StoreData after = before;
    after.Record(0) = KeyAssignment{AssignmentType::kKey, 0, value, 0, 0};
    return *DiffStores(before, after);
  };
  EditHistory by_steps({.steps = 3, .bytes = 1 << 20});
  for (uint32_t i = 1; i <= 5; ++i)
    by_steps.Push(key_step(i));
  EXPECT_EQ(by_steps.UndoCount(), 3u);

  // The byte budget is measured from the first key step's size.
  const size_t one = key_step(1).Bytes();
  EditHistory by_bytes({.steps = 100, .bytes = one * 2});
  for (uint32_t i = 1; i <= 5; ++i)
    by_bytes.Push(key_step(i));
  EXPECT_EQ(by_bytes.UndoCount(), 2u);
  EXPECT_LE(by_bytes.Bytes(), one * 2);

  // A step larger than everything allowed cannot be kept, nor can what came
  // before it be undone across it.
  EditHistory tiny({.steps = 100, .bytes = one / 2});
  tiny.Push(key_step(1));
  EXPECT_TRUE(tiny.Empty());
  EXPECT_EQ(tiny.Bytes(), 0u);
}

TEST(EditHistoryTest, UndoAfterApplyMakesApplyPendingAgain) {
  HistoryRig h;
  ASSERT_TRUE(h.store().Apply(true));
  const KeyAssignment original = h.store().Assignment(0, RowOf("CAPS"));
  Assign(h.store(), "CAPS", "key:LCTRL");
  ASSERT_TRUE(h.store().Apply());
  EXPECT_FALSE(h.store().ApplyPending());

  // Undoing a step that Apply had already sent makes Apply pending again and triggers a repaint.
  // The next Apply writes the original Caps Lock record back to the keyboard.
  ASSERT_TRUE(h.store().Working().Undo().done);
  EXPECT_TRUE(h.store().ApplyPending());
  EXPECT_GT(h.rig.observer.repaints, 0);
  ASSERT_TRUE(h.store().Apply());
  EXPECT_FALSE(h.store().ApplyPending());
  EXPECT_EQ(KeyboardRecords(h.rig, 0)[RowOf("CAPS")], original);

  // Redo after that Apply is an edit again too.
  ASSERT_TRUE(h.store().Working().Redo().done);
  EXPECT_TRUE(h.store().ApplyPending());
}

// The mark is taken after the first Assign. UndoTo takes back only the two later steps and
// restores the mark. A second UndoTo finds nothing newer, and both undone steps stay redoable.
TEST(EditHistoryTest, UndoToTakesBackOnlyTheStepsSinceTheMark) {
  HistoryRig h;
  WorkingStore& working = h.store().Working();
  Assign(h.store(), "CAPS", "key:LCTRL");
  const StoreData at_mark = h.store().Data();
  const uint64_t mark = working.HistoryMark();
  Assign(h.store(), "A", "key:B");
  Assign(h.store(), "B", "disabled");
  const StoreData last = h.store().Data();
  working.UndoTo(mark);
  EXPECT_EQ(h.store().Data(), at_mark);
  EXPECT_EQ(working.HistoryMark(), mark);
  working.UndoTo(mark);  // nothing newer: nothing taken back
  EXPECT_EQ(h.store().Data(), at_mark);
  ASSERT_TRUE(working.Redo().done);
  ASSERT_TRUE(working.Redo().done);
  EXPECT_EQ(h.store().Data(), last);
}

// When the keyboard already holds the store, a reload keeps the one history step and says nothing.
// After Replace changes record 3 outside the history, the reload replaces the store, clears the
// history and shows HISTORY_CLEARED once.
TEST(EditHistoryTest, AReloadThatReplacesTheStoreClearsTheHistoryAndSaysSo) {
  StoreRig rig;
  rig.ReadKeyboard();
  Assign(rig.store, "CAPS", "key:LCTRL");
  ASSERT_TRUE(rig.store.Apply());

  // The keyboard holds what the store holds: nothing is replaced.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  EXPECT_EQ(rig.store.Working().HistorySteps(), 1u);
  EXPECT_TRUE(rig.prompt.informs.empty());

  // The store strayed from the keyboard without an edit: the reload replaces it.
  rig.store.Working().Replace(
      [](StoreData& data) { data.Record(3).type = AssignmentType::kDisabled; });
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  EXPECT_EQ(rig.store.Working().HistorySteps(), 0u);
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("HISTORY_CLEARED")});
  EXPECT_FALSE(rig.store.Working().Undo().done);
}

// Replace changes the very record the Caps Lock step touched. Undo then refuses and leaves the
// merged data as it is. It reports HISTORY_OUT_OF_STEP and empties the history, so later undos
// cannot apply stale steps.
TEST(EditHistoryTest, AStoreChangedOutsideTheHistoryIsNotUndoneOver) {
  HistoryRig h;
  Assign(h.store(), "CAPS", "key:LCTRL");
  // Another program's write merged into the same record.
  h.store().Working().Replace([](StoreData& data) {
    data.Record(GlobalRecordIndex(0, RowOf("CAPS"))).type = AssignmentType::kDisabled;
  });
  const StoreData merged = h.store().Data();
  EXPECT_FALSE(h.store().Working().Undo().done);
  EXPECT_EQ(h.store().Data(), merged);
  EXPECT_EQ(h.rig.prompt.informs, std::vector<std::string>{TextOf("HISTORY_OUT_OF_STEP")});
  EXPECT_EQ(h.store().Working().HistorySteps(), 0u);
}

}  // namespace
}  // namespace kelvoran::model::testing
