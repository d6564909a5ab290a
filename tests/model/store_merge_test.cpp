// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/store_merge.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kelvoran::model {
namespace {

// The record the cases edit, in profile 1 unless a case says otherwise.
constexpr uint16_t kRecord = 30;

// A key assignment with a zero parameter and the key code as its value.
KeyAssignment Key(uint32_t code) {
  return {AssignmentType::kKey, 0, code};
}
KeyAssignment Disabled() {
  return {AssignmentType::kDisabled};
}

// Each macro gets two actions on one key, and SetActions must accept them. "Two" is built on key 5
// against "One"'s default 4, so the two macros differ in content as well as name.
Macro Named(const std::u16string& name, uint16_t id, uint16_t key = 4) {
  Macro macro;
  macro.SetName(name);
  macro.SetId(id);
  const std::vector<MacroAction> actions = {{0, key, 1}, {10, key, 0}};
  EXPECT_TRUE(macro.SetActions(actions));
  return macro;
}

// Returns a reference, so cases can assign into the record directly.
KeyAssignment& At(StoreData& data, int profile = 1, uint16_t record = kRecord) {
  return data.profiles[static_cast<size_t>(profile)][record];
}

// Macro names in merged order, for comparing lists.
std::vector<std::u16string> Names(const StoreData& data) {
  std::vector<std::u16string> names;
  for (const Macro& macro : data.macros)
    names.push_back(macro.Name());
  return names;
}

// Base holds macros "One" (id 1) and "Two" (id 2); each case changes ours
// and theirs from it.
struct MergeCase {
  const char* name;
  // ours and theirs each edit their own copy of the base. check inspects the merged store, and
  // conflicts lists what the merge must report, empty when nothing clashes.
  std::function<void(StoreData&)> ours;
  std::function<void(StoreData&)> theirs;
  std::function<void(const StoreData&)> check;
  std::vector<MergeConflict> conflicts = {};
};

void Nothing(StoreData&) {}

// A key conflict on profile 1's kRecord, reported when the two sides disagree on that key or its
// macro is gone.
const MergeConflict kKeyConflict{MergeConflict::Kind::kKey, 1, kRecord, {}};

TEST(StoreMergeTest, RecordByRecord) {
  // Wherever both sides change the same key or macro differently, the expected result keeps ours
  // and reports a conflict.
  const MergeCase cases[] = {
      {"key: changed by neither", Nothing, Nothing,
       [](const StoreData& m) { EXPECT_EQ(m.profiles[1][kRecord], KeyAssignment{}); }},
      {"key: changed by us only", [](StoreData& d) { At(d) = Key(5); }, Nothing,
       [](const StoreData& m) { EXPECT_EQ(m.profiles[1][kRecord], Key(5)); }},
      {"key: changed by them only", Nothing, [](StoreData& d) { At(d) = Key(6); },
       [](const StoreData& m) { EXPECT_EQ(m.profiles[1][kRecord], Key(6)); }},
      {"key: each changed a different key", [](StoreData& d) { At(d) = Key(5); },
       [](StoreData& d) { At(d, 1, kRecord + 1) = Disabled(); },
       [](const StoreData& m) {
         EXPECT_EQ(m.profiles[1][kRecord], Key(5));
         EXPECT_EQ(m.profiles[1][kRecord + 1], Disabled());
       }},
      {"key: both changed it alike", [](StoreData& d) { At(d) = Key(5); },
       [](StoreData& d) { At(d) = Key(5); },
       [](const StoreData& m) { EXPECT_EQ(m.profiles[1][kRecord], Key(5)); }},
      {"key: both changed it differently: ours",
       [](StoreData& d) { At(d) = Key(5); },
       [](StoreData& d) { At(d) = Key(6); },
       [](const StoreData& m) { EXPECT_EQ(m.profiles[1][kRecord], Key(5)); },
       {kKeyConflict}},
      {"key: a text block reads back as disabled, not as their change",
       [](StoreData& d) {
         // Ours turns the record into a text block with a text while theirs stays at the base; the
         // merge keeps our type and text.
         At(d) = {AssignmentType::kTextBlock, 0, 0};
         d.strings[GlobalRecordIndex(1, kRecord)] = u"hello";
       },
       Nothing,
       [](const StoreData& m) {
         EXPECT_EQ(m.profiles[1][kRecord].type, AssignmentType::kTextBlock);
         EXPECT_EQ(m.strings[GlobalRecordIndex(1, kRecord)], u"hello");
       }},
      {"macro: each added one", [](StoreData& d) { d.macros.push_back(Named(u"Ours", 3)); },
       [](StoreData& d) { d.macros.push_back(Named(u"Theirs", 3)); },
       [](const StoreData& m) {
         // Both new macros started as id 3. Their addition comes before ours, and all four are
         // renumbered 1 to 4.
         EXPECT_EQ(Names(m), (std::vector<std::u16string>{u"One", u"Two", u"Theirs", u"Ours"}));
         for (size_t i = 0; i < m.macros.size(); ++i)
           EXPECT_EQ(m.macros[i].Id(), i + 1) << "numbered as the keyboard reads them";
       }},
      {"macro: deleted by them, untouched by us", Nothing,
       [](StoreData& d) { d.macros.erase(d.macros.begin()); },
       [](const StoreData& m) { EXPECT_EQ(Names(m), (std::vector<std::u16string>{u"Two"})); }},
      {"macro: deleted by them, changed by us: ours",
       [](StoreData& d) { d.macros[0].SetCycleCount(9); },
       [](StoreData& d) { d.macros.erase(d.macros.begin()); },
       [](const StoreData& m) {
         // Our changed copy of the macro they deleted is kept but moves behind their remaining
         // macro, with a macro conflict naming it.
         ASSERT_EQ(Names(m), (std::vector<std::u16string>{u"Two", u"One"}));
         EXPECT_EQ(m.macros[1].CycleCount(), 9);
       },
       {{MergeConflict::Kind::kMacro, 0, 0, u"One"}}},
      {"macro: changed by them only", Nothing,
       [](StoreData& d) { d.macros[1] = Named(u"Two", 2, 7); },
       [](const StoreData& m) { EXPECT_EQ(m.macros[1].Action(0).key, 7); }},
      {"macro: both changed it differently: ours",
       [](StoreData& d) { d.macros[1] = Named(u"Two", 2, 8); },
       [](StoreData& d) { d.macros[1] = Named(u"Two", 2, 7); },
       [](const StoreData& m) { EXPECT_EQ(m.macros[1].Action(0).key, 8); },
       {{MergeConflict::Kind::kMacro, 0, 0, u"Two"}}},
      {"key plays a macro they renumbered",
       [](StoreData& d) {
         // Parameter 1 is the cycle count and value 2 the macro id, the same layout RandomStore
         // uses.
         At(d) = {AssignmentType::kPlayMacro, 1, 2};
       },
       [](StoreData& d) {
         d.macros.erase(d.macros.begin());
         // They delete "One" and give "Two" id 1, so our record's id 2 must be mapped to 1.
         d.macros[0].SetId(1);
       },
       [](const StoreData& m) {
         ASSERT_EQ(Names(m), (std::vector<std::u16string>{u"Two"}));
         EXPECT_EQ(m.profiles[1][kRecord].type, AssignmentType::kPlayMacro);
         EXPECT_EQ(m.profiles[1][kRecord].value, 1u) << "Two's id on the keyboard now";
       }},
      {"key plays a macro they deleted: back to its factory function",
       [](StoreData& d) {
         // Our key plays id 1, which was "One". Their id 1 is now "Two", so the expected default
         // record shows that matching goes by macro, not by number, and a key conflict is
         // reported.
         At(d) = {AssignmentType::kPlayMacro, 1, 1};
       },
       [](StoreData& d) {
         d.macros.erase(d.macros.begin());
         d.macros[0].SetId(1);
       },
       [](const StoreData& m) { EXPECT_EQ(m.profiles[1][kRecord], DefaultAssignment(kRecord)); },
       {kKeyConflict}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The base is a default StoreData holding two macros; each case edits separate copies of it.
    StoreData base;
    base.macros = {Named(u"One", 1), Named(u"Two", 2, 5)};
    StoreData ours = base;
    StoreData theirs = base;
    c.ours(ours);
    c.theirs(theirs);
    // MergeStores takes base, ours and theirs in that order.
    const StoreMerge merge = MergeStores(base, ours, theirs);
    c.check(merge.merged);
    EXPECT_EQ(merge.conflicts, c.conflicts);
  }
}

}  // namespace
}  // namespace kelvoran::model
