// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/device_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/link_support.h"
#include "device/table_rows.h"
#include "model/key_matrix.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::device {
namespace {

using namespace std::chrono_literals;
using sim::SimInterface;
using testing::Eventually;
using testing::MustReturnWithin;
using testing::PrintTo;
using testing::RecordingBackend;
using testing::RecordingEvents;
using Calls = std::vector<std::string>;

constexpr uint8_t kReadInfo = 3;
constexpr uint8_t kReadDefaultMatrix = 15;
// A 512-byte matrix moves in reports of 56 bytes.
constexpr size_t kMatrixReports = 10;

// Short pauses keep the tests quick; the logic is the same at any interval.
DeviceLinkOptions FastOptions() {
  DeviceLinkOptions options;
  options.presence.connected_check = 2ms;
  options.presence.search_interval = 10ms;
  options.listener_retry = 10ms;
  return options;
}

class DeviceLinkTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (link_) {
      MustReturnWithin([&] { link_->Stop(); }, "DeviceLink::Stop");
    }
  }

  void Start(DeviceLinkOptions options = FastOptions()) {
    link_ = std::make_unique<DeviceLink>(recorder_, events_, options);
    link_->Start();
  }

  std::string PathOf(SimInterface interface) const { return sim_.PathOf(interface); }

  // Existence checks open the vendor node with no access at all.
  size_t ExistenceChecks() const {
    return recorder_.OpenCount(PathOf(SimInterface::kVendor), false, false);
  }
  // Lets the monitor go round a few more times, so that a report made twice
  // would have been made by then.
  void LetMonitorRun() {
    const size_t before = ExistenceChecks();
    ASSERT_TRUE(Eventually([&] { return ExistenceChecks() >= before + 3; }));
  }

  // While connected the monitor sends nothing, so a waiting transfer is the
  // listener's read.
  void WaitForListenerReading() {
    ASSERT_TRUE(Eventually([&] { return sim_.WaitingTransfers() >= 1; }));
  }

  // After a replug a read still waiting on the old node can pass for the
  // listener's new one, and a notice sent before the listener reads again is
  // lost, as on a keyboard: the notice is sent until one arrives.
  bool NoticeArrivesAfterReplug() {
    WaitForListenerReading();
    return Eventually([&] {
      sim_.Keyboard().SendNotification(kNotifyLightingChanged);
      return events_.WaitForCount("lighting", 1, std::chrono::milliseconds(50));
    });
  }

  // Command bytes of the requests the keyboard was sent, in order.
  std::vector<uint8_t> VendorCommands() const {
    std::vector<uint8_t> commands;
    for (const sim::ReportLogEntry& entry : sim_.Log()) {
      if (entry.interface == SimInterface::kVendor && entry.to_device) {
        commands.push_back(entry.bytes.at(3));
      }
    }
    return commands;
  }

  model::KeyMatrix KeyboardDefaultMatrix() const {
    model::KeyMatrix matrix{};
    const std::vector<uint8_t> bytes = sim_.Keyboard().AreaBytes(sim::Area::kDefaultMatrix);
    std::copy_n(bytes.begin(), matrix.size(), matrix.begin());
    return matrix;
  }

  // Makes the keyboard's factory matrix differ from the built-in one, so a
  // test can tell which one the link holds.
  void MarkKeyboardDefaultMatrix(uint8_t mark) {
    const std::array<uint8_t, 2> bytes{mark, static_cast<uint8_t>(mark ^ 0x5A)};
    ASSERT_TRUE(sim_.Keyboard().PokeArea(sim::Area::kDefaultMatrix, 500, bytes));
    ASSERT_NE(KeyboardDefaultMatrix(), model::BuiltInDefaultMatrix());
  }

  sim::SimulatedHidBackend sim_;
  RecordingBackend recorder_{sim_};
  RecordingEvents events_;
  std::unique_ptr<DeviceLink> link_;  // last: stopped before the rest goes
};

struct StartCase {
  std::string name;
  bool plugged_at_start;
  Calls expected_calls;
  std::vector<uint8_t> expected_commands;
};

class StartTest : public DeviceLinkTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartTest, ReportsTheConnectionAndTheFirstSearchOnce) {
  const StartCase& c = GetParam();
  MarkKeyboardDefaultMatrix(0xA7);
  if (!c.plugged_at_start) {
    sim_.Unplug();
  }
  link_ = std::make_unique<DeviceLink>(recorder_, events_, FastOptions());
  link_->Protocol().SetMatrixSizes(MatrixSizes{56, 56, 10});
  link_->Start();
  if (!c.plugged_at_start) {
    ASSERT_TRUE(events_.WaitForCount("searched: none", 1));
    EXPECT_EQ(events_.Calls(), Calls{"searched: none"});
    sim_.Plug();
  }
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  LetMonitorRun();

  EXPECT_EQ(events_.Calls(), c.expected_calls);
  EXPECT_EQ(VendorCommands(), c.expected_commands);
  EXPECT_TRUE(link_->IsConnected());
  EXPECT_TRUE(link_->LastState());
  EXPECT_EQ(link_->DefaultMatrix(), KeyboardDefaultMatrix());
  EXPECT_EQ(link_->MacroCapacity(), sim_.Keyboard().MacroCapacity());
  const MatrixSizes sizes = link_->Protocol().GetMatrixSizes();
  EXPECT_EQ(sizes.transfer_bytes, 512);
  EXPECT_EQ(sizes.profile_stride, 512);
  EXPECT_EQ(sizes.entries, 144);
}

std::vector<uint8_t> Commands(bool probe) {
  std::vector<uint8_t> commands;
  if (probe) {
    commands.push_back(kReadInfo);
  }
  commands.insert(commands.end(), kMatrixReports, kReadDefaultMatrix);
  commands.push_back(kReadInfo);
  return commands;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Starts, StartTest, ::testing::Values(
    StartCase{"PresentAtStart", true,  {"reload", "connected", "searched: found"}, Commands(true)},
    StartCase{"PluggedInLater", false, {"searched: none", "reload", "connected"},  Commands(false)}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(DeviceLinkTest, TheStoreReloadsWhileTheKeyboardIsAlreadyUsable) {
  bool connected_during_reload = false;
  events_.SetOnReload([&] { connected_during_reload = link_->IsConnected(); });
  Start();
  ASSERT_TRUE(events_.WaitForCount("reload", 1));
  EXPECT_TRUE(connected_during_reload);
}

TEST_F(DeviceLinkTest, UnplugClosesEditorsAndReplugIsReportedOnce) {
  Start();
  ASSERT_TRUE(events_.WaitForCount("searched: found", 1));
  link_->SetCachedProfile(2);
  WaitForListenerReading();
  events_.Clear();

  sim_.Unplug();
  ASSERT_TRUE(events_.WaitForCount("disconnected", 1));
  EXPECT_EQ(events_.Calls(), (Calls{"close-editors", "hide", "disconnected"}));
  EXPECT_EQ(link_->CachedProfile(), -1);
  EXPECT_FALSE(link_->IsConnected());
  EXPECT_FALSE(link_->LastState());
  // Both threads let go of the dead interfaces.
  EXPECT_TRUE(Eventually([&] { return sim_.OpenConnectionCount() == 0; }));

  events_.Clear();
  sim_.Plug();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  LetMonitorRun();
  // Only the first search after Start is reported as such.
  EXPECT_EQ(events_.Calls(), (Calls{"reload", "connected"}));
  EXPECT_TRUE(link_->IsConnected());

  // The listener found the interface again.
  EXPECT_TRUE(NoticeArrivesAfterReplug());
}

// With a backend that reports changes the threads sleep until one comes:
// pauses of an hour would otherwise hide the unplug and the replug.
TEST_F(DeviceLinkTest, AWatchingBackendWakesBothThreadsOnlyForChanges) {
  DeviceLinkOptions options;
  options.presence.connected_check = std::chrono::hours(1);
  options.presence.search_interval = std::chrono::hours(1);
  options.listener_retry = std::chrono::hours(1);
  recorder_.SetForwardWatch(true);
  Start(options);
  ASSERT_TRUE(events_.WaitForCount("searched: found", 1));
  WaitForListenerReading();
  // Sitting there: no existence checks, no searches.
  const size_t listings = recorder_.ListingCount();
  EXPECT_EQ(ExistenceChecks(), 0u);

  events_.Clear();
  sim_.Unplug();
  ASSERT_TRUE(events_.WaitForCount("disconnected", 1));
  EXPECT_EQ(ExistenceChecks(), 1u);
  sim_.Plug();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  EXPECT_TRUE(link_->IsConnected());
  EXPECT_GT(recorder_.ListingCount(), listings);

  // The listener woke for the replug too: one that slept its hour would
  // never take the notice.
  EXPECT_TRUE(NoticeArrivesAfterReplug());
}

TEST_F(DeviceLinkTest, EverySearchOpensRejectsAndClosesTheDecoy) {
  Start();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  for (size_t replugs = 1; replugs <= 2; ++replugs) {
    sim_.Unplug();
    ASSERT_TRUE(events_.WaitForCount("disconnected", replugs));
    sim_.Plug();
    ASSERT_TRUE(events_.WaitForCount("connected", replugs + 1));
  }

  // The probe and three connecting searches, each trying the interfaces in
  // the listing's order until the vendor one.
  std::vector<std::string> searched;
  for (const testing::OpenRecord& open : recorder_.Opens()) {
    if (open.mode.read && open.mode.write) {
      searched.push_back(open.path);
    }
  }
  std::vector<std::string> one_search = {PathOf(SimInterface::kBootKeyboard),
                                         PathOf(SimInterface::kConsumer),
                                         PathOf(SimInterface::kVendor)};
  std::vector<std::string> expected;
  for (int search = 0; search < 4; ++search) {
    expected.insert(expected.end(), one_search.begin(), one_search.end());
  }
  EXPECT_EQ(searched, expected);
  EXPECT_GE(recorder_.OpenCount(PathOf(SimInterface::kBootKeyboard), true, false), 1u);
  // Nothing but the two interfaces in use stays open.
  EXPECT_TRUE(Eventually([&] { return sim_.OpenConnectionCount() == 2; }));
}

struct NotificationCase {
  std::string name;
  std::function<void(sim::SimulatedKeyboard&)> keyboard_does;
  Calls expected;
};

class NotificationTest : public DeviceLinkTest,
                         public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(NotificationTest, TurnsNotificationsIntoRequests) {
  const NotificationCase& c = GetParam();
  Start();
  ASSERT_TRUE(events_.WaitForCount("searched: found", 1));
  WaitForListenerReading();
  events_.Clear();

  c.keyboard_does(sim_.Keyboard());
  // A last notification that is surely acted on: everything before it has
  // been read by then.
  sim_.Keyboard().SendNotification(kNotifyKeyboardReset);
  Calls expected = c.expected;
  expected.push_back("reset");
  ASSERT_TRUE(events_.WaitForCount(
      "reset", static_cast<size_t>(std::count(expected.begin(), expected.end(), "reset"))));
  EXPECT_EQ(events_.Calls(), expected);
}

void Send(sim::SimulatedKeyboard& keyboard, std::vector<uint16_t> values) {
  for (uint16_t value : values) {
    keyboard.SendNotification(value);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, NotificationTest, ::testing::Values(
    NotificationCase{"OverrideThenBack",
        [](auto& kb) { Send(kb, {0x1811, 0x1810}); }, {"override on", "override off"}},
    NotificationCase{"LightingChanged",
        [](auto& kb) { Send(kb, {0x0401}); }, {"lighting"}},
    NotificationCase{"FactoryReset",
        [](auto& kb) { Send(kb, {0x0402}); }, {"reset"}},
    NotificationCase{"ValuesWithoutAction",
        [](auto& kb) { Send(kb, {0x1801, 0x1802, 0x1803, 0x1804, 0x0001, 0x1812, 0x3FFF}); },
        {}},
    NotificationCase{"KeyboardSwitchesProfile",
        [](auto& kb) { kb.PressProfileSwitch(1); }, {"lighting"}},
    NotificationCase{"KeyboardChangesLighting",
        [](auto& kb) { kb.PressLightingChange(); }, {"lighting"}},
    NotificationCase{"KeyboardResetsItself",
        [](auto& kb) { kb.PressFactoryReset(); }, {"reset"}}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(DeviceLinkTest, FailedDefaultMatrixReadPromptsAndKeepsThePreviousMatrix) {
  MarkKeyboardDefaultMatrix(0x11);
  const model::KeyMatrix first = KeyboardDefaultMatrix();
  Start();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  ASSERT_EQ(link_->DefaultMatrix(), first);

  sim_.Unplug();
  ASSERT_TRUE(events_.WaitForCount("disconnected", 1));
  MarkKeyboardDefaultMatrix(0x22);
  events_.Clear();
  // The first request after the replug is the matrix read.
  sim_.AnswerWithStatus(1, device::kStatusOutOfRange);
  sim_.Plug();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));

  EXPECT_EQ(events_.Calls(), (Calls{"prompt", "reload", "connected"}));
  EXPECT_EQ(link_->DefaultMatrix(), first);
  // The connection went on: the information block was still read.
  EXPECT_EQ(link_->MacroCapacity(), sim_.Keyboard().MacroCapacity());
}

TEST_F(DeviceLinkTest, FailedReadsOnTheFirstArrivalLeaveNoMatrixAndNoCapacity) {
  MarkKeyboardDefaultMatrix(0x33);
  sim_.Unplug();
  Start();
  ASSERT_TRUE(events_.WaitForCount("searched: none", 1));
  // The first matrix report and the information read are refused.
  sim_.AnswerWithStatus(2, device::kStatusOutOfRange);
  sim_.Plug();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));

  EXPECT_EQ(events_.Calls(), (Calls{"searched: none", "prompt", "reload", "connected"}));
  // The store falls back to the built-in matrix (LinkKeyboardAccess).
  EXPECT_EQ(link_->DefaultMatrix(), std::nullopt);
  EXPECT_EQ(link_->MacroCapacity(), 0u);
  EXPECT_EQ(VendorCommands(), (std::vector<uint8_t>{kReadDefaultMatrix, kReadInfo}));
}

TEST_F(DeviceLinkTest, ListingFailureAtStartEndsBothThreads) {
  sim_.SetListingFails(true);
  Start();
  ASSERT_TRUE(Eventually([&] {
    return link_->MonitorState() == WorkerState::kEnumerationFailed &&
           link_->ListenerState() == WorkerState::kEnumerationFailed;
  }));
  EXPECT_EQ(events_.Calls(), Calls{});
  EXPECT_FALSE(link_->IsConnected());
}

TEST_F(DeviceLinkTest, ListingFailureLaterLeavesTheLastStateAndStartResumes) {
  Start();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  sim_.SetListingFails(true);
  sim_.Unplug();
  ASSERT_TRUE(Eventually([&] {
    return link_->MonitorState() == WorkerState::kEnumerationFailed &&
           link_->ListenerState() == WorkerState::kEnumerationFailed;
  }));
  EXPECT_FALSE(link_->LastState());
  EXPECT_EQ(events_.Count("disconnected"), 1u);

  // Threads that ended by themselves can be started again.
  sim_.SetListingFails(false);
  sim_.Plug();
  link_->Start();
  ASSERT_TRUE(events_.WaitForCount("connected", 2));
  EXPECT_EQ(link_->MonitorState(), WorkerState::kRunning);
  WaitForListenerReading();
  EXPECT_EQ(link_->ListenerState(), WorkerState::kRunning);
}

TEST_F(DeviceLinkTest, StopEndsAWaitingBlockingCallAndTheNextStartRedoesTheArrival) {
  events_.SetBlockReload(true);
  Start();
  ASSERT_TRUE(events_.WaitForCount("reload", 1));
  MustReturnWithin([&] { link_->Stop(); }, "Stop during a blocking call");
  EXPECT_FALSE(link_->LastState());
  EXPECT_FALSE(link_->IsConnected());
  EXPECT_EQ(events_.Count("connected"), 0u);
  EXPECT_EQ(link_->MonitorState(), WorkerState::kStopped);
  EXPECT_EQ(sim_.OpenConnectionCount(), 0u);

  events_.SetBlockReload(false);
  link_->Start();
  ASSERT_TRUE(events_.WaitForCount("connected", 1));
  EXPECT_EQ(events_.Count("reload"), 2u);
}

TEST_F(DeviceLinkTest, StartsAndStopsManyTimesWithoutHangingOrLeaking) {
  link_ = std::make_unique<DeviceLink>(recorder_, events_, FastOptions());
  for (int round = 0; round < 40; ++round) {
    link_->Start();
    switch (round % 4) {
      case 0:
        break;  // stop at once, maybe in the middle of the probe
      case 1:
        ASSERT_TRUE(Eventually([&] { return link_->IsConnected(); }));
        break;
      case 2:
        WaitForListenerReading();
        break;
      case 3:
        sim_.Keyboard().SendNotification(kNotifyLightingChanged);
        break;
    }
    MustReturnWithin([&] { link_->Stop(); }, "DeviceLink::Stop");
    ASSERT_EQ(link_->MonitorState(), WorkerState::kStopped);
    ASSERT_EQ(link_->ListenerState(), WorkerState::kStopped);
    ASSERT_FALSE(link_->IsConnected());
    ASSERT_EQ(sim_.OpenConnectionCount(), 0u);
  }
  // The keyboard never went away, so its arrival was reported once at most.
  EXPECT_LE(events_.Count("connected"), 1u);
  EXPECT_EQ(events_.Count("disconnected"), 0u);
}

}  // namespace
}  // namespace kelvoran::device
