// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing lost at the device layer, against the simulated keyboard: answers
// are matched to their requests (late answers and a second opener's answers
// never shift a read), frames of two "processes" never interleave, a busy
// keyboard fails with kDeviceBusy, and a node holding both the vendor and
// the consumer collections serves commands and notifications at once.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "device/command_protocol.h"
#include "device/device_lock.h"
#include "device/fake_hid_support.h"
#include "device/hid_device.h"
#include "device/keyboard_search.h"
#include "device/link_support.h"
#include "device/notification_listener.h"
#include "device/table_rows.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::device {
namespace {

using namespace std::chrono_literals;
using sim::Area;
using sim::SimInterface;
using sim::SimNodeLayout;
using testing::PrintTo;
using Bytes = std::vector<uint8_t>;

constexpr size_t kParamBlock = 42;

// One program of ours: its own vendor connection and protocol, over the one
// simulated keyboard, with the lock folder the programs share.
struct Opener {
  Opener(sim::SimulatedHidBackend& backend, const DeviceLockFactory& locks)
      : vendor(backend), protocol(vendor, locks) {
    EXPECT_TRUE(vendor.OpenHidInterface(backend.PathOf(SimInterface::kVendor),
                                        {.read = true, .write = true}));
    protocol.SetConnected(true);
  }
  HidDevice vendor;
  CommandProtocol protocol;
};

Bytes First(const std::vector<uint8_t>& bytes, size_t offset, size_t count) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(offset),
               bytes.begin() + static_cast<ptrdiff_t>(offset + count));
}

// Reads every area the host reads and compares it with the keyboard's memory.
void ExpectReadsMatchMemory(CommandProtocol& protocol, const sim::SimulatedKeyboard& keyboard) {
  std::array<uint8_t, kDeviceInfoSize> info{};
  ASSERT_EQ(protocol.ReadDeviceInfo(info), CommandResult::kSuccess);
  EXPECT_EQ(Bytes(info.begin(), info.end()), keyboard.AreaBytes(Area::kInfo));
  for (int profile = 0; profile < 3; ++profile) {
    std::array<uint8_t, 512> matrix{};
    ASSERT_EQ(protocol.ReadKeyMatrix(profile, matrix), CommandResult::kSuccess);
    EXPECT_EQ(Bytes(matrix.begin(), matrix.end()),
              keyboard.AreaBytes(static_cast<Area>(static_cast<int>(Area::kMatrix1) + profile)))
        << "profile " << profile;
  }
  std::array<uint8_t, 512> defaults{};
  ASSERT_EQ(protocol.ReadDefaultMatrix(defaults), CommandResult::kSuccess);
  EXPECT_EQ(Bytes(defaults.begin(), defaults.end()), keyboard.AreaBytes(Area::kDefaultMatrix));
}

struct LateCase {
  std::string name;
  std::chrono::milliseconds delay;  // of the first answer
  CommandResult first_read;
};

class LateAnswerTest : public ::testing::TestWithParam<LateCase> {};

// The fault: one answer arrives after the reader gave up. It used to stay
// queued, and every later read took the previous command's answer.
TEST_P(LateAnswerTest, DoesNotShiftLaterReads) {
  sim::SimulatedHidBackend backend;
  Opener host(backend, testing::TempLockFactory());
  // Distinct bytes in each matrix, so a read one chunk off shows.
  for (int profile = 0; profile < 3; ++profile) {
    Bytes pattern(512);
    for (size_t i = 0; i < pattern.size(); ++i) {
      pattern[i] = static_cast<uint8_t>(i * 7 + profile * 31);
    }
    ASSERT_TRUE(backend.Keyboard().PokeArea(
        static_cast<Area>(static_cast<int>(Area::kMatrix1) + profile), 0, pattern));
  }

  backend.DelayAnswers(1, GetParam().delay);
  std::array<uint8_t, kPayloadSize> params{};
  ASSERT_EQ(host.protocol.ReadParams(0, kPayloadSize, params), GetParam().first_read);
  if (GetParam().first_read == CommandResult::kSuccess) {
    EXPECT_EQ(Bytes(params.begin(), params.end()),
              First(backend.Keyboard().AreaBytes(Area::kParams), 0, kPayloadSize));
  }
  ExpectReadsMatchMemory(host.protocol, backend.Keyboard());
  EXPECT_GT(host.protocol.DiscardedReports(), 0u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Delays, LateAnswerTest, ::testing::Values(
    // Taken by the second attempt; the second attempt's own answer is stale.
    LateCase{"WithinTheAttempts", 400ms,  CommandResult::kSuccess},
    // Past all four attempts: every answer of that exchange comes late.
    LateCase{"PastAllAttempts",   1400ms, CommandResult::kNoAnswer}),
    [](const auto& row) { return row.param.name; });
// clang-format on

struct OpenerCase {
  std::string name;
  bool shared_lock;  // false: the other opener is a program that takes no lock
};

class SecondOpenerTest : public ::testing::TestWithParam<OpenerCase> {
 protected:
  SecondOpenerTest()
      : locks_(testing::TempLockFactory()),
        tray_(backend_, locks_),
        ctl_(backend_, GetParam().shared_lock ? locks_ : testing::TempLockFactory()) {}

  sim::SimulatedHidBackend backend_;
  DeviceLockFactory locks_;
  Opener tray_;
  Opener ctl_;
};

// Like the tray application and kelvoranctl: each sees every answer to the
// other's requests, and must take only its own.
TEST_P(SecondOpenerTest, AlternatingReadsGetTheirOwnAnswers) {
  const Bytes params = backend_.Keyboard().AreaBytes(Area::kParams);
  for (int round = 0; round < 5; ++round) {
    std::array<uint8_t, kDeviceInfoSize> info{};
    ASSERT_EQ(tray_.protocol.ReadDeviceInfo(info), CommandResult::kSuccess);
    EXPECT_EQ(Bytes(info.begin(), info.end()), backend_.Keyboard().AreaBytes(Area::kInfo));
    std::array<uint8_t, kPayloadSize> block{};
    const auto profile = static_cast<uint16_t>(round % 3);
    ASSERT_EQ(ctl_.protocol.ReadParams(profile * kParamBlock, kParamBlock, block),
              CommandResult::kSuccess);
    EXPECT_EQ(First(Bytes(block.begin(), block.end()), 0, kParamBlock),
              First(params, profile * kParamBlock, kParamBlock));
  }
  EXPECT_GT(tray_.protocol.DiscardedReports(), 0u);
  EXPECT_GT(ctl_.protocol.DiscardedReports(), 0u);
}

TEST_P(SecondOpenerTest, ConcurrentReadsGetTheirOwnAnswers) {
  std::atomic<int> wrong{0};
  const Bytes info_bytes = backend_.Keyboard().AreaBytes(Area::kInfo);
  const Bytes default_matrix = backend_.Keyboard().AreaBytes(Area::kDefaultMatrix);
  std::thread tray([&] {
    for (int i = 0; i < 40; ++i) {
      std::array<uint8_t, kDeviceInfoSize> info{};
      if (tray_.protocol.ReadDeviceInfo(info) != CommandResult::kSuccess ||
          Bytes(info.begin(), info.end()) != info_bytes) {
        ++wrong;
      }
    }
  });
  std::thread ctl([&] {
    for (int i = 0; i < 4; ++i) {
      std::array<uint8_t, 512> matrix{};
      if (ctl_.protocol.ReadDefaultMatrix(matrix) != CommandResult::kSuccess ||
          Bytes(matrix.begin(), matrix.end()) != default_matrix) {
        ++wrong;
      }
    }
  });
  tray.join();
  ctl.join();
  EXPECT_EQ(wrong.load(), 0);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Locks, SecondOpenerTest, ::testing::Values(
    OpenerCase{"SharedLock",  true},
    OpenerCase{"ForeignProgram", false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

// Two "processes" writing framed transfers at once: in the keyboard's log,
// every begin is followed by one writer's requests only, up to its end.
TEST(TransferFrameTest, FramesOfTwoProgramsNeverInterleave) {
  sim::SimulatedHidBackend backend;
  backend.SetLogLimit(100000);
  const DeviceLockFactory locks = testing::TempLockFactory();
  Opener a(backend, locks);
  Opener b(backend, locks);
  auto writer = [](CommandProtocol& protocol, uint8_t mark) {
    for (int frame_number = 0; frame_number < 15; ++frame_number) {
      const TransferFrame frame = protocol.BeginFrame();
      ASSERT_EQ(frame.Result(), CommandResult::kSuccess);
      ASSERT_EQ(protocol.BeginWrite(), CommandResult::kSuccess);
      for (uint16_t offset = 0; offset < 3; ++offset) {
        const std::array<uint8_t, 1> byte = {mark};
        // Each writer has its own offsets in the parameter area.
        ASSERT_EQ(protocol.WriteParams(static_cast<uint16_t>(100 + mark * 4 + offset), byte),
                  CommandResult::kSuccess);
      }
      ASSERT_EQ(protocol.EndWrite(), CommandResult::kSuccess);
    }
  };
  std::thread first([&] { writer(a.protocol, 1); });
  std::thread second([&] { writer(b.protocol, 2); });
  first.join();
  second.join();

  int open_mark = 0;  // the writer whose frame is open, 0 when none is
  int frames = 0;
  for (const sim::ReportLogEntry& entry : backend.Log()) {
    if (!entry.to_device || entry.interface != SimInterface::kVendor) {
      continue;
    }
    switch (static_cast<Command>(entry.bytes[3])) {
      case Command::kBeginWrite:
        ASSERT_EQ(open_mark, 0) << "a begin inside another frame";
        open_mark = -1;  // known at its first write
        break;
      case Command::kWriteParams: {
        const int mark = (entry.bytes[5] - 100) / 4;
        ASSERT_NE(open_mark, 0) << "a write outside a frame";
        if (open_mark == -1) {
          open_mark = mark;
        }
        ASSERT_EQ(mark, open_mark) << "another program's write inside a frame";
        break;
      }
      case Command::kEndWrite:
        ASSERT_NE(open_mark, 0);
        open_mark = 0;
        ++frames;
        break;
      default:
        break;
    }
  }
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(backend.Keyboard().Stats().unframed_writes, 0u);
}

// A frame is re-entrant on its own thread and holds other threads off.
TEST(TransferFrameTest, NestsOnItsThreadAndHoldsOtherThreadsOff) {
  sim::SimulatedHidBackend backend;
  Opener host(backend, testing::TempLockFactory());
  std::atomic<bool> other_done{false};
  std::thread other;
  {
    const TransferFrame outer = host.protocol.BeginFrame();
    ASSERT_EQ(outer.Result(), CommandResult::kSuccess);
    other = std::thread([&] {
      EXPECT_EQ(host.protocol.TestCommand(), CommandResult::kSuccess);
      other_done = true;
    });
    {
      const TransferFrame inner = host.protocol.BeginFrame();
      EXPECT_EQ(inner.Result(), CommandResult::kSuccess);
      EXPECT_EQ(host.protocol.BeginWrite(), CommandResult::kSuccess);
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(other_done.load()) << "another thread's command inside the frame";
    EXPECT_EQ(host.protocol.EndWrite(), CommandResult::kSuccess);
  }
  other.join();
  EXPECT_TRUE(other_done.load());
}

// Frames in a row share one hold of the other programs' lock, each counting
// its own write; another program gets the lock soon after the last one and
// reads the last count.
TEST(TransferFrameTest, FramesInARowCountEachWriteForTheOthers) {
  sim::SimulatedHidBackend backend;
  const DeviceLockFactory locks = testing::TempLockFactory(1000ms);
  Opener host(backend, locks);
  std::array<uint8_t, 512> matrix{};
  ASSERT_EQ(host.protocol.ReadKeyMatrix(0, matrix), CommandResult::kSuccess);
  std::optional<uint64_t> last;
  for (int frame_number = 0; frame_number < 3; ++frame_number) {
    const TransferFrame frame = host.protocol.BeginFrame();
    ASSERT_EQ(frame.Result(), CommandResult::kSuccess);
    ASSERT_EQ(host.protocol.WriteKeyMatrix(0, matrix), CommandResult::kSuccess);
    const std::optional<uint64_t> count = host.protocol.FrameWriteCount();
    ASSERT_TRUE(count.has_value());
    if (last) {
      EXPECT_EQ(*count, *last + 1) << "frame " << frame_number;
    }
    last = count;
  }
  DeviceLock other = locks.Acquire(backend.PathOf(SimInterface::kVendor));
  ASSERT_EQ(other.GetState(), DeviceLock::State::kHeld) << "the lock was kept";
  EXPECT_EQ(other.WriteCount(), last);
}

struct BusyCase {
  std::string name;
  std::function<CommandResult(CommandProtocol&)> call;
};

class DeviceBusyTest : public ::testing::TestWithParam<BusyCase> {};

// Another program holds the keyboard's lock past the bound: distinct result,
// nothing sent; once it lets go, the same call works.
TEST_P(DeviceBusyTest, FailsWithNothingSent) {
  sim::SimulatedHidBackend backend;
  const DeviceLockFactory locks = testing::TempLockFactory(150ms);
  Opener host(backend, locks);
  DeviceLock other = locks.Acquire(backend.PathOf(SimInterface::kVendor));
  ASSERT_EQ(other.GetState(), DeviceLock::State::kHeld);
  backend.ClearLog();

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(GetParam().call(host.protocol), CommandResult::kDeviceBusy);
  EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms);
  EXPECT_TRUE(backend.Log().empty());

  other.Release();
  EXPECT_EQ(GetParam().call(host.protocol), CommandResult::kSuccess);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Calls, DeviceBusyTest, ::testing::Values(
    BusyCase{"Frame",      [](CommandProtocol& p) { return p.BeginFrame().Result(); }},
    BusyCase{"Exchange",   [](CommandProtocol& p) { return p.TestCommand(); }},
    BusyCase{"MultiReport", [](CommandProtocol& p) {
      std::array<uint8_t, 512> m{};
      return p.ReadDefaultMatrix(m);
    }}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(DeviceBusyTest, BoundIsFiveSecondsByDefault) {
  EXPECT_EQ(kDeviceLockWait, 5000ms);
  EXPECT_EQ(DeviceLockFactory().Wait(), 5000ms);
  EXPECT_EQ(static_cast<int>(CommandResult::kDeviceBusy), -203);
}

// One node with both collections and numbered reports: both searches find
// it; commands work while notifications arrive, and the listener decodes the
// notifications only, not the command answers it sees as well.
TEST(CombinedNodeTest, CommandsAndNotificationsShareOneNode) {
  sim::SimulatedHidBackend backend(nullptr, "KV0001", SimNodeLayout::kVendorAndConsumerCombined);
  HidDevice vendor(backend);
  HidDevice consumer(backend);
  ASSERT_EQ(SearchKeyboardInterface(vendor, KeyboardInterface::kVendor), SearchResult::kFound);
  ASSERT_EQ(SearchKeyboardInterface(consumer, KeyboardInterface::kConsumer),
            SearchResult::kFound);
  EXPECT_EQ(vendor.Path(), consumer.Path());
  EXPECT_EQ(vendor.Collections().size(), 2u);

  std::mutex mutex;
  std::vector<uint16_t> values;
  NotificationListener listener(consumer, 10ms, [&](uint16_t value) {
    std::lock_guard lock(mutex);
    values.push_back(value);
  });
  CommandProtocol protocol(vendor, testing::TempLockFactory());
  protocol.SetConnected(true);
  listener.Start();
  ASSERT_TRUE(testing::Eventually([&] { return backend.WaitingTransfers() > 0; }));

  // Each round's notification is awaited before its ~40 commands: the
  // listener's queue (64 reports, as hidraw's) then never overflows, however
  // slowly the listener thread runs.
  auto handled = [&](size_t count) {
    return testing::Eventually([&] {
      std::lock_guard lock(mutex);
      return values.size() >= count;
    });
  };
  for (size_t round = 0; round < 3; ++round) {
    backend.Keyboard().SendNotification(kNotifyTrayOverrideOn);
    ASSERT_TRUE(handled(2 * round + 2));
    ExpectReadsMatchMemory(protocol, backend.Keyboard());
  }
  // One more notification after the last answers: it is the next thing the
  // listener hands on, so no answer came through as a notification.
  backend.Keyboard().SendNotification(kNotifyLightingChanged);
  ASSERT_TRUE(handled(8));
  const std::vector<uint16_t> expected = {kNotifyTrayOverrideOn, 0, kNotifyTrayOverrideOn, 0,
                                          kNotifyTrayOverrideOn, 0, kNotifyLightingChanged, 0};
  listener.Stop();
  std::lock_guard lock(mutex);
  EXPECT_EQ(values, expected);  // no call for any of the ~120 answers
  EXPECT_GT(protocol.DiscardedReports(), 0u);  // the notifications it read
}

}  // namespace
}  // namespace kelvoran::device
