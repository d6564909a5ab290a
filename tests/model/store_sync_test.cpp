// SPDX-License-Identifier: GPL-3.0-or-later
// The profile store against the simulated keyboard: WriteAll, reading the
// keyboard back, profile switching, reload, restore and apply.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <random>

#include "model/byte_order.h"
#include "model/profile_params.h"
#include "model/profile_store.h"
#include "sim/factory_data.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using sim::Area;
using testing::Bytes;
using testing::Disabled;
using testing::FormatErrorText;
using testing::kBegin;
using testing::kEnd;
using testing::KeyboardRecords;
using testing::kFullCapacity;
using testing::kMatrixReports;
using testing::kReadInfo;
using testing::kReadMacros;
using testing::kReadMatrix;
using testing::kRecordA;
using testing::kWriteInfo;
using testing::kWriteMacros;
using testing::kWriteMatrix;
using testing::MakeMacro;
using testing::ReadBytes;
using testing::RequestsOf;
using testing::StoreRig;
using testing::TextOf;
using testing::WriteBytes;

// Profile 0 maps to the first matrix area and 1 to the second; any other value, including one
// outside 0..2, maps to the third.
Area MatrixArea(int profile) {
  return profile == 0 ? Area::kMatrix1 : profile == 1 ? Area::kMatrix2 : Area::kMatrix3;
}

// Makes `profile` the keyboard's active one as its own key combination would.
void SwitchKeyboard(StoreRig& rig, int profile) {
  // The press changes the active profile inside the simulated keyboard without the host taking
  // part. ASSERT_TRUE in this void helper returns from the helper only, not from the calling test.
  ASSERT_TRUE(rig.keyboard().PressProfileSwitch(profile));
  // Clearing the cached profile to -1 makes the access read the active profile from the keyboard
  // again. Without it, the cache would still answer with the profile that was active before the
  // press.
  rig.access.SetCachedProfile(-1);
}

// Round trip of random stores. Each is written with WriteAll, read back from the keyboard into a
// file, and decoded, then compared record by record with what the keyboard is known to carry
// unchanged.
TEST(StoreSyncTest, WriteAllThenReadBackGivesTheSameStore) {
  // A fixed seed gives every run the same twelve stores, so a failing round can be reproduced from
  // its trace number.
  std::mt19937 random(7411);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    // Full capacity (255 macro units) keeps any random macro set from hitting the too-long or
    // space-tight paths, so each round writes names and actions.
    StoreRig rig(kFullCapacity);
    // The store refuses to write until it has read the keyboard, as
    // StoreSyncTest.StoreNeverReadIsNotWritten shows.
    rig.ReadKeyboard();
    const StoreData data = testing::RandomStore(random, rig.access.DefaultMatrix());
    // The edit replaces the whole working data, matrices, macros and texts alike.
    rig.store.Edit([&](StoreData& working) { working = data; });
    ASSERT_TRUE(rig.store.WriteAll(true));
    // No message at all: with full capacity, neither the too-long nor the space-tight notice may
    // appear.
    EXPECT_TRUE(rig.prompt.informs.empty());

    const auto path = rig.folders.temp.path() / "read.fwc";
    ASSERT_TRUE(rig.store.ReadDeviceToFile(path));
    std::optional<StoreData> back = DecodeProfileFile(ReadBytes(path));
    ASSERT_TRUE(back);
    for (size_t p = 0; p < 3; ++p) {
      // Launch-program, text-block and play-macro records do not come back exactly as stored, so
      // each of profiles 0..2 is compared with their keyboard form instead of with the data
      // itself.
      const ProfileAssignments expected = testing::ExpectedAfterKeyboard(data.profiles[p]);
      for (size_t r = 0; r < kRecordsPerProfile; ++r)
        ASSERT_EQ(back->profiles[p][r], expected[r]) << "profile " << p << " record " << r;
    }
    // The keyboard holds three matrices, so the fourth profile of the decoded file is always empty
    // whatever the store held there.
    EXPECT_EQ(back->profiles[3], ProfileAssignments{});
    EXPECT_EQ(back->macros, data.macros);
    // Texts are never read back from the keyboard, so the decoded file carries none even when the
    // random store had launch-program or text-block records.
    EXPECT_EQ(back->TextTotal(), 0u);
  }
}

TEST(StoreSyncTest, TooLittleCapacitySendsNothing) {
  // One capacity unit is 128 bytes, smaller than the 134-byte macro area below.
  StoreRig rig({.macro_capacity_units = 1});  // 128 bytes
  rig.ReadKeyboard();
  const std::vector<Bytes> before = {rig.keyboard().AreaBytes(Area::kMatrix1),
                                     rig.keyboard().AreaBytes(Area::kMacros)};
  rig.store.Edit([](StoreData& data) {
    data.macros = {MakeMacro(1, u"Long", 28)};  // 16 + 2 + 4 + 112 = 134 bytes
    // A matrix edit alongside the macro shows that the size check stops the matrix as well, not
    // just the macro area.
    data.profiles[0][kRecordA] = Disabled();
  });

  StoreStatus status = rig.store.WriteAll(true);
  EXPECT_FALSE(status);
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("EXTRA_MACRO_TOO_LONG")});
  // Not even a begin request goes out: the size check runs before any transfer, so the keyboard
  // never sees an open frame.
  EXPECT_TRUE(rig.rig.Requests().empty());
  EXPECT_EQ(rig.keyboard().AreaBytes(Area::kMatrix1), before[0]);
  EXPECT_EQ(rig.keyboard().AreaBytes(Area::kMacros), before[1]);
}

TEST(StoreSyncTest, NamesLeftOutWhenOnlyTheActionsFit) {
  // With 128 bytes, the 25-action macro fits only without its name: 122 bytes fit, but 130 do not.
  StoreRig rig({.macro_capacity_units = 1});
  rig.ReadKeyboard();
  // 16 + 2 + 4 + 100 = 122 bytes without the name, 130 with it.
  rig.store.Edit([](StoreData& data) { data.macros = {MakeMacro(1, u"Name", 25)}; });

  // WriteAll(false) sends only the current profile's matrix with the macro area, which is enough
  // to exercise the name-dropping path.
  ASSERT_TRUE(rig.store.WriteAll(false));
  // Dropping the names is not a failure, but the user is told once that space is tight.
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("EXTRA_PROFILE_SPACE_TIGHT")});
  const Bytes area = rig.keyboard().AreaBytes(Area::kMacros);
  // The 16-bit little-endian total at offset 2 is 16 + 2 + 4 + 25 × 4 = 122, the size without the
  // name.
  EXPECT_EQ(LoadLe16(area, 2), 122);  // total size
  // The 16-bit field at offset 6 is zero, so the area claims no names.
  EXPECT_EQ(LoadLe16(area, 6), 0);    // names flag

  const auto path = rig.folders.temp.path() / "read.fwc";
  ASSERT_TRUE(rig.store.ReadDeviceToFile(path));
  std::optional<StoreData> back = DecodeProfileFile(ReadBytes(path));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->macros.size(), 1u);
  // With no name on the keyboard, the decoder supplies "Macro " followed by the macro's id, here
  // 1.
  EXPECT_EQ(back->macros[0].Name(), u"Macro 1");
  EXPECT_EQ(back->macros[0].Actions(), rig.store.Macros()[0].Actions());
  // The store keeps the name.
  EXPECT_EQ(rig.store.Macros()[0].Name(), u"Name");
}

// One way of choosing the profiles for WriteAll, and the matrices the keyboard must receive for
// it.
struct ProfilesCase {
  const char* name;
  bool all_profiles;
  bool request;
  std::vector<int> written;  // profiles whose matrix the keyboard receives
};

// gtest uses this to print the parameter in failure messages, showing the case name instead of raw
// bytes.
void PrintTo(const ProfilesCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteAllProfilesTest : public ::testing::TestWithParam<ProfilesCase> {};

TEST_P(WriteAllProfilesTest, SendsTheMacroAreaAndTheChosenMatrices) {
  const ProfilesCase& c = GetParam();
  StoreRig rig;
  rig.ReadKeyboard();
  // Profile 1 is made active behind the store's back with the cache cleared. The CurrentOnly case
  // must therefore read the information block to learn which matrix to send.
  SwitchKeyboard(rig, 1);
  // Record A is disabled in every profile so that any matrix the keyboard receives differs from
  // its factory bytes, and the comparison below can tell written from untouched.
  rig.store.Edit([](StoreData& data) {
    for (int p = 0; p < 3; ++p)
      data.profiles[static_cast<size_t>(p)][kRecordA] = Disabled();
  });
  if (c.request)
    rig.store.RequestAllProfiles();
  // The log is cleared after the setup reads, so only WriteAll's own requests are counted.
  rig.rig.backend.ClearLog();
  const std::vector<Bytes> matrices_before = {rig.keyboard().AreaBytes(Area::kMatrix1),
                                              rig.keyboard().AreaBytes(Area::kMatrix2),
                                              rig.keyboard().AreaBytes(Area::kMatrix3)};

  ASSERT_TRUE(rig.store.WriteAll(c.all_profiles));

  // Reading the active profile when only its matrix goes, then one frame:
  // begin, the macro area, the matrices, end, and the read-back of each.
  std::vector<Bytes> requests = rig.rig.Requests();
  // Only the current-profile case has to ask for the active profile first. That read comes before
  // the frame and is taken off so the frame checks line up in every case.
  if (c.written.size() == 1) {
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(testing::CommandOf(requests.front()), kReadInfo);
    requests.erase(requests.begin());
  }
  // A frame holds at least begin, the macro area and end.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(testing::CommandOf(requests.front()), kBegin);
  EXPECT_EQ(testing::CommandOf(requests[1]), kWriteMacros);
  // The search runs from the back for the last end request. Everything after it must be read-back,
  // checked on the next lines.
  const auto end = std::find_if(requests.rbegin(), requests.rend(), [](const Bytes& request) {
    return testing::CommandOf(request) == kEnd;
  });
  ASSERT_NE(end, requests.rend());
  EXPECT_TRUE(std::all_of(requests.rbegin(), end, [](const Bytes& request) {
    return testing::CommandOf(request) == kReadMatrix || testing::CommandOf(request) == kReadMacros;
  }));
  // Each matrix goes in kMatrixReports pieces: 512 bytes in 56-byte reports needs ten, since nine
  // carry only 504. Each matrix is both written and read back that many times.
  EXPECT_EQ(RequestsOf(requests, kReadMatrix).size(), kMatrixReports * c.written.size());
  EXPECT_EQ(RequestsOf(requests, kWriteMatrix).size(), kMatrixReports * c.written.size());
  EXPECT_EQ(RequestsOf(requests, kBegin).size(), 1u);
  EXPECT_EQ(RequestsOf(requests, kEnd).size(), 1u);
  // Every write went inside the begin/end frame; the keyboard counted none outside it.
  EXPECT_EQ(rig.keyboard().Stats().unframed_writes, 0u);

  for (int p = 0; p < 3; ++p) {
    const bool written = std::find(c.written.begin(), c.written.end(), p) != c.written.end();
    // A matrix changed exactly when its profile is in the case's list. That proves the unchosen
    // ones were not touched.
    EXPECT_EQ(rig.keyboard().AreaBytes(MatrixArea(p)) != matrices_before[static_cast<size_t>(p)],
              written)
        << "profile " << p;
  }
  // A successful WriteAll consumes the all-profiles request, whether or not it was the reason all
  // three matrices went.
  EXPECT_FALSE(rig.store.AllProfilesRequested());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Choices, WriteAllProfilesTest, ::testing::Values(
    ProfilesCase{"CurrentOnly", false, false, {1}},
    ProfilesCase{"AllByArgument", true, false, {0, 1, 2}},
    ProfilesCase{"AllByRequest", false, true, {0, 1, 2}}),
    [](const ::testing::TestParamInfo<ProfilesCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(StoreSyncTest, UnknownActiveProfileSendsNothingAndKeepsApply) {
  StoreRig rig;
  rig.ReadKeyboard();
  // With the cache cleared, Apply has to read the information block to find the current profile.
  rig.access.SetCachedProfile(-1);
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  // The next answer carries a failing status, so that read fails and the current profile stays
  // unknown.
  rig.rig.backend.AnswerWithStatus(1, 0xFF);  // the information block cannot be read

  // Without a known current profile, Apply does not know which matrix to send, so it sends
  // nothing: no frame, macro area or matrix.
  EXPECT_FALSE(rig.store.Apply());
  // Apply stays pending so the user can try again once the keyboard answers.
  EXPECT_TRUE(rig.store.ApplyPending());
  const std::vector<Bytes> requests = rig.rig.Requests();
  EXPECT_TRUE(RequestsOf(requests, kBegin).empty());
  EXPECT_TRUE(RequestsOf(requests, kWriteMacros).empty());
  EXPECT_TRUE(RequestsOf(requests, kWriteMatrix).empty());
}

TEST(StoreSyncTest, FailedTransferKeepsTheAllProfilesRequest) {
  StoreRig rig;
  rig.ReadKeyboard();
  rig.store.RequestAllProfiles();
  // The first command of the transfer is begin, so this makes the whole WriteAll fail before
  // anything is written.
  rig.rig.backend.AnswerWithStatus(1, 0xFF);  // the begin command
  EXPECT_FALSE(rig.store.WriteAll(false));
  // The request survives the failure, so the next WriteAll(false) still sends all three matrices.
  EXPECT_TRUE(rig.store.AllProfilesRequested());
  ASSERT_TRUE(rig.store.WriteAll(false));
  EXPECT_FALSE(rig.store.AllProfilesRequested());
}

TEST(StoreSyncTest, RefusedMatrixFailsTheWholeTransfer) {
  StoreRig rig;
  rig.ReadKeyboard();
  // The first matrix report after the macro area is refused; later ones
  // would be accepted.
  rig.rig.protocol.SetTrace([&](bool sent, std::span<const uint8_t, device::kReportSize> report) {
    if (sent && report[3] == kWriteMacros)
      rig.rig.backend.AnswerWithStatus(1, 0xFF);
  });
  // All three matrices would be sent, so a failure on the first one shows the rest are not
  // attempted.
  rig.store.RequestAllProfiles();

  StoreStatus status = rig.store.WriteAll(false);
  EXPECT_FALSE(status);
  // The failure reason has to name the profile, here as "profile 1", so the user learns where the
  // transfer stopped.
  EXPECT_NE(status.reason().find("profile 1"), std::string::npos) << status.reason();
  const std::vector<Bytes> requests = rig.rig.Requests();
  // Just the one refused matrix report went out: the transfer stops at the first refusal.
  EXPECT_EQ(RequestsOf(requests, kWriteMatrix).size(), 1u);
  // Even after the refusal, the last request closes the frame, and the keyboard confirms that no
  // frame is left open.
  EXPECT_EQ(testing::CommandOf(requests.back()), kEnd);
  EXPECT_FALSE(rig.keyboard().FrameOpen());
  // The all-profiles request is kept because the transfer did not finish.
  EXPECT_TRUE(rig.store.AllProfilesRequested());
}

TEST(StoreSyncTest, KeyboardWithoutMacroAreaReadsAsNoMacros) {
  StoreRig rig;
  // A fresh simulated keyboard starts with an erased macro area, which the reader must accept as
  // "no macros" rather than as damage.
  ASSERT_EQ(rig.keyboard().AreaBytes(Area::kMacros)[0], sim::kErasedMacroByte);
  const auto path = rig.folders.temp.path() / "read.fwc";
  // ReadDeviceToFile does not need the store to have read the keyboard first.
  ASSERT_TRUE(rig.store.ReadDeviceToFile(path));
  Bytes file = ReadBytes(path);
  // With no macros the file is 32832 bytes, the same size the working file takes when saved in
  // UserFolderTest.WorkingFileIsSavedOnlyOnceItExists.
  EXPECT_EQ(file.size(), 32832u);
  // The 16-bit little-endian field at offset 14 of the file reads zero for a keyboard without
  // macros.
  EXPECT_EQ(LoadLe16(file, 14), 0);
  // The factory record for key A decodes as the default assignment.
  EXPECT_EQ(DecodeProfileFile(file)->profiles[0][kRecordA], KeyAssignment{});
}

struct DamagedAreaCase {
  const char* name;
  // These bytes are poked over the start of an otherwise valid macro area, so each case has only
  // one defect.
  Bytes header;  // the first bytes of the macro area
};

void PrintTo(const DamagedAreaCase& c, std::ostream* out) {
  *out << c.name;
}

class DamagedMacroAreaTest : public ::testing::TestWithParam<DamagedAreaCase> {};

TEST_P(DamagedMacroAreaTest, ReadFailsAndWritesNothing) {
  StoreRig rig;
  // PokeArea changes the simulated keyboard's memory directly, without any host request.
  ASSERT_TRUE(rig.keyboard().PokeArea(Area::kMacros, 0, GetParam().header));
  const auto path = rig.folders.temp.path() / "read.fwc";
  StoreStatus status = rig.store.ReadDeviceToFile(path);
  EXPECT_FALSE(status);
  // The reason has to mention the macro area so the user knows which part of the keyboard is
  // unreadable.
  EXPECT_NE(status.reason().find("macro area"), std::string::npos) << status.reason();
  // The file is not created at all when the read fails, so a damaged keyboard leaves no partial
  // file behind.
  EXPECT_FALSE(std::filesystem::exists(path));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Areas, DamagedMacroAreaTest, ::testing::Values(
    DamagedAreaCase{"TotalBelowHeader", {0xAA, 0x55, 0x08, 0x00, 0x00, 0x00}},
    DamagedAreaCase{"TooManyMacros", {0xAA, 0x55, 0x20, 0x00, 0x65, 0x00}},
    DamagedAreaCase{"EntryOutside", {0xAA, 0x55, 0x20, 0x00, 0x01, 0x00, 0x00, 0x00,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0x00}}),
    [](const ::testing::TestParamInfo<DamagedAreaCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(StoreSyncTest, ReloadFromDeviceTakesTheKeyboardsStore) {
  StoreRig rig(kFullCapacity);
  // Put something on the keyboard through a second store.
  StoreRig writer(kFullCapacity);
  writer.ReadKeyboard();
  writer.store.Edit([](StoreData& data) {
    data.macros = {MakeMacro(1, u"One", 4)};
    data.profiles[2][kRecordA] = {AssignmentType::kPlayMacro, 1, 1};
  });
  ASSERT_TRUE(writer.store.WriteAll(true));
  const Bytes macros = writer.keyboard().AreaBytes(Area::kMacros);
  const Bytes matrix = writer.keyboard().AreaBytes(Area::kMatrix3);
  ASSERT_TRUE(rig.keyboard().PokeArea(Area::kMacros, 0, macros));
  ASSERT_TRUE(rig.keyboard().PokeArea(Area::kMatrix3, 0, matrix));

  // This unapplied edit of profile 0 must be dropped by the reload.
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  // Reload replaces the store with the keyboard's contents: the edit is gone, and the third
  // profile and macro come from the copied areas.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  EXPECT_FALSE(rig.store.ApplyPending());
  // The key buttons are repainted exactly once for the whole reload.
  EXPECT_EQ(rig.observer.repaints, 1);
  EXPECT_EQ(rig.store.Assignment(0, kRecordA), KeyAssignment{});
  EXPECT_EQ(rig.store.Assignment(2, kRecordA).type, AssignmentType::kPlayMacro);
  ASSERT_EQ(rig.store.Macros().size(), 1u);
  EXPECT_EQ(rig.store.Macros()[0].Name(), u"One");

  // The working file holds the same, and the user folder has its colour sets.
  std::optional<StoreData> file = DecodeProfileFile(ReadBytes(rig.store.WorkingFile()));
  ASSERT_TRUE(file);
  EXPECT_TRUE(*file == rig.store.Data());
  // The reload creates the per-user folder, with its colour-set files, if it is missing.
  EXPECT_TRUE(std::filesystem::exists(rig.folders.paths.UserColourSetFile(2)));
}

// A failed reload must not leave an empty store behind: the next Apply would
// erase every macro and assignment on the keyboard.
TEST(StoreSyncTest, FailedReloadKeepsStoreAndFileAndSaysSoOnce) {
  StoreRig rig(kFullCapacity);
  rig.ReadKeyboard();
  // The store and working file are kept as they were before the failing reloads, so both can be
  // compared afterwards.
  const StoreData before = rig.store.Data();
  const Bytes file_before = ReadBytes(rig.store.WorkingFile());
  // A disconnected protocol makes every reload fail before it can touch the store or file.
  rig.rig.protocol.SetConnected(false);

  EXPECT_FALSE(rig.store.ReloadFromDevice(false));
  EXPECT_FALSE(rig.store.ReloadFromDevice(false));
  // Two failures give a single message: a repeated failure is not told again until a reload
  // succeeds.
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("STORE_RELOAD_FAILED")});
  // A failed reload keeps the store and the working file exactly as they were.
  EXPECT_TRUE(rig.store.Data() == before);
  EXPECT_EQ(ReadBytes(rig.store.WorkingFile()), file_before);

  // Once a reload succeeds, the next failure is told again.
  rig.rig.protocol.SetConnected(true);
  // A success resets the told flag, so the failure after it shows a second message.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  rig.rig.protocol.SetConnected(false);
  EXPECT_FALSE(rig.store.ReloadFromDevice(false));
  EXPECT_EQ(rig.prompt.informs.size(), 2u);
}

TEST(StoreSyncTest, StoreNeverReadIsNotWritten) {
  StoreRig rig(kFullCapacity);
  const Bytes matrix_before = rig.keyboard().AreaBytes(Area::kMatrix1);
  // The only reload fails, so the store has never read the keyboard.
  rig.rig.protocol.SetConnected(false);
  EXPECT_FALSE(rig.store.ReloadFromDevice(false));
  rig.rig.protocol.SetConnected(true);
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });

  // Apply refuses a store that was never read: writing it would replace the keyboard's macros and
  // matrices with the store's empty defaults.
  const StoreStatus applied = rig.store.Apply();
  EXPECT_FALSE(applied);
  EXPECT_TRUE(rig.store.ApplyPending());
  // The refusal's message comes last among any shown, and no frame is opened.
  EXPECT_EQ(rig.prompt.informs.back(), TextOf("STORE_NOT_READ"));
  EXPECT_TRUE(RequestsOf(rig.rig.Requests(), kBegin).empty());
  EXPECT_EQ(rig.keyboard().AreaBytes(Area::kMatrix1), matrix_before);

  // A later successful read makes the store writable again.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  // The successful reload replaced the store with the keyboard's contents and cleared the pending
  // edit, so the edit is made again to give Apply something to send.
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  EXPECT_TRUE(rig.store.Apply());
  EXPECT_FALSE(rig.store.ApplyPending());
}

TEST(StoreSyncTest, CurrentProfileIsCachedAndSetOnTheKeyboard) {
  StoreRig rig;
  // The keyboard is on profile 2 and the cache is cleared, so the store has no way to know without
  // asking.
  SwitchKeyboard(rig, 2);
  // KnownCurrentProfile only reports what is cached and never queries the keyboard.
  EXPECT_EQ(rig.store.KnownCurrentProfile(), -1);
  // GetCurrentProfile reads the information block when the cache is empty, then keeps the answer.
  EXPECT_EQ(rig.store.GetCurrentProfile(), 2);
  EXPECT_EQ(rig.store.KnownCurrentProfile(), 2);
  EXPECT_EQ(rig.access.CachedProfile(), 2);
  // A key-combination switch is invisible to the host, so GetCurrentProfile keeps returning the
  // cached 2.
  ASSERT_TRUE(rig.keyboard().PressProfileSwitch(0));  // not seen: the cache answers
  EXPECT_EQ(rig.store.GetCurrentProfile(), 2);

  // Setting the profile writes the keyboard and updates the cache to the new value.
  EXPECT_TRUE(rig.store.SetCurrentProfile(1));
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 1);
  EXPECT_EQ(rig.store.GetCurrentProfile(), 1);
  // The information block is written unframed, as the keyboard expects.
  EXPECT_EQ(RequestsOf(rig.rig.Requests(), kWriteInfo).size(), 1u);
  // No begin request is sent: the information block is written outside a frame.
  EXPECT_TRUE(RequestsOf(rig.rig.Requests(), kBegin).empty());

  // Only 0..2 are accepted; 3 and -1 are refused without changing the keyboard.
  EXPECT_FALSE(rig.store.SetCurrentProfile(3));
  EXPECT_FALSE(rig.store.SetCurrentProfile(-1));
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 1);

  // The next answer fails. SetCurrentProfile reads the information block before writing it, and a
  // failed read stops it before any write.
  rig.rig.backend.AnswerWithStatus(1, 0xFF);
  rig.rig.backend.ClearLog();
  EXPECT_FALSE(rig.store.SetCurrentProfile(2));  // the read fails: nothing written
  EXPECT_TRUE(RequestsOf(rig.rig.Requests(), kWriteInfo).empty());
  // The cache keeps the last known profile when the set fails.
  EXPECT_EQ(rig.access.CachedProfile(), 1);

  rig.rig.protocol.SetConnected(false);
  rig.access.SetCachedProfile(-1);
  // With no cache and no connection, the profile is unknown and reported as -1.
  EXPECT_EQ(rig.store.GetCurrentProfile(), -1);
}

TEST(ActivateProfileTest, SwitchesTheKeyboardAndRepaints) {
  StoreRig rig;
  // The switch runs through the scripted front end, as the windows would run it.
  EXPECT_EQ(rig.SwitchProfile(1), ActivateResult::kSwitched);
  Bytes info = rig.keyboard().AreaBytes(Area::kInfo);
  EXPECT_EQ(info[device::kInfoCurrentProfileByte], 1);
  EXPECT_EQ(rig.store.GetCurrentProfile(), 1);
  // The switch repaints the key buttons once, refreshes the display once, and tells the profile
  // manager to select the new row.
  EXPECT_EQ(rig.observer.repaints, 1);
  EXPECT_EQ(rig.front_end.display_refreshes, 1);
  EXPECT_EQ(rig.front_end.manager_rows, std::vector<int>{1});
  // With no pending edits, nothing is asked.
  EXPECT_TRUE(rig.prompt.questions.empty());
}

TEST(ActivateProfileTest, OutOfRangeMeansTheFirstProfile) {
  StoreRig rig;
  // Profile 2 is active first, so the move to profile 0 is a visible change.
  SwitchKeyboard(rig, 2);
  // Profile 7 is outside 0..2, so it is taken as the first profile.
  EXPECT_EQ(rig.SwitchProfile(7), ActivateResult::kSwitched);
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 0);
}

TEST(ActivateProfileTest, RefusedWhileTheKeyEditorIsOpen) {
  StoreRig rig;
  rig.front_end.key_editor_open = true;
  // An empty edit still marks changes pending. The refusal must come before the question about
  // them.
  rig.store.Edit([](StoreData&) {});
  EXPECT_EQ(rig.SwitchProfile(2), ActivateResult::kRefused);
  // The message key is used as the language file spells it.
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("PROFILE_SEELCT_PROMPT2")});
  EXPECT_TRUE(rig.prompt.questions.empty());
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 0);
  // A refused switch leaves the keyboard on profile 0 and repaints nothing.
  EXPECT_EQ(rig.observer.repaints, 0);
}

TEST(ActivateProfileTest, KeyboardThatDoesNotSwitchIsReported) {
  StoreRig rig;
  // Disconnected: the switch cannot reach the keyboard.
  rig.rig.protocol.SetConnected(false);
  EXPECT_EQ(rig.SwitchProfile(1), ActivateResult::kKeyboardFailed);
  // The keys are repainted even when the keyboard did not switch, and the cache stays unknown
  // rather than taking the requested profile.
  EXPECT_EQ(rig.observer.repaints, 1);
  EXPECT_EQ(rig.access.CachedProfile(), -1);
}

struct PendingCase {
  const char* name;
  bool answer_yes;
  // When set, the pending change belongs to the profile manager rather than to Apply, so Apply has
  // nothing of its own to send.
  bool manager_unapplied;  // the profile manager's changes instead of Apply
};

void PrintTo(const PendingCase& c, std::ostream* out) {
  *out << c.name;
}

class ActivateWithPendingChangesTest : public ::testing::TestWithParam<PendingCase> {};

TEST_P(ActivateWithPendingChangesTest, AsksThenAppliesOrDiscards) {
  const PendingCase& c = GetParam();
  StoreRig rig;
  // The reload creates the working file, which the No path reverts to.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));  // creates the working file
  const Bytes matrix_before = rig.keyboard().AreaBytes(Area::kMatrix1);
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  if (c.manager_unapplied) {
    // Apply's own pending mark is turned off, and the front end is told the profile manager has
    // unapplied changes instead.
    rig.store.SetApplyPending(false);
    rig.front_end.manager_unapplied = true;
  }
  // One scripted answer: a second question would get No and show up in the questions list.
  rig.prompt.answers = {c.answer_yes};

  EXPECT_EQ(rig.SwitchProfile(1), ActivateResult::kSwitched);
  // The question is asked exactly once, in the texts' words, whatever the answer.
  EXPECT_EQ(rig.prompt.questions, std::vector<std::string>{TextOf("PROFILE_SELECT_PROMPT")});
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 1);
  EXPECT_FALSE(rig.store.ApplyPending());
  // After the question, no manager row is selected in any of the four cases.
  EXPECT_TRUE(rig.front_end.manager_rows.empty());

  std::optional<StoreData> file = DecodeProfileFile(ReadBytes(rig.store.WorkingFile()));
  ASSERT_TRUE(file);
  if (c.answer_yes) {
    EXPECT_EQ(rig.front_end.applies, 1);
    // Apply runs only for Apply's own pending changes; the working file
    // has held the edit since it was made.
    const bool applied = !c.manager_unapplied;
    EXPECT_EQ(rig.store.Assignment(0, kRecordA), Disabled());
    EXPECT_EQ(file->profiles[0][kRecordA], Disabled());
    // The keyboard's first matrix changes only when Apply actually ran.
    EXPECT_EQ(rig.keyboard().AreaBytes(Area::kMatrix1) != matrix_before, applied);
  } else {
    EXPECT_EQ(rig.front_end.applies, 0);
    // No drops the edit: the store and the working file agree again, with record A at its factory
    // value, and the keyboard is untouched.
    EXPECT_EQ(rig.store.Assignment(0, kRecordA), KeyAssignment{});
    EXPECT_TRUE(rig.store.Data() == *file);
    EXPECT_EQ(rig.keyboard().AreaBytes(Area::kMatrix1), matrix_before);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Answers, ActivateWithPendingChangesTest, ::testing::Values(
    PendingCase{"Yes", true, false},
    PendingCase{"No", false, false},
    PendingCase{"YesWithManagerChanges", true, true},
    PendingCase{"NoWithManagerChanges", false, true}),
    [](const ::testing::TestParamInfo<PendingCase>& case_info) { return case_info.param.name; });
// clang-format on

// No drops the edits for what the keyboard holds, read afresh when the store
// never was.
TEST(ActivateProfileTest, NoWithoutWorkingFileTakesTheKeyboardsStore) {
  StoreRig rig;
  // No reload comes before the edit, so there is no working file for No to return to.
  rig.store.Edit([](StoreData& data) { data.macros = {MakeMacro(1, u"M", 2)}; });
  rig.prompt.answers = {false};
  EXPECT_EQ(rig.SwitchProfile(2), ActivateResult::kSwitched);
  // The store is read from the keyboard instead, and the simulated keyboard holds no macros.
  EXPECT_TRUE(rig.store.Macros().empty());
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_TRUE(rig.store.KeyboardStateKnown());
}

// The question's message loop may start another switch: it is not asked
// twice.
TEST(ActivateProfileTest, QuestionIsNotAskedWhileItIsOnScreen) {
  // This prompt starts a second switch from inside the first question, as a message loop running
  // under the dialog could.
  struct NestedPrompt : testing::ScriptedPrompt {
    std::function<ActivateResult()> switch_again;
    ActivateResult nested{};
    bool AskYesNo(const std::string& text) override {
      // The nested switch starts only while the first question is being asked. Checked before the
      // question is recorded, this keeps it from recursing.
      if (questions.empty())
        nested = switch_again();
      return ScriptedPrompt::AskYesNo(text);
    }
  };
  StoreRig rig;
  NestedPrompt prompt;
  // A store of its own is needed because the rig's store is bound to the rig's prompt, not to this
  // nested one.
  ProfileStore store(rig.access, rig.folders.paths, rig.folders.texts, prompt);
  KeyboardOperations operations(store, rig.access);
  testing::ScriptedFrontEnd front_end;
  auto switch_to = [&](int profile) {
    return front_end.Switch(operations, prompt, rig.folders.texts, profile);
  };
  prompt.switch_again = [&] { return switch_to(2); };
  // The empty edit marks changes pending, so the outer switch asks its question.
  store.Edit([](StoreData&) {});
  prompt.answers = {false};
  EXPECT_EQ(switch_to(1), ActivateResult::kSwitched);
  // The nested switch goes through without a question of its own while the outer question is open.
  EXPECT_EQ(prompt.nested, ActivateResult::kSwitched);
  EXPECT_EQ(prompt.questions.size(), 1u);
  // The outer switch finishes after the nested one, so its profile, 1, is the one left active.
  EXPECT_EQ(rig.keyboard().ActiveProfile(), 1);
}

TEST(ApplyTest, SavesTheWorkingFileAndWritesTheCurrentProfile) {
  StoreRig rig;
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  // The keyboard is on profile 2, so Apply must send the third matrix.
  SwitchKeyboard(rig, 2);
  rig.store.Edit([](StoreData& data) { data.profiles[2][kRecordA] = Disabled(); });
  ASSERT_TRUE(rig.store.ApplyPending());
  rig.rig.backend.ClearLog();

  ASSERT_TRUE(rig.store.Apply());
  EXPECT_FALSE(rig.store.ApplyPending());
  // Only the current profile's matrix goes: one matrix worth of reports.
  EXPECT_EQ(RequestsOf(rig.rig.Requests(), kWriteMatrix).size(), kMatrixReports);
  EXPECT_EQ(KeyboardRecords(rig, 2)[kRecordA], Disabled());
  // Profile 0 on the keyboard keeps its factory record because its matrix was not sent.
  EXPECT_EQ(KeyboardRecords(rig, 0)[kRecordA], KeyAssignment{});
  std::optional<StoreData> file = DecodeProfileFile(ReadBytes(rig.store.WorkingFile()));
  ASSERT_TRUE(file);
  EXPECT_EQ(file->profiles[2][kRecordA], Disabled());

  // Nothing pending: nothing sent.
  rig.rig.backend.ClearLog();
  // Once nothing is pending, Apply succeeds without sending anything.
  ASSERT_TRUE(rig.store.Apply());
  EXPECT_TRUE(rig.rig.Requests().empty());
}

// The edit saved the working file marked, so Apply does not save it again;
// but a file another program put in its place since is not the edit's, and
// Apply saves the edits before it sends. Once the keyboard has them the mark
// goes off, and the file still checks and holds the store.
TEST(ApplyTest, WorkingFileReplacedAfterTheEditIsSavedAgain) {
  StoreRig rig;
  rig.ReadKeyboard();
  // The edit saves the working file with the edits-pending mark.
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  StoreData other = EmptyStore();
  // Another program puts an empty store in the file's place after the edit.
  ASSERT_TRUE(text::WriteFileAtomically(rig.store.WorkingFile(), EncodeProfileFile(other)));

  // The next answer fails with status 0xFE, so Apply's transfer fails after it has saved.
  rig.rig.backend.AnswerWithStatus(1, 0xFE);
  ASSERT_FALSE(rig.store.Apply());
  Bytes saved = ReadBytes(rig.store.WorkingFile());
  // Even with a failed send, the file was saved again from the store: it holds the edit and stays
  // marked pending.
  EXPECT_TRUE(MarksEditsPending(saved));
  std::optional<StoreData> file = DecodeProfileFile(saved);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->profiles[0][kRecordA], Disabled());

  // Once the keyboard has the edits, the saved file is valid, unmarked and equal to the store.
  ASSERT_TRUE(rig.store.Apply());
  saved = ReadBytes(rig.store.WorkingFile());
  EXPECT_EQ(CheckProfileFile(saved), ProfileFormat::kValid);
  EXPECT_FALSE(MarksEditsPending(saved));
  file = DecodeProfileFile(saved);
  ASSERT_TRUE(file);
  EXPECT_TRUE(*file == rig.store.Data());
}

// The tray program's edits only ask for a save (its device worker makes
// it): the edits made before the save runs go in one save, which writes the
// last of them; a save made meanwhile (the exit's, Apply's) leaves the
// queued one nothing to write; a request that cannot be queued saves at once.
TEST(DeferredSaveTest, EditsAskOnceAndTheSaveWritesTheLast) {
  StoreRig rig;
  rig.ReadKeyboard();
  const std::filesystem::path file = rig.store.WorkingFile();
  ASSERT_TRUE(std::filesystem::exists(file));
  int requests = 0;
  bool queued = true;
  // The save request counts calls and reports whether the save was queued. While it is true, edits
  // leave the file to the queued save.
  rig.store.SetSaveRequest([&] {
    ++requests;
    return queued;
  });
  const Bytes before = ReadBytes(file);
  for (uint32_t key : {0x04u, 0x05u, 0x06u})
    rig.store.Edit([&](StoreData& data) {
      data.profiles[0][kRecordA] = {AssignmentType::kKey, 0, key};
    });
  // Three edits made before the queued save runs ask for it only once.
  EXPECT_EQ(requests, 1);
  EXPECT_EQ(ReadBytes(file), before) << "the editing thread wrote the file";
  EXPECT_TRUE(rig.store.ApplyPending());

  // The queued save writes the latest edit, 0x06, and keeps the pending mark.
  ASSERT_TRUE(rig.store.SavePendingEdits());
  Bytes saved = ReadBytes(file);
  EXPECT_TRUE(MarksEditsPending(saved));
  std::optional<StoreData> on_disk = DecodeProfileFile(saved);
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->profiles[0][kRecordA].value, 0x06u);
  EXPECT_TRUE(rig.store.WorkingFileHolds(true));

  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  EXPECT_EQ(requests, 2);
  // A direct save, such as the one made on exit, writes the file before the queued save runs.
  ASSERT_TRUE(rig.store.SaveWorkingFile());
  // The inode is read to tell whether the queued save wrote the file again; the test takes an
  // unchanged inode to mean it did not.
  const auto inode = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0);
    return info.st_ino;
  };
  const ino_t exit_saved = inode();
  // The queued save finds nothing new to write.
  ASSERT_TRUE(rig.store.SavePendingEdits());
  EXPECT_EQ(inode(), exit_saved) << "the queued save wrote the file again";
  EXPECT_TRUE(rig.store.WorkingFileHolds(true));

  // The request now reports it could not queue, so the edit saves at once.
  queued = false;  // the worker has ended
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = KeyAssignment{}; });
  EXPECT_EQ(requests, 3);
  on_disk = DecodeProfileFile(ReadBytes(file));
  ASSERT_TRUE(on_disk);
  // The file already holds the latest edit when Edit returns.
  EXPECT_EQ(on_disk->profiles[0][kRecordA], KeyAssignment{});
}

// A deferred save that fails keeps Apply on, and Apply saves before it sends.
TEST(DeferredSaveTest, FailedSaveIsMadeByApply) {
  StoreRig rig;
  rig.ReadKeyboard();
  const std::filesystem::path file = rig.store.WorkingFile();
  // Every request is accepted, so the edit itself leaves saving to the deferred save.
  rig.store.SetSaveRequest([] { return true; });
  rig.store.Edit([](StoreData& data) { data.profiles[0][kRecordA] = Disabled(); });
  // A folder in the file's place is never replaced.
  std::filesystem::remove(file);
  // A folder in the file's place makes the deferred save fail.
  std::filesystem::create_directory(file);
  EXPECT_FALSE(rig.store.SavePendingEdits());
  // The failed save leaves Apply pending.
  EXPECT_TRUE(rig.store.ApplyPending());
  std::filesystem::remove(file);
  // A short file replaces the folder. Apply saves the store over it before sending, then clears
  // the mark once the keyboard has the edits.
  WriteBytes(file, Bytes(16, 0));

  ASSERT_TRUE(rig.store.Apply());
  std::optional<StoreData> on_disk = DecodeProfileFile(ReadBytes(file));
  ASSERT_TRUE(on_disk);
  EXPECT_EQ(on_disk->profiles[0][kRecordA], Disabled());
  EXPECT_FALSE(MarksEditsPending(ReadBytes(file)));
}

TEST(ApplyTest, MacrosThatDoNotFitKeepApplyEnabled) {
  StoreRig rig({.macro_capacity_units = 1});
  // The macro takes 16 + 2 + 4 + 40 × 4 = 182 bytes before its name, past the 128 available.
  rig.store.Edit([](StoreData& data) { data.macros = {MakeMacro(1, u"Long", 40)}; });
  // The only message is the too-long notice, and not the never-read one: the size check comes
  // first even though this store never read the keyboard.
  EXPECT_FALSE(rig.store.Apply());
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("EXTRA_MACRO_TOO_LONG")});
}

TEST(ResetTest, ResetsOneProfilesKeysAndEnablesApply) {
  StoreRig rig;
  rig.store.Edit([](StoreData& data) {
    // All four profiles, including the fourth, get disabled records so the test can see which ones
    // the reset touched.
    for (int p = 0; p < 4; ++p) {
      data.profiles[static_cast<size_t>(p)][kRecordA] = Disabled();
      data.profiles[static_cast<size_t>(p)][kFirstGKeyRecord] = Disabled();
    }
  });
  // The pending mark is turned off first so the test can see the reset turn it back on.
  rig.store.SetApplyPending(false);
  // The reset returns profile 1's records, G-key records included, to the default assignment, and
  // leaves the other profiles alone.
  EXPECT_TRUE(rig.store.ResetProfileAssignments(1));
  EXPECT_EQ(rig.store.Assignment(1, kRecordA), KeyAssignment{});
  EXPECT_EQ(rig.store.Assignment(1, kFirstGKeyRecord), KeyAssignment{});
  EXPECT_EQ(rig.store.Assignment(0, kRecordA), Disabled());
  EXPECT_EQ(rig.store.Assignment(2, kRecordA), Disabled());
  EXPECT_EQ(rig.observer.repaints, 1);
  EXPECT_TRUE(rig.store.ApplyPending());
  // The observer's last apply notice is true.
  EXPECT_EQ(rig.observer.apply_states.back(), true);
  // Profile 4 is refused.
  EXPECT_FALSE(rig.store.ResetProfileAssignments(4));
}

// ---- Backup and restore ----

struct CorruptBackupCase {
  const char* name;
  // When set, the backup is cut to this many bytes.
  size_t keep_bytes;  // 0: keep all
  // When set, one byte of the backup is changed after it is written.
  bool bad_checksum;
  // Whether a format-error message must come before the restore-failure message.
  bool format_message;
};

void PrintTo(const CorruptBackupCase& c, std::ostream* out) {
  *out << c.name;
}

class CorruptRestoreTest : public ::testing::TestWithParam<CorruptBackupCase> {};

TEST_P(CorruptRestoreTest, ChangesNothing) {
  const CorruptBackupCase& c = GetParam();
  StoreRig rig(kFullCapacity);
  // The reload creates the working file, which the reload below it reads back.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  const auto backup = rig.folders.temp.path() / "backup.fwc";
  rig.store.Edit([](StoreData& data) {
    data.macros = {MakeMacro(1, u"A", 5), MakeMacro(2, u"B", 6)};
    for (int p = 0; p < 3; ++p)
      data.profiles[static_cast<size_t>(p)][kRecordA] = Disabled();
  });
  ASSERT_TRUE(rig.store.Backup(backup));
  Bytes file = ReadBytes(backup);
  if (c.keep_bytes)
    file.resize(c.keep_bytes);
  // Byte 31 is changed so the backup no longer passes its checks.
  if (c.bad_checksum)
    ++file[31];
  WriteBytes(backup, file);

  // What the store and the keyboard hold before the restore.
  ASSERT_TRUE(rig.store.LoadStoreFromFile(rig.store.WorkingFile()));
  rig.store.Edit([](StoreData& data) { data.profiles[1][7] = Disabled(); });
  const StoreData store_before = rig.store.Data();
  const Bytes working_before = ReadBytes(rig.store.WorkingFile());
  std::vector<Bytes> keyboard_before;
  for (Area area : sim::kAllAreas)
    keyboard_before.push_back(rig.keyboard().AreaBytes(area));
  rig.rig.backend.ClearLog();

  // A damaged backup is rejected before anything is touched.
  EXPECT_FALSE(rig.store.Restore(backup));
  std::vector<std::string> expected_informs;
  // Some damaged backups add a format message first. The import failure message always comes last.
  if (c.format_message)
    expected_informs.push_back(FormatErrorText(backup));
  expected_informs.push_back(TextOf("MAIN_PROMPT_INPORT"));
  EXPECT_EQ(rig.prompt.informs, expected_informs);
  EXPECT_TRUE(rig.store.Data() == store_before);
  // The pending edit is still waiting, and no request went to the keyboard.
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_EQ(ReadBytes(rig.store.WorkingFile()), working_before);
  EXPECT_TRUE(rig.rig.Requests().empty());
  for (size_t i = 0; i < sim::kAllAreas.size(); ++i)
    EXPECT_EQ(rig.keyboard().AreaBytes(sim::kAllAreas[i]), keyboard_before[i]) << i;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Backups, CorruptRestoreTest, ::testing::Values(
    CorruptBackupCase{"BadChecksum", 0, true, true},
    CorruptBackupCase{"TruncatedMacros", 32832 + 32512 + 100, false, true},
    CorruptBackupCase{"ShorterThanAMainBlock", 32831, false, false},
    CorruptBackupCase{"Empty", 1, false, false}),
    [](const ::testing::TestParamInfo<CorruptBackupCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(RestoreTest, MissingFileChangesNothing) {
  StoreRig rig;
  rig.store.Edit([](StoreData& data) { data.macros = {MakeMacro(1, u"M", 2)}; });
  const StoreData before = rig.store.Data();
  EXPECT_FALSE(rig.store.Restore(rig.folders.temp.path() / "none.fwc"));
  // A missing backup gives only the import failure message, with no format message.
  EXPECT_EQ(rig.prompt.informs, std::vector<std::string>{TextOf("MAIN_PROMPT_INPORT")});
  EXPECT_TRUE(rig.store.Data() == before);
}

TEST(RestoreTest, ValidBackupReplacesStoreFileAndKeyboard) {
  StoreRig rig(kFullCapacity);
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));
  const auto backup = rig.folders.temp.path() / "backup.fwc";
  rig.store.Edit([](StoreData& data) {
    data.macros = {MakeMacro(1, u"Restored", 5)};
    for (int p = 0; p < 3; ++p)
      data.profiles[static_cast<size_t>(p)][kRecordA] = {AssignmentType::kPlayMacro, 1, 1};
    // The launch-program record with its text makes the backup carry texts, and their offsets as
    // well.
    data.profiles[0][kRecordA + 1] = {AssignmentType::kLaunchProgram, 0, 0};
    data.strings[GlobalRecordIndex(0, kRecordA + 1)] = u"/bin/true";
  });
  ASSERT_TRUE(rig.store.Backup(backup));
  // The backup holds the store with its texts' offsets set.
  StoreData backed_up = rig.store.Data();
  // The backup holds the store with its texts' file offsets set, so the expected data gets the
  // same layout before comparing.
  SetFileLayout(backed_up);
  // The edits were never applied, so reloading brings the store back to the keyboard's factory
  // contents.
  ASSERT_TRUE(rig.store.ReloadFromDevice(false));  // back to the keyboard's store
  rig.observer.repaints = 0;

  ASSERT_TRUE(rig.store.Restore(backup));
  EXPECT_TRUE(rig.prompt.informs.empty());
  // Restore takes the backup into the store and the working file, and sends it: nothing stays
  // pending, and the keys are repainted once.
  EXPECT_TRUE(rig.store.Data() == backed_up);
  EXPECT_FALSE(rig.store.ApplyPending());
  EXPECT_EQ(rig.observer.repaints, 1);
  std::optional<StoreData> working = DecodeProfileFile(ReadBytes(rig.store.WorkingFile()));
  ASSERT_TRUE(working);
  EXPECT_TRUE(*working == backed_up);

  const auto path = rig.folders.temp.path() / "read.fwc";
  // Reading the keyboard back shows the macro and the play-macro records arrived in all three
  // matrices.
  ASSERT_TRUE(rig.store.ReadDeviceToFile(path));
  std::optional<StoreData> keyboard = DecodeProfileFile(ReadBytes(path));
  ASSERT_TRUE(keyboard);
  for (size_t p = 0; p < 3; ++p)
    EXPECT_EQ(keyboard->profiles[p][kRecordA].type, AssignmentType::kPlayMacro) << p;
  ASSERT_EQ(keyboard->macros.size(), 1u);
  EXPECT_EQ(keyboard->macros[0].Name(), u"Restored");
}

TEST(RestoreTest, KeyboardThatIsGoneKeepsApplyEnabled) {
  StoreRig rig;
  const auto backup = rig.folders.temp.path() / "backup.fwc";
  ASSERT_TRUE(rig.store.Backup(backup));
  rig.rig.protocol.SetConnected(false);
  // The restore cannot reach the keyboard, so Apply stays pending for a later send. The keys are
  // still repainted once.
  EXPECT_FALSE(rig.store.Restore(backup));
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_EQ(rig.observer.repaints, 1);
}

// ---- The per-user folder ----

TEST(UserFolderTest, FirstCreationCopiesTheColourSetTemplate) {
  StoreRig rig;
  const auto& paths = rig.folders.paths;
  // The per-user folder does not exist yet, which is the first-creation case.
  ASSERT_FALSE(std::filesystem::exists(paths.user_folder));
  ASSERT_TRUE(rig.store.EnsureUserFolder());
  const Bytes template_bytes = ReadBytes(paths.ColourSetTemplate());
  // Each of the three profiles gets a copy of the template; no fourth file is made.
  for (int p = 0; p < 3; ++p)
    EXPECT_EQ(ReadBytes(paths.UserColourSetFile(p)), template_bytes) << p;
  EXPECT_FALSE(std::filesystem::exists(paths.UserColourSetFile(3)));

  // An existing folder is left as it is, even with a file missing.
  std::filesystem::remove(paths.UserColourSetFile(1));
  // An existing folder is not checked or refilled, so the removed colour-set file stays missing.
  ASSERT_TRUE(rig.store.EnsureUserFolder());
  EXPECT_FALSE(std::filesystem::exists(paths.UserColourSetFile(1)));
}

TEST(UserFolderTest, WorkingFileIsSavedOnlyOnceItExists) {
  StoreRig rig;
  ASSERT_TRUE(rig.store.EnsureUserFolder());
  // The working file is "$Profile0" in the per-user folder.
  EXPECT_EQ(rig.store.WorkingFile(), rig.folders.paths.user_folder / "$Profile0");
  // Saving succeeds without creating the file: a working file that does not exist yet is not
  // saved.
  ASSERT_TRUE(rig.store.SaveWorkingFile());
  EXPECT_FALSE(std::filesystem::exists(rig.store.WorkingFile()));

  WriteBytes(rig.store.WorkingFile(), Bytes{1, 2, 3});
  // Once any file exists, even 3 bytes of junk, saving replaces it with the full 32832-byte
  // profile file.
  ASSERT_TRUE(rig.store.SaveWorkingFile());
  EXPECT_EQ(ReadBytes(rig.store.WorkingFile()).size(), 32832u);
}

}  // namespace
}  // namespace kelvoran::model
