// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keyboard as the HID layer sees it: listing, opening, report
// descriptors, transfers across threads, unplugging and injected faults.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "sim/sim_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim {
namespace {

using device::HidOpenMode;
using device::TransferStatus;
using testing::BuildRequest;
using testing::Bytes;
using testing::Report64;
namespace t = testing;

// HidOpenMode{} asks for neither reading nor writing; such a connection is used only to check that
// an interface exists.
constexpr HidOpenMode kReadWrite{.read = true, .write = true};
constexpr HidOpenMode kReadOnly{.read = true};

// What a HID parser learns from a descriptor: the top-level usage and the
// byte length of every report (report ID byte included when there is one).
struct DescriptorSummary {
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  std::map<uint8_t, size_t> input_bits;   // by report ID
  std::map<uint8_t, size_t> output_bits;  // by report ID
  bool uses_report_ids = false;
  // The most recent Logical Maximum item seen anywhere in the descriptor, whichever main item
  // follows it.
  int64_t last_logical_max = 0;

  size_t InputBytes(uint8_t id) const { return ReportBytes(input_bits.at(id)); }
  size_t OutputBytes(uint8_t id) const { return ReportBytes(output_bits.at(id)); }
  // Bits are truncated to whole bytes, and one byte is added for the ID once any Report ID item
  // appeared. For example, 504 bits in a descriptor with IDs give 63 + 1 = 64 bytes.
  size_t ReportBytes(size_t bits) const { return bits / 8 + (uses_report_ids ? 1 : 0); }
};

// Short items only, which is all these descriptors use.
DescriptorSummary Summarise(const std::vector<uint8_t>& descriptor) {
  DescriptorSummary summary;
  uint32_t usage_page = 0;
  uint32_t report_size = 0;
  uint32_t report_count = 0;
  // Stays 0 in a descriptor without Report ID items, which is why the boot keyboard row looks its
  // lengths up under ID 0.
  uint8_t report_id = 0;
  int depth = 0;
  bool first_usage = true;
  for (size_t at = 0; at < descriptor.size();) {
    uint8_t prefix = descriptor[at];
    size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    // A truncated item is reported here. The bound in the loop below stops reading past the end,
    // and the advance at the bottom then ends the outer loop.
    EXPECT_LE(at + 1 + size, descriptor.size()) << "item runs past the end";
    uint32_t data = 0;
    for (size_t i = 0; i < size && at + 1 + i < descriptor.size(); ++i) {
      // Item data is little-endian: bytes 0x11, 0x18 give 0x1811.
      data |= uint32_t{descriptor[at + 1 + i]} << (8 * i);
    }
    switch (prefix & 0xFC) {
      case 0x04:
        usage_page = data;
        break;
      case 0x74:
        report_size = data;
        break;
      case 0x94:
        report_count = data;
        break;
      case 0x84:
        report_id = static_cast<uint8_t>(data);
        summary.uses_report_ids = true;
        break;
      // Sign-extended by item size: one byte 0xFF gives -1, while two bytes 0x11 0x18 give 6161
      // (0x1811).
      case 0x24:  // Logical Maximum, signed
        if (size == 1) {
          summary.last_logical_max = static_cast<int8_t>(data);
        } else if (size == 2) {
          summary.last_logical_max = static_cast<int16_t>(data);
        } else {
          summary.last_logical_max = static_cast<int32_t>(data);
        }
        break;
      case 0x08:
        // The top-level usage is the first Usage outside any collection, paired with the Usage
        // Page in force at that point.
        if (depth == 0 && first_usage) {
          summary.usage_page = static_cast<uint16_t>(usage_page);
          summary.usage = static_cast<uint16_t>(data);
          first_usage = false;
        }
        break;
      case 0xA0:
        ++depth;
        break;
      case 0xC0:
        --depth;
        break;
      case 0x80:
        // Several Input items under one report ID add up, so a report split over multiple fields
        // is measured whole.
        summary.input_bits[report_id] += report_size * report_count;
        break;
      case 0x90:
        summary.output_bits[report_id] += report_size * report_count;
        break;
      default:
        break;
    }
    at += 1 + size;
  }
  // Every Collection must be closed by an End Collection.
  EXPECT_EQ(depth, 0) << "collections left open";
  return summary;
}

class HidBackendTest : public ::testing::Test {
 protected:
  // The error's message is printed when opening fails, and the caller then gets nullptr.
  std::unique_ptr<device::HidConnection> Open(SimInterface interface, HidOpenMode mode) {
    std::error_code error;
    auto connection = backend_.Open(backend_.PathOf(interface), mode, error);
    EXPECT_TRUE(connection) << error.message();
    return connection;
  }

  SimulatedHidBackend backend_{nullptr, "TEST42"};
};

// Listing gives the keyboard, consumer and vendor interfaces in that order, all with the same
// vendor and product IDs. An injected listing failure gives an empty optional, not an empty list.
TEST_F(HidBackendTest, ListsThreeInterfacesWithTheKeyboardsIds) {
  auto entries = backend_.ListInterfaces();
  ASSERT_TRUE(entries.has_value());
  std::vector<std::string> paths;
  for (const device::HidInterfaceEntry& entry : *entries) {
    EXPECT_EQ(entry.vendor_id, 0x320F);
    EXPECT_EQ(entry.product_id, 0x5000);
    paths.push_back(entry.path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"sim://TEST42/keyboard", "sim://TEST42/consumer",
                                             "sim://TEST42/vendor"}));
  backend_.SetListingFails(true);
  EXPECT_FALSE(backend_.ListInterfaces().has_value());
}

struct DescriptorCase {
  std::string name;
  SimInterface interface;
  uint16_t usage_page;
  uint16_t usage;
  uint8_t report_id;
  size_t input_bytes;
  // std::nullopt means the interface must declare no output report at all.
  std::optional<size_t> output_bytes;
};

// Test names and failure messages show the row by its name.
void PrintTo(const DescriptorCase& row, std::ostream* out) {
  *out << row.name;
}

class DescriptorTest : public HidBackendTest,
                       public ::testing::WithParamInterface<DescriptorCase> {};

TEST_P(DescriptorTest, DeclaresTopLevelUsageAndReportLengths) {
  const DescriptorCase& c = GetParam();
  // Opened with neither read nor write access: attributes and the report descriptor must still be
  // available.
  auto connection = Open(c.interface, HidOpenMode{});
  ASSERT_TRUE(connection);
  EXPECT_EQ(connection->Attributes().vendor_id, 0x320F);
  EXPECT_EQ(connection->Attributes().product_id, 0x5000);
  DescriptorSummary summary = Summarise(connection->ReportDescriptor());
  EXPECT_EQ(summary.usage_page, c.usage_page);
  EXPECT_EQ(summary.usage, c.usage);
  ASSERT_EQ(summary.input_bits.count(c.report_id), 1u);
  EXPECT_EQ(summary.InputBytes(c.report_id), c.input_bytes);
  if (c.output_bytes) {
    ASSERT_EQ(summary.output_bits.count(c.report_id), 1u);
    EXPECT_EQ(summary.OutputBytes(c.report_id), *c.output_bytes);
  } else {
    EXPECT_TRUE(summary.output_bits.empty());
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(ThreeInterfaces, DescriptorTest, ::testing::Values(
    DescriptorCase{"Vendor",       SimInterface::kVendor,       0xFF1C, 0x92, 4, 64, 64},
    DescriptorCase{"Consumer",     SimInterface::kConsumer,     0x000C, 0x01, 3, 3,  std::nullopt},
    DescriptorCase{"BootKeyboard", SimInterface::kBootKeyboard, 0x0001, 0x06, 0, 8,  1}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(HidBackendTest, ConsumerArrayCoversTheNotificationValues) {
  auto consumer = Open(SimInterface::kConsumer, HidOpenMode{});
  DescriptorSummary summary = Summarise(consumer->ReportDescriptor());
  // 0x1811 is the largest notification value these tests send, so the consumer array's range must
  // reach it.
  EXPECT_GE(summary.last_logical_max, 0x1811);
}

// An unknown interface name or serial gives ENOENT. An exclusive read-write open makes a second
// read-write open fail with EBUSY, yet read-only and no-access opens still succeed. Once
// unplugged, opens fail with ENODEV and the listing is empty.
TEST_F(HidBackendTest, OpenChecksPathPlugStateAndSharing) {
  std::error_code error;
  EXPECT_EQ(backend_.Open("sim://TEST42/other", kReadWrite, error), nullptr);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
  EXPECT_EQ(backend_.Open("sim://OTHER/vendor", kReadWrite, error), nullptr);
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);

  auto exclusive =
      backend_.Open(backend_.PathOf(SimInterface::kVendor),
                    HidOpenMode{.read = true, .write = true, .exclusive = true}, error);
  ASSERT_TRUE(exclusive);
  EXPECT_EQ(backend_.Open(backend_.PathOf(SimInterface::kVendor), kReadWrite, error), nullptr);
  EXPECT_EQ(error, std::errc::device_or_resource_busy);
  // These connections are temporaries destroyed at the end of their statements, so only the
  // exclusive one remains until the reset below.
  EXPECT_TRUE(backend_.Open(backend_.PathOf(SimInterface::kVendor), kReadOnly, error));
  EXPECT_TRUE(backend_.Open(backend_.PathOf(SimInterface::kVendor), HidOpenMode{}, error));
  exclusive.reset();
  EXPECT_EQ(backend_.OpenConnectionCount(), 0u);

  backend_.Unplug();
  EXPECT_EQ(backend_.Open(backend_.PathOf(SimInterface::kVendor), kReadWrite, error), nullptr);
  EXPECT_EQ(error, std::errc::no_such_device);
  EXPECT_EQ(backend_.ListInterfaces()->size(), 0u);
}

// A no-access connection fails both directions. A vendor write must be 64 bytes starting with
// report ID 4, so ID 5 or 63 bytes fail. The consumer interface takes no writes at all. The boot
// keyboard accepts a two-byte output report, and with no key report pending, a zero-timeout read
// times out.
TEST_F(HidBackendTest, ConnectionsTransferOnlyWhatTheirModeAndInterfaceAllow) {
  auto check = Open(SimInterface::kVendor, HidOpenMode{});
  Report64 buffer{};
  EXPECT_EQ(check->Read(buffer, t::kTransferTimeout).status, TransferStatus::kFailed);
  EXPECT_EQ(check->Write(BuildRequest(t::kCmdTest, 0, 0), t::kTransferTimeout).status,
            TransferStatus::kFailed);

  auto vendor = Open(SimInterface::kVendor, kReadWrite);
  Report64 wrong_id = BuildRequest(t::kCmdTest, 0, 0);
  wrong_id[0] = 5;
  EXPECT_EQ(vendor->Write(wrong_id, t::kTransferTimeout).status, TransferStatus::kFailed);
  EXPECT_EQ(vendor->Write(std::span(wrong_id).first(63), t::kTransferTimeout).status,
            TransferStatus::kFailed);

  auto consumer = Open(SimInterface::kConsumer, kReadWrite);
  EXPECT_EQ(consumer->Write(Bytes{3, 0, 0}, t::kTransferTimeout).status, TransferStatus::kFailed);

  auto keyboard = Open(SimInterface::kBootKeyboard, kReadWrite);
  EXPECT_TRUE(keyboard->Write(Bytes{0, 0x02}, t::kTransferTimeout).ok());  // Caps Lock LED
  EXPECT_EQ(keyboard->Read(buffer, std::chrono::milliseconds(0)).status, TransferStatus::kTimedOut);

  // An existence check does not take the answer meant for the reader.
  ASSERT_TRUE(vendor->Write(BuildRequest(t::kCmdTest, 0, 0), t::kTransferTimeout).ok());
  // The vendor connection still receives the answer to its own request although the check
  // connection is open on the same interface.
  EXPECT_TRUE(vendor->Read(buffer, t::kTransferTimeout).ok());
}

// A consumer read waiting forever must end with kFailed when the keyboard is unplugged.
// AwaitWaitingTransfers makes sure the read is really blocked before the unplug. kHangGuard turns
// a hang into a failure instead of a stuck suite.
TEST_F(HidBackendTest, UnplugFailsAPendingConsumerReadPromptly) {
  auto consumer = Open(SimInterface::kConsumer, kReadOnly);
  auto reader = std::async(std::launch::async, [&] {
    std::array<uint8_t, 3> buffer{};
    return consumer->Read(buffer, device::kWaitForever).status;
  });
  ASSERT_TRUE(t::AwaitWaitingTransfers(backend_, 1));
  backend_.Unplug();
  ASSERT_EQ(reader.wait_for(t::kHangGuard), std::future_status::ready);
  EXPECT_EQ(reader.get(), TransferStatus::kFailed);

  // The old connection stays dead after a replug; a new one works.
  backend_.Plug();
  std::array<uint8_t, 3> buffer{};
  // Even a zero-timeout read fails: a connection from before the unplug never recovers.
  EXPECT_EQ(consumer->Read(buffer, std::chrono::milliseconds(0)).status, TransferStatus::kFailed);
  auto fresh = Open(SimInterface::kConsumer, kReadOnly);
  backend_.Keyboard().SendNotification(0x1801);
  EXPECT_EQ(t::NextNotification(*fresh), 0x1801);
}

// Wait returns true when a plug change happened since the previous Wait, and false on timeout or
// on a stop request.
TEST_F(HidBackendTest, ChangeWatchReportsEachPlugAndUnplugOnceAndEndsOnStop) {
  std::unique_ptr<device::HidChangeWatch> watch = backend_.WatchChanges();
  ASSERT_NE(watch, nullptr);
  EXPECT_FALSE(watch->Wait(std::chrono::milliseconds(10), {}));
  // Two changes before the wait are one report: the waiter looks afresh.
  backend_.Unplug();
  backend_.Plug();
  // Returns at once although it waits forever, because the two changes are already pending as one.
  EXPECT_TRUE(watch->Wait(device::kWaitForever, {}));
  EXPECT_FALSE(watch->Wait(std::chrono::milliseconds(10), {}));

  auto unplugged =
      std::async(std::launch::async, [&] { return watch->Wait(device::kWaitForever, {}); });
  backend_.Unplug();
  ASSERT_EQ(unplugged.wait_for(t::kHangGuard), std::future_status::ready);
  EXPECT_TRUE(unplugged.get());

  std::stop_source stop;
  auto stopped = std::async(std::launch::async,
                            [&] { return watch->Wait(device::kWaitForever, stop.get_token()); });
  stop.request_stop();
  ASSERT_EQ(stopped.wait_for(t::kHangGuard), std::future_status::ready);
  EXPECT_FALSE(stopped.get());
}

// Cancel from another thread ends the blocked read with kCancelled. Cancellation is lasting: a
// later read still gets kCancelled although a notification is queued for it.
TEST_F(HidBackendTest, CancelFromAnotherThreadEndsReadAndEveryLaterTransfer) {
  auto consumer = Open(SimInterface::kConsumer, kReadOnly);
  auto reader = std::async(std::launch::async, [&] {
    std::array<uint8_t, 3> buffer{};
    return consumer->Read(buffer, device::kWaitForever).status;
  });
  ASSERT_TRUE(t::AwaitWaitingTransfers(backend_, 1));
  std::thread canceller([&] { consumer->Cancel(); });
  canceller.join();
  ASSERT_EQ(reader.wait_for(t::kHangGuard), std::future_status::ready);
  EXPECT_EQ(reader.get(), TransferStatus::kCancelled);

  backend_.Keyboard().SendNotification(0x1811);
  std::array<uint8_t, 3> buffer{};
  EXPECT_EQ(consumer->Read(buffer, t::kTransferTimeout).status, TransferStatus::kCancelled);
}

// Three threads share the backend. The listener counts 0x0401 values on the consumer and ignores
// the 0 releases. The presser steps through profiles 20 times. The main thread runs 50 information
// reads on the vendor interface.
TEST_F(HidBackendTest, NotificationsArriveWhileCommandsRunOnAnotherThread) {
  auto consumer = Open(SimInterface::kConsumer, kReadOnly);
  constexpr int kPresses = 20;
  auto listener = std::async(std::launch::async, [&] {
    int settings_changes = 0;
    while (settings_changes < kPresses) {
      std::optional<uint16_t> value = t::NextNotification(*consumer);
      // A read that times out ends the loop, so lost notifications show up as a count below 20
      // rather than a hang.
      if (!value) {
        break;
      }
      settings_changes += *value == 0x0401 ? 1 : 0;
    }
    return settings_changes;
  });
  std::thread presser([&] {
    for (int i = 0; i < kPresses; ++i) {
      backend_.Keyboard().PressNextProfile();
    }
  });
  t::VendorLink link(backend_);
  for (int i = 0; i < 50; ++i) {
    std::optional<Report64> answer = link.Transact(BuildRequest(t::kCmdReadInfo, 44, 0));
    ASSERT_TRUE(answer.has_value());
    // The information block starts at byte 8 of the answer, so its profile byte is at 18; it must
    // be a valid profile at whatever moment it is read.
    EXPECT_LT(answer->at(8 + 10), 3);
  }
  presser.join();
  // Twice the usual guard, since the listener may still be working through 20 press and release
  // pairs.
  ASSERT_EQ(listener.wait_for(t::kHangGuard * 2), std::future_status::ready);
  EXPECT_EQ(listener.get(), kPresses);
  // Twenty steps from profile 0 wrap to 20 % 3 = 2.
  EXPECT_EQ(backend_.Keyboard().ActiveProfile(), kPresses % 3);
}

// Injected faults on the vendor interface.
struct FaultCase {
  std::string name;
  std::function<void(SimulatedHidBackend&)> inject;
  std::vector<int> statuses;  // of three consecutive writes; -1: no answer
  bool first_write_applied;
};

// Test names and failure messages show the row by its name.
void PrintTo(const FaultCase& row, std::ostream* out) {
  *out << row.name;
}

class FaultTest : public HidBackendTest, public ::testing::WithParamInterface<FaultCase> {};

// Three writes put the values 1, 2 and 3 into parameter byte 15, one byte at offset 15. The
// statuses show which answers the injected fault altered. The final value 3 shows that faults are
// used up by count and that later writes work normally.
TEST_P(FaultTest, AffectsExactlyTheNextRequests) {
  const FaultCase& c = GetParam();
  t::VendorLink link(backend_);
  c.inject(backend_);
  std::vector<int> statuses;
  for (uint8_t value = 1; value <= 3; ++value) {
    Report64 request = BuildRequest(t::kCmdWriteParams, 1, 15, Bytes{value});
    std::optional<Report64> answer =
        link.Transact(request, value == 1 ? std::chrono::milliseconds(50) : t::kTransferTimeout);
    statuses.push_back(answer ? t::StatusOf(*answer) : -1);
    if (value == 1) {
      // A dropped answer still applies the write, while an error status leaves the byte at its
      // factory 0.
      EXPECT_EQ(backend_.Keyboard().AreaBytes(Area::kParams)[15], c.first_write_applied ? 1 : 0);
    }
  }
  EXPECT_EQ(statuses, c.statuses);
  EXPECT_EQ(backend_.Keyboard().AreaBytes(Area::kParams)[15], 3);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::Values(
    FaultCase{"DroppedAnswer", [](SimulatedHidBackend& b) { b.DropAnswers(1); },
              {-1, 0x00, 0x00}, true},
    FaultCase{"StatusFE", [](SimulatedHidBackend& b) { b.AnswerWithStatus(2, 0xFE); },
              {0xFE, 0xFE, 0x00}, false},
    FaultCase{"StatusFF", [](SimulatedHidBackend& b) { b.AnswerWithStatus(1, 0xFF); },
              {0xFF, 0x00, 0x00}, false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(HidBackendTest, FaultsSpareTheAnswerlessBootLoaderRequest) {
  // The boot-loader request expects no answer, so the pending drop is not spent on it and instead
  // hits the next answered request, even on a new link after Plug.
  backend_.DropAnswers(1);
  t::VendorLink link(backend_);
  ASSERT_TRUE(link.connection().Write(t::BuildBootLoaderRequest(), t::kTransferTimeout).ok());
  backend_.Plug();
  t::VendorLink again(backend_);
  // The drop is still due.
  EXPECT_FALSE(again.Transact(BuildRequest(t::kCmdTest, 0, 0), std::chrono::milliseconds(50)));
  EXPECT_EQ(again.Status(BuildRequest(t::kCmdTest, 0, 0)), 0);
}

// With an hour of latency and a 1 ms timeout, the write times out before delivery: parameter byte
// 15 keeps its factory 0 and nothing is logged.
TEST_F(HidBackendTest, WriteShorterThanTheLatencyTimesOutUndelivered) {
  backend_.SetLatency(std::chrono::hours(1));
  auto vendor = Open(SimInterface::kVendor, kReadWrite);
  EXPECT_EQ(
      vendor->Write(BuildRequest(t::kCmdWriteParams, 1, 15, Bytes{7}), std::chrono::milliseconds(1))
          .status,
      TransferStatus::kTimedOut);
  EXPECT_EQ(backend_.Keyboard().AreaBytes(Area::kParams)[15], 0);
  EXPECT_TRUE(backend_.Log().empty());
}

// Two connections are used because cancelling is lasting, per the test above. A write blocked on
// latency ends with kCancelled on Cancel, and with kFailed on unplug.
TEST_F(HidBackendTest, WriteWaitingOnTheBusEndsOnCancelOrUnplug) {
  backend_.SetLatency(std::chrono::hours(1));
  auto first = Open(SimInterface::kVendor, kReadWrite);
  auto second = Open(SimInterface::kVendor, kReadWrite);
  auto write = [](device::HidConnection& connection) {
    return std::async(std::launch::async, [&connection] {
      return connection.Write(BuildRequest(t::kCmdTest, 0, 0), device::kWaitForever).status;
    });
  };
  auto cancelled = write(*first);
  ASSERT_TRUE(t::AwaitWaitingTransfers(backend_, 1));
  first->Cancel();
  ASSERT_EQ(cancelled.wait_for(t::kHangGuard), std::future_status::ready);
  EXPECT_EQ(cancelled.get(), TransferStatus::kCancelled);

  auto unplugged = write(*second);
  ASSERT_TRUE(t::AwaitWaitingTransfers(backend_, 1));
  backend_.Unplug();
  ASSERT_EQ(unplugged.wait_for(t::kHangGuard), std::future_status::ready);
  EXPECT_EQ(unplugged.get(), TransferStatus::kFailed);
}

// With latency on, each chunked request still pairs with its own answer, so the 512 bytes read
// match the default-matrix area exactly.
TEST_F(HidBackendTest, WithLatencyEveryRequestStillGetsItsAnswer) {
  backend_.SetLatency(std::chrono::milliseconds(1));
  t::VendorLink link(backend_);
  Bytes matrix;
  ASSERT_TRUE(link.ReadChunked(t::kCmdReadDefaultMatrix, 0, 512, matrix));
  EXPECT_EQ(matrix, backend_.Keyboard().AreaBytes(Area::kDefaultMatrix));
}

// The log records, in order: the vendor request sent to the device, its answer, then the consumer
// press 3, 0x11, 0x18 (0x1811 low byte first) and its release 3, 0, 0.
TEST_F(HidBackendTest, LogKeepsEveryReportInOrderWithinItsLimit) {
  t::VendorLink link(backend_);
  auto consumer = Open(SimInterface::kConsumer, kReadOnly);
  Report64 request = BuildRequest(t::kCmdReadInfo, 44, 0);
  std::optional<Report64> answer = link.Transact(request);
  ASSERT_TRUE(answer.has_value());
  backend_.Keyboard().SendNotification(0x1811);

  std::vector<ReportLogEntry> log = backend_.Log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].interface, SimInterface::kVendor);
  EXPECT_TRUE(log[0].to_device);
  EXPECT_EQ(log[0].bytes, Bytes(request.begin(), request.end()));
  EXPECT_FALSE(log[1].to_device);
  EXPECT_EQ(log[1].bytes, Bytes(answer->begin(), answer->end()));
  EXPECT_EQ(log[2].interface, SimInterface::kConsumer);
  EXPECT_EQ(log[2].bytes, (Bytes{3, 0x11, 0x18}));
  EXPECT_EQ(log[3].bytes, (Bytes{3, 0, 0}));

  // With a limit of 3, only the newest entries are kept. The last request carried 4 as its third
  // argument, and byte 5 of its answer must hold it.
  backend_.SetLogLimit(3);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(link.Transact(BuildRequest(t::kCmdTest, 0, static_cast<uint16_t>(i))));
  }
  log = backend_.Log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log.back().bytes[5], 4);  // the newest answer survives
  backend_.ClearLog();
  EXPECT_TRUE(backend_.Log().empty());
}

// A 64-byte answer read into 10 bytes succeeds and reports 10 bytes, starting with report ID 4.
TEST_F(HidBackendTest, AReadIntoASmallBufferIsTruncated) {
  t::VendorLink link(backend_);
  ASSERT_TRUE(
      link.connection().Write(BuildRequest(t::kCmdReadInfo, 44, 0), t::kTransferTimeout).ok());
  std::array<uint8_t, 10> small{};
  device::TransferResult read = link.connection().Read(small, t::kTransferTimeout);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, small.size());
  EXPECT_EQ(small[0], 4);
}

// SharedKeyboard keeps the keyboard alive through its shared_ptr, and the link answers requests
// after the backend is destroyed.
TEST_F(HidBackendTest, ConnectionsOutliveTheBackend) {
  auto backend = std::make_unique<SimulatedHidBackend>();
  std::shared_ptr<SimulatedKeyboard> keyboard = backend->SharedKeyboard();
  t::VendorLink link(*backend);
  backend.reset();
  EXPECT_EQ(link.Status(BuildRequest(t::kCmdTest, 0, 0)), 0);
  keyboard->SendNotification(0x1811);  // no sink any more: dropped quietly
}

}  // namespace
}  // namespace kelvoran::sim
