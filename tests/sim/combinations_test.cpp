// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard's own key combinations: what they change and what they tell
// the host on the consumer-control interface.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/sim_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim {
namespace {

using testing::BuildRequest;
using testing::Bytes;
namespace t = testing;

// Short wait used wherever a test expects silence on the consumer interface: a read that times out
// within it gives std::nullopt, so a stray notification fails the test while a quiet one costs
// only 50 ms.
constexpr std::chrono::milliseconds kQuiet{50};

// Each test gets a fresh backend and therefore a keyboard in factory state. It also gets one
// consumer connection opened as the fixture is built, so every notification sent during the test
// body is queued for consumer_.
class CombinationsTest : public ::testing::Test {
 protected:
  SimulatedKeyboard& keyboard() { return backend_.Keyboard(); }
  Bytes Params() { return keyboard().AreaBytes(Area::kParams); }

  SimulatedHidBackend backend_;
  // Initialised after backend_ because members are built in declaration order; moving this
  // declaration above backend_ would open on a backend that does not exist yet.
  std::unique_ptr<device::HidConnection> consumer_ = t::OpenConsumer(backend_);
};

// One row of the combination table. A null setup starts from factory state, press performs the
// combination, and notification is the value the press must send before its release value of 0.
struct CombinationCase {
  std::string name;
  std::function<void(SimulatedKeyboard&)> setup;
  std::function<void(SimulatedKeyboard&)> press;
  uint16_t notification;
  // Expected changes against the areas before the press: (area, offset, value).
  std::vector<std::tuple<Area, size_t, uint8_t>> changes;
};

// Test names and failure messages show the row by its name.
void PrintTo(const CombinationCase& row, std::ostream* out) {
  *out << row.name;
}

class CombinationTableTest : public CombinationsTest,
                             public ::testing::WithParamInterface<CombinationCase> {};

// Each combination must change exactly the listed bytes and nothing else. It must then send its
// value, then 0 for the release, and then nothing more within kQuiet.
TEST_P(CombinationTableTest, ChangesItsBytesAndNotifies) {
  const CombinationCase& c = GetParam();
  if (c.setup) {
    c.setup(keyboard());
  }
  // Taken after setup, so a row lists only what the press changes. For example, NextProfileWraps
  // starts at profile 2 and expects only info byte 10 to become 0.
  std::vector<Bytes> expected = t::SnapshotAreas(keyboard());
  for (const auto& [area, offset, value] : c.changes) {
    // Indexing by the enum's value relies on SnapshotAreas returning the areas in Area order.
    expected[static_cast<size_t>(area)][offset] = value;
  }
  c.press(keyboard());
  EXPECT_EQ(t::SnapshotAreas(keyboard()), expected);
  EXPECT_EQ(t::NextNotification(*consumer_), c.notification);
  EXPECT_EQ(t::NextNotification(*consumer_), 0);  // the key is let go
  // Catches a combination that notifies twice.
  EXPECT_EQ(t::NextNotification(*consumer_, kQuiet), std::nullopt);
}

// The active profile is info byte 10. ASSERT_TRUE inside a void helper returns only from the
// helper, and the failure is still recorded against the test.
void SetProfile(SimulatedKeyboard& keyboard, uint8_t profile) {
  ASSERT_TRUE(keyboard.PokeArea(Area::kInfo, 10, Bytes{profile}));
}

// Factory blocks: profile 0 shows effect 1 at brightness 3, profile 1 shows
// effect 3 at brightness 4, profile 2 effect 20 at brightness 4.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Combinations, CombinationTableTest, ::testing::Values(
    CombinationCase{"SwitchToProfile2", nullptr,
        [](SimulatedKeyboard& k) { ASSERT_TRUE(k.PressProfileSwitch(2)); },
        0x0401, {{Area::kInfo, 10, 2}}},
    CombinationCase{"NextProfileWraps", [](SimulatedKeyboard& k) { SetProfile(k, 2); },
        [](SimulatedKeyboard& k) { k.PressNextProfile(); },
        0x0401, {{Area::kInfo, 10, 0}}},
    CombinationCase{"NextEffectOfActiveProfile", [](SimulatedKeyboard& k) { SetProfile(k, 1); },
        [](SimulatedKeyboard& k) { k.PressLightingChange(); },
        0x0401, {{Area::kParams, 42, 4}}},
    CombinationCase{"NextEffectWrapsAfter20", [](SimulatedKeyboard& k) { SetProfile(k, 2); },
        [](SimulatedKeyboard& k) { k.PressLightingChange(LightingChange::kNextEffect); },
        0x0401, {{Area::kParams, 84, 1}}},
    CombinationCase{"BrightnessUp", nullptr,
        [](SimulatedKeyboard& k) { k.PressLightingChange(LightingChange::kBrightnessUp); },
        0x0401, {{Area::kParams, 1, 4}}},
    CombinationCase{"BrightnessUpStopsAt4", [](SimulatedKeyboard& k) { SetProfile(k, 1); },
        [](SimulatedKeyboard& k) { k.PressLightingChange(LightingChange::kBrightnessUp); },
        0x0401, {}},
    CombinationCase{"BrightnessDown", nullptr,
        [](SimulatedKeyboard& k) { k.PressLightingChange(LightingChange::kBrightnessDown); },
        0x0401, {{Area::kParams, 1, 2}}},
    CombinationCase{"RawTrayValue", nullptr,
        [](SimulatedKeyboard& k) { k.SendNotification(0x1811); }, 0x1811, {}}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(CombinationsTest, InvalidProfileIsIgnoredSilently) {
  // Profiles run 0 to 2, so both 3 and -1 are refused: the press reports false, no area changes
  // and no notification follows.
  std::vector<Bytes> before = t::SnapshotAreas(keyboard());
  EXPECT_FALSE(keyboard().PressProfileSwitch(3));
  EXPECT_FALSE(keyboard().PressProfileSwitch(-1));
  EXPECT_EQ(t::SnapshotAreas(keyboard()), before);
  EXPECT_EQ(t::NextNotification(*consumer_, kQuiet), std::nullopt);
}

// The host's writes go between the begin and end commands like a real session. Info is written
// with profile 1 active, 126 bytes of 0x33 go to the parameters, 512-byte chunks go to matrix
// offsets 0 and 1024, to the macros and to colour offset 512. A reset must undo all of it and send
// 0x0402.
TEST_F(CombinationsTest, FactoryResetRestoresEveryAreaTheHostChanged) {
  std::vector<Bytes> factory = t::SnapshotAreas(keyboard());
  t::VendorLink link(backend_);
  Bytes junk(512, 0x33);
  Bytes info = keyboard().AreaBytes(Area::kInfo);
  info[10] = 1;
  ASSERT_EQ(link.Status(BuildRequest(t::kCmdBegin, 0, 0)), 0);
  ASSERT_EQ(link.Status(BuildRequest(t::kCmdWriteInfo, 44, 0, info)), 0);
  // The parameter area is 126 bytes, so only that much of the junk is written.
  ASSERT_TRUE(link.WriteChunked(t::kCmdWriteParams, 0, std::span(junk).first(126)));
  ASSERT_TRUE(link.WriteChunked(t::kCmdWriteMatrix, 0, junk));
  ASSERT_TRUE(link.WriteChunked(t::kCmdWriteMatrix, 1024, junk));
  ASSERT_TRUE(link.WriteChunked(t::kCmdWriteMacros, 0, junk));
  ASSERT_TRUE(link.WriteChunked(t::kCmdWriteColours, 512, junk));
  ASSERT_EQ(link.Status(BuildRequest(t::kCmdEnd, 0, 0)), 0);
  // Without this, a set of writes that changed nothing would let the reset check pass trivially.
  ASSERT_NE(t::SnapshotAreas(keyboard()), factory);

  keyboard().PressFactoryReset();
  EXPECT_EQ(t::SnapshotAreas(keyboard()), factory);
  EXPECT_EQ(t::NextNotification(*consumer_), 0x0402);
}

// The reset must copy whatever the default-matrix area holds, not a fixed table. Poking a
// different default, whose only non-zero bytes are its first code 2, 2, 0x04, shows which source
// the reset used.
TEST_F(CombinationsTest, FactoryResetCopiesTheKeyboardsDefaultMatrixIntoEveryProfile) {
  Bytes other_default(512, 0);
  other_default[0] = 2;
  other_default[1] = 2;
  other_default[2] = 0x04;
  ASSERT_TRUE(keyboard().PokeArea(Area::kDefaultMatrix, 0, other_default));
  keyboard().PressFactoryReset();
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix1), other_default);
  EXPECT_EQ(keyboard().AreaBytes(Area::kMatrix3), other_default);
}

// A notification reaches each open consumer connection. A press while unplugged still changes the
// keyboard's memory (profile 0 becomes 1), but its notification is not waiting for a connection
// opened after the replug.
TEST_F(CombinationsTest, NotificationsReachEveryOpenReaderAndNoneWhileUnplugged) {
  auto second = t::OpenConsumer(backend_);
  keyboard().SendNotification(0x1810);
  EXPECT_EQ(t::NextNotification(*consumer_), 0x1810);
  EXPECT_EQ(t::NextNotification(*second), 0x1810);

  backend_.Unplug();
  keyboard().PressNextProfile();  // memory still changes
  EXPECT_EQ(keyboard().ActiveProfile(), 1);
  backend_.Plug();
  auto fresh = t::OpenConsumer(backend_);
  EXPECT_EQ(t::NextNotification(*fresh, kQuiet), std::nullopt);
}

// A raw consumer report is three bytes: report ID 3, then the 16-bit value low byte first, so
// 0x0402 arrives as 0x02, 0x04.
TEST_F(CombinationsTest, ReportsFollowTheConsumerDescriptor) {
  keyboard().SendNotification(0x0402);
  std::array<uint8_t, 64> buffer{};
  device::TransferResult read = consumer_->Read(buffer, t::kTransferTimeout);
  ASSERT_TRUE(read.ok());
  ASSERT_EQ(read.bytes, 3u);
  EXPECT_EQ(buffer[0], 3);  // report ID
  EXPECT_EQ(buffer[1], 0x02);
  EXPECT_EQ(buffer[2], 0x04);
}

}  // namespace
}  // namespace kelvoran::sim
