// SPDX-License-Identifier: GPL-3.0-or-later
// Reading back what was written: a byte the keyboard did not keep fails
// WriteAll, Restore and the return to factory settings, names the area, and
// leaves the changes pending; a keyboard that kept everything passes. Once
// the keyboard's areas are known, Apply sends only those that differ.
#include <gtest/gtest.h>

#include <string>

#include "device/command_protocol.h"
#include "device/device_lock.h"
#include "device/hid_device.h"
#include "model/keyboard_operations.h"
#include "model/profile_store.h"
#include "sim/factory_data.h"
#include "store_support.h"
#include "text/atomic_file.h"

namespace kelvoran::model {
namespace {

using sim::Area;
using testing::Disabled;
using testing::kFullCapacity;
using testing::kMatrixReports;
using testing::kReadMacros;
using testing::kReadMatrix;
using testing::kRecordA;
using testing::kWriteMacros;
using testing::kWriteMatrix;
using testing::MakeMacro;
using testing::RequestsOf;
using testing::StoreRig;

// An edit that changes every area WriteAll(true) sends.
void EditEverything(StoreData& data) {
  for (auto& profile : data.profiles)
    profile[kRecordA] = Disabled();
  data.macros = {MakeMacro(1, u"Kept", 5)};
}

struct FlipCase {
  const char* name;
  Area area;
  size_t offset;
  std::string inform;  // what the user is told
  std::string names;   // what the reason names
};

const FlipCase kFlipCases[] = {
    {"matrix of profile 1", Area::kMatrix1, 60, "STORE_VERIFY_MATRIX_FAILED 1", "profile 1"},
    {"matrix of profile 2", Area::kMatrix2, 0, "STORE_VERIFY_MATRIX_FAILED 2", "profile 2"},
    {"matrix of profile 3", Area::kMatrix3, 511, "STORE_VERIFY_MATRIX_FAILED 3", "profile 3"},
    {"macro area header", Area::kMacros, 2, "STORE_VERIFY_MACROS_FAILED", "macro area"},
    {"macro area actions", Area::kMacros, 40, "STORE_VERIFY_MACROS_FAILED", "macro area"},
};

TEST(VerifyWriteTest, AFlippedByteInEachWrittenAreaFailsAndIsRetried) {
  for (const FlipCase& c : kFlipCases) {
    SCOPED_TRACE(c.name);
    StoreRig rig(kFullCapacity);
    rig.ReadKeyboard();
    rig.store.Edit(EditEverything);
    ASSERT_TRUE(rig.keyboard().FlipByteAfterWrite(c.area, c.offset));

    const StoreStatus written = rig.store.Apply(true);
    EXPECT_FALSE(written);
    EXPECT_NE(written.reason().find(c.names), std::string::npos) << written.reason();
    EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{c.inform});
    EXPECT_TRUE(rig.store.ApplyPending());
    EXPECT_FALSE(rig.observer.apply_states.empty());
    EXPECT_TRUE(rig.observer.apply_states.back()) << "Apply must stay enabled";

    // The fault struck once: the retry writes everything again and passes.
    rig.rig.backend.ClearLog();
    EXPECT_TRUE(rig.store.Apply(true));
    EXPECT_FALSE(rig.store.ApplyPending());
    const auto requests = rig.rig.Requests();
    EXPECT_FALSE(RequestsOf(requests, kWriteMacros).empty()) << "a full write after a mismatch";
    EXPECT_EQ(RequestsOf(requests, kWriteMatrix).size(), 3 * kMatrixReports);
  }
}

TEST(VerifyWriteTest, AKeptWriteIsReadBackAndPasses) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  rig.store.Edit(EditEverything);
  ASSERT_TRUE(rig.store.Apply(true));
  EXPECT_TRUE(rig.prompt.informs.empty());
  const auto requests = rig.rig.Requests();
  EXPECT_EQ(RequestsOf(requests, kReadMatrix).size(), 3 * kMatrixReports);
  EXPECT_EQ(RequestsOf(requests, kReadMacros).size(), RequestsOf(requests, kWriteMacros).size());
}

TEST(VerifyWriteTest, WithoutVerificationNothingIsReadBack) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  rig.store.SetVerifiesWrites(false);
  rig.store.Edit(EditEverything);
  ASSERT_TRUE(rig.keyboard().FlipByteAfterWrite(Area::kMatrix1, 60));
  EXPECT_TRUE(rig.store.Apply(true));
  const auto requests = rig.rig.Requests();
  EXPECT_TRUE(RequestsOf(requests, kReadMatrix).empty());
  EXPECT_TRUE(RequestsOf(requests, kReadMacros).empty());
}

TEST(VerifyWriteTest, RestoreOfAFileTheKeyboardDidNotKeepFails) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  StoreData backup = rig.store.Data();
  EditEverything(backup);
  const auto file = rig.folders.temp.path() / "backup.fwc";
  ASSERT_TRUE(text::WriteFileAtomically(file, EncodeProfileFile(backup)));
  ASSERT_TRUE(rig.keyboard().FlipByteAfterWrite(Area::kMatrix3, 100));

  EXPECT_FALSE(rig.store.Restore(file));
  EXPECT_EQ(rig.prompt.informs.back(), "STORE_VERIFY_MATRIX_FAILED 3");
  EXPECT_TRUE(rig.store.ApplyPending());
}

TEST(VerifyWriteTest, FactoryMatrixTheKeyboardDidNotKeepFailsTheReset) {
  for (Area area : {Area::kMatrix1, Area::kMatrix2, Area::kMatrix3}) {
    SCOPED_TRACE(static_cast<int>(area));
    StoreRig rig(kFullCapacity);
    rig.ReadKeyboard();
    KeyboardOperations operations(rig.store, rig.access);
    ASSERT_TRUE(rig.keyboard().FlipByteAfterWrite(area, 10));
    const StoreStatus reset = operations.RestoreDefaults();
    EXPECT_FALSE(reset);
    EXPECT_NE(reset.reason().find("verification failed"), std::string::npos) << reset.reason();
  }
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  KeyboardOperations operations(rig.store, rig.access);
  EXPECT_TRUE(operations.RestoreDefaults());
  EXPECT_TRUE(rig.prompt.informs.empty());
}

// ---- Only what changed ----

// A keyboard with a full store, read as at arrival.
void FillAndRead(StoreRig& rig) {
  StoreRig writer(kFullCapacity);
  writer.ReadKeyboard();
  writer.store.Edit([](StoreData& data) {
    for (uint16_t id = 1; id <= 6; ++id)
      data.macros.push_back(MakeMacro(id, u"Long", 900));
  });
  ASSERT_TRUE(writer.store.Apply(true));
  for (Area area : {Area::kMatrix1, Area::kMatrix2, Area::kMatrix3, Area::kMacros})
    ASSERT_TRUE(rig.keyboard().PokeArea(area, 0, writer.keyboard().AreaBytes(area)));
  rig.ReadKeyboard();
}

// Another program on the same keyboard (a second protocol over the same
// node and lock folder, as kelvoranctl beside the tray program) writes
// `area` as `bytes` in a framed transfer of its own.
void WriteAsAnotherProgram(StoreRig& rig, Area area, const testing::Bytes& bytes) {
  device::HidDevice node(rig.rig.backend);
  ASSERT_TRUE(node.OpenHidInterface(rig.rig.backend.PathOf(sim::SimInterface::kVendor),
                                    {.read = true, .write = true}));
  device::CommandProtocol other(node, device::DeviceLockFactory(rig.rig.lock_folder.path()));
  other.SetConnected(true);
  const device::TransferFrame frame = other.BeginFrame();
  ASSERT_EQ(other.BeginWrite(), device::CommandResult::kSuccess);
  if (area == Area::kMacros) {
    ASSERT_EQ(other.WriteMacroArea(bytes), device::CommandResult::kSuccess);
  } else {
    const int profile = static_cast<int>(area) - static_cast<int>(Area::kMatrix1);
    ASSERT_EQ(other.WriteKeyMatrix(profile, bytes), device::CommandResult::kSuccess);
  }
  ASSERT_EQ(other.EndWrite(), device::CommandResult::kSuccess);
}

TEST(WriteChangedTest, OneKeyChangedSendsOnlyThatMatrix) {
  StoreRig rig(kFullCapacity);
  FillAndRead(rig);
  const int current = rig.store.GetCurrentProfile();
  ASSERT_GE(current, 0);
  rig.rig.backend.ClearLog();
  rig.store.Edit(
      [&](StoreData& data) { data.profiles[static_cast<size_t>(current)][kRecordA] = Disabled(); });
  ASSERT_TRUE(rig.store.Apply());
  const auto requests = rig.rig.Requests();
  EXPECT_TRUE(RequestsOf(requests, kWriteMacros).empty());
  EXPECT_EQ(RequestsOf(requests, kWriteMatrix).size(), kMatrixReports);
  EXPECT_EQ(testing::KeyboardRecords(rig, current)[kRecordA], Disabled());

  // All profiles asked for: the two unchanged ones stay unsent too.
  rig.rig.backend.ClearLog();
  rig.store.Edit([](StoreData& data) { data.profiles[2][kRecordA] = Disabled(); });
  ASSERT_TRUE(rig.store.Apply(true));
  EXPECT_EQ(RequestsOf(rig.rig.Requests(), kWriteMatrix).size(),
            current == 2 ? 0u : kMatrixReports);
  EXPECT_EQ(testing::KeyboardRecords(rig, 2)[kRecordA], Disabled());
}

TEST(WriteChangedTest, UnknownKeyboardGetsTheFullWrite) {
  struct Unknown {
    const char* name;
    void (*make_unknown)(StoreRig&);
  };
  const Unknown cases[] = {
      {"a failed write",
       [](StoreRig& rig) {
         rig.store.Edit(EditEverything);
         rig.rig.backend.AnswerWithStatus(1, 0xFE);
         ASSERT_FALSE(rig.store.Apply(true));
       }},
      {"a mismatch",
       [](StoreRig& rig) {
         rig.store.Edit(EditEverything);
         ASSERT_TRUE(rig.keyboard().FlipByteAfterWrite(Area::kMacros, 2));
         ASSERT_FALSE(rig.store.Apply(true));
       }},
      {"an unverified write",
       [](StoreRig& rig) {
         rig.store.SetVerifiesWrites(false);
         rig.store.Edit(EditEverything);
         ASSERT_TRUE(rig.store.Apply(true));
         rig.store.SetVerifiesWrites(true);
         rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = {}; });
       }},
      {"the keyboard's own reset",
       [](StoreRig& rig) {
         KeyboardOperations operations(rig.store, rig.access);
         (void)operations.FollowKeyboardReset();
         // The store follows the reset with nothing to apply; an edit after it.
         rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = {}; });
       }},
  };
  for (const Unknown& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRig rig(kFullCapacity);
    FillAndRead(rig);
    c.make_unknown(rig);
    rig.rig.backend.ClearLog();
    ASSERT_TRUE(rig.store.ApplyPending());
    ASSERT_TRUE(rig.store.Apply(true));
    const auto requests = rig.rig.Requests();
    EXPECT_FALSE(RequestsOf(requests, kWriteMacros).empty());
    EXPECT_EQ(RequestsOf(requests, kWriteMatrix).size(), 3 * kMatrixReports);
  }
}

// The tray program knows the keyboard; another program writes behind its
// back. The tray's next Apply of one key reads the keyboard again inside its
// frame and merges: the other program's change stays, the tray's goes, and
// only what the keyboard lacks is sent. A count that cannot be trusted reads
// again the same way.
TEST(WriteChangedTest, AnotherProgramsWriteIsMergedNotOverwritten) {
  struct Other {
    const char* name;
    Area area;  // what the other program changed
    size_t offset;
  };
  const Other cases[] = {
      {"their macro area", Area::kMacros, 40},  // inside the first macro
      {"their key matrix of another profile", Area::kMatrix3, 100},
      {"a write counter another version left garbled", Area::kMacros, 0},
  };
  for (const Other& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRig rig(kFullCapacity);
    FillAndRead(rig);
    const int current = rig.store.GetCurrentProfile();
    ASSERT_EQ(current, 0);
    testing::Bytes theirs = rig.keyboard().AreaBytes(c.area);
    if (c.offset == 0) {
      const auto file = device::DeviceLockFactory(rig.rig.lock_folder.path())
                            .LockFilePath(rig.rig.backend.PathOf(sim::SimInterface::kVendor));
      ASSERT_TRUE(text::WriteFileAtomically(file, "writes lots\n"));
    } else {
      if (c.area != Area::kMacros)
        theirs.resize(512);
      theirs[c.offset] ^= 0x01;
      WriteAsAnotherProgram(rig, c.area, theirs);
    }
    const testing::Bytes before = rig.keyboard().AreaBytes(c.area);

    rig.rig.backend.ClearLog();
    rig.store.Edit([&](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
    ASSERT_TRUE(rig.store.Apply());
    const auto requests = rig.rig.Requests();
    EXPECT_TRUE(RequestsOf(requests, kWriteMacros).empty());
    EXPECT_EQ(RequestsOf(requests, kWriteMatrix).size(), kMatrixReports);
    EXPECT_EQ(rig.keyboard().AreaBytes(c.area), before) << "their change stays";
    EXPECT_EQ(testing::KeyboardRecords(rig, 0)[kRecordA], Disabled());
    EXPECT_FALSE(rig.store.ApplyPending());
    // The store shows the keyboard as it is now.
    EXPECT_EQ(testing::KeyboardRecords(rig, 2), rig.store.Data().profiles[2]);
    const DecodedMacroArea held = DecodeMacroArea(rig.keyboard().AreaBytes(Area::kMacros), "M");
    ASSERT_EQ(held.macros.size(), rig.store.Macros().size());
    for (size_t i = 0; i < held.macros.size(); ++i)
      EXPECT_EQ(held.macros[i].Actions(), rig.store.Macros()[i].Actions());

    // Known again after that write: the next one-key Apply sends one matrix.
    rig.rig.backend.ClearLog();
    rig.store.Edit([&](StoreData& data) { data.profiles[0][kRecordA] = {}; });
    ASSERT_TRUE(rig.store.Apply());
    EXPECT_TRUE(RequestsOf(rig.rig.Requests(), kWriteMacros).empty());
    EXPECT_EQ(RequestsOf(rig.rig.Requests(), kWriteMatrix).size(), kMatrixReports);
    EXPECT_TRUE(RequestsOf(rig.rig.Requests(), kReadMacros).empty()) << "no second merge";
  }
}

// Both changed the same key. A command's change wins and says so once; the
// window asks before anything is sent, with the lock free meanwhile: keep
// ours, take theirs, or apply nothing and keep the edit.
TEST(WriteChangedTest, AKeyBothChangedIsTheUsersChoice) {
  using Choice = Prompter::Choice;
  const KeyAssignment theirs{AssignmentType::kKey, 0, 5};
  struct Case {
    const char* name;
    std::optional<Choice> choice;  // nullopt: a front end that does not ask
    bool applied;
    KeyAssignment on_keyboard;
    std::vector<std::string> informs;
  };
  const Case cases[] = {
      {"command line", std::nullopt, true, Disabled(), {"STORE_MERGE_KEPT_OURS"}},
      {"window, keep mine", Choice::kYes, true, Disabled(), {}},
      {"window, take theirs", Choice::kNo, true, theirs, {}},
      {"window, cancel", Choice::kCancel, false, theirs, {"STORE_MERGE_APPLY_CANCELLED"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StoreRig rig(kFullCapacity);
    FillAndRead(rig);
    StoreRig other(kFullCapacity);  // encodes the other program's choice
    other.ReadKeyboard();
    other.store.Edit([&](StoreData& data) { data.profiles[0][kRecordA] = theirs; });
    ASSERT_TRUE(other.store.Apply());
    const testing::Bytes other_matrix = other.keyboard().AreaBytes(Area::kMatrix1);
    WriteAsAnotherProgram(rig, Area::kMatrix1,
                          testing::Bytes(other_matrix.begin(), other_matrix.begin() + 512));
    ASSERT_EQ(testing::KeyboardRecords(rig, 0)[kRecordA], theirs);

    rig.store.Mirror().SetAsksOnConflict(c.choice.has_value());
    if (c.choice)
      rig.prompt.choices = {*c.choice};
    rig.prompt.informs.clear();
    rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
    EXPECT_EQ(static_cast<bool>(rig.store.Apply()), c.applied);
    EXPECT_EQ(testing::KeyboardRecords(rig, 0)[kRecordA], c.on_keyboard);
    EXPECT_EQ(rig.prompt.informs, c.informs);
    EXPECT_EQ(rig.prompt.questions.size(), c.choice ? 1u : 0u);
    // Applied, the store shows what the keyboard holds; cancelled, the edit
    // waits for the next Apply.
    EXPECT_EQ(rig.store.Data().profiles[0][kRecordA], c.applied ? c.on_keyboard : Disabled());
    EXPECT_EQ(rig.store.ApplyPending(), !c.applied);
  }
}

// Idle, the window's store follows another program's write; holding edits,
// it keeps them, says so once per write, and Apply merges.
TEST(WriteChangedTest, AnIdleStoreFollowsAnotherProgramsWrite) {
  using OtherWrites = KeyboardMirror::OtherWrites;
  StoreRig rig(kFullCapacity);
  FillAndRead(rig);
  KeyboardMirror& mirror = rig.store.Mirror();
  EXPECT_EQ(mirror.FollowOtherWrites(), OtherWrites::kNone);

  testing::Bytes theirs = rig.keyboard().AreaBytes(Area::kMatrix3);
  theirs.resize(512);
  theirs[100] ^= 0x01;
  WriteAsAnotherProgram(rig, Area::kMatrix3, theirs);
  EXPECT_EQ(mirror.FollowOtherWrites(), OtherWrites::kReloaded);
  EXPECT_EQ(rig.store.Data().profiles[2], testing::KeyboardRecords(rig, 2));
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_EQ(mirror.FollowOtherWrites(), OtherWrites::kNone) << "known now";

  rig.prompt.informs.clear();
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  theirs[100] ^= 0x01;
  WriteAsAnotherProgram(rig, Area::kMatrix3, theirs);
  EXPECT_EQ(mirror.FollowOtherWrites(), OtherWrites::kEditsKept);
  EXPECT_FALSE(mirror.OtherWritesToFollow()) << "said; nothing to look at until the next write";
  EXPECT_EQ(mirror.FollowOtherWrites(), OtherWrites::kNone);
  EXPECT_EQ(rig.prompt.informs, (std::vector<std::string>{"STORE_KEYBOARD_CHANGED"}));
  EXPECT_EQ(rig.store.Data().profiles[0][kRecordA], Disabled()) << "the edit stays";

  ASSERT_TRUE(rig.store.Apply());
  EXPECT_EQ(testing::KeyboardRecords(rig, 0)[kRecordA], Disabled());
  testing::Bytes held = rig.keyboard().AreaBytes(Area::kMatrix3);
  held.resize(512);
  EXPECT_EQ(held, theirs) << "their second write stays";
}

}  // namespace
}  // namespace kelvoran::model
