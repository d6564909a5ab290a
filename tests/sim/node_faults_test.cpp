// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated keyboard's faults that hid the device layer's own: answers
// later than the reader waits, a node holding several collections, and a
// second opener of the vendor node that sees every answer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/report_descriptor.h"
#include "sim/report_descriptors.h"
#include "sim/sim_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim {
namespace {

using namespace std::chrono_literals;
namespace t = testing;
using t::BuildRequest;
using t::Report64;

constexpr device::HidOpenMode kReadWrite{true, true, false};

std::optional<Report64> ReadOne(device::HidConnection& connection,
                                std::chrono::milliseconds timeout) {
  Report64 report{};
  const device::TransferResult read = connection.Read(report, timeout);
  if (!read.ok()) {
    return std::nullopt;
  }
  return report;
}

TEST(DelayedAnswerTest, ArrivesAfterTheDelayAndInOrder) {
  SimulatedHidBackend backend;
  t::VendorLink link(backend);
  backend.DelayAnswers(1, 200ms);
  ASSERT_TRUE(link.connection().Write(BuildRequest(t::kCmdReadInfo, 44, 0), 1000ms).ok());
  // Not there when a 100 ms reader gives up...
  EXPECT_FALSE(ReadOne(link.connection(), 100ms));
  ASSERT_TRUE(link.connection().Write(BuildRequest(t::kCmdTest, 0, 0), 1000ms).ok());
  // ...then the late answer comes first, the next one behind it.
  std::optional<Report64> late = ReadOne(link.connection(), 1000ms);
  ASSERT_TRUE(late);
  EXPECT_EQ((*late)[3], t::kCmdReadInfo);
  std::optional<Report64> next = ReadOne(link.connection(), 1000ms);
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)[3], t::kCmdTest);
  // Only the given number of answers is delayed.
  EXPECT_EQ(link.Status(BuildRequest(t::kCmdTest, 0, 0)), 0);
}

// Every answer echoes the request's command, length and offset, as the
// host's matching relies on (real keyboards of this kind do the same).
struct EchoCase {
  std::string name;
  Report64 request;
};

class EchoTest : public ::testing::TestWithParam<EchoCase> {};

TEST_P(EchoTest, AnswerCarriesCommandLengthAndOffset) {
  SimulatedHidBackend backend;
  t::VendorLink link(backend);
  const Report64& request = GetParam().request;
  std::optional<Report64> answer = link.Transact(request);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)[0], kVendorReportId);
  EXPECT_EQ((*answer)[3], request[3]);
  EXPECT_EQ((*answer)[4], request[4]);
  EXPECT_EQ((*answer)[5], request[5]);
  EXPECT_EQ((*answer)[6], request[6]);
}

Report64 WithBadChecksum(Report64 report) {
  report[1] ^= 0xFF;
  return report;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Requests, EchoTest, ::testing::Values(
    EchoCase{"Read",        BuildRequest(t::kCmdReadMatrix, 56, 1080)},
    EchoCase{"Write",       BuildRequest(t::kCmdWriteParams, 2, 44, t::Bytes{1, 2})},
    EchoCase{"OutOfRange",  BuildRequest(t::kCmdReadParams, 56, 0xFFF0)},
    EchoCase{"Unknown",     BuildRequest(0x42, 3, 7)},
    EchoCase{"BadChecksum", WithBadChecksum(BuildRequest(t::kCmdReadInfo, 44, 0))}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(SecondOpenerTest, EachOpenerGetsACopyOfEveryAnswer) {
  SimulatedHidBackend backend;
  t::VendorLink first(backend);
  t::VendorLink second(backend);
  ASSERT_TRUE(first.Transact(BuildRequest(t::kCmdReadInfo, 44, 0)));
  std::optional<Report64> seen = ReadOne(second.connection(), 1000ms);
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)[3], t::kCmdReadInfo);
  ASSERT_TRUE(second.Transact(BuildRequest(t::kCmdTest, 0, 0)));
  seen = ReadOne(first.connection(), 1000ms);
  ASSERT_TRUE(seen);
  EXPECT_EQ((*seen)[3], t::kCmdTest);
}

class CombinedNodeTest : public ::testing::Test {
 protected:
  SimulatedHidBackend backend_{nullptr, "TEST42", SimNodeLayout::kVendorAndConsumerCombined};
};

TEST_F(CombinedNodeTest, ListsOneNodeForBothCollections) {
  auto entries = backend_.ListInterfaces();
  ASSERT_TRUE(entries);
  std::vector<std::string> paths;
  for (const device::HidInterfaceEntry& entry : *entries) {
    paths.push_back(entry.path);
  }
  EXPECT_EQ(paths, (std::vector<std::string>{"sim://TEST42/keyboard", "sim://TEST42/vendor"}));
  EXPECT_EQ(backend_.PathOf(SimInterface::kConsumer), backend_.PathOf(SimInterface::kVendor));
}

TEST_F(CombinedNodeTest, DescriptorDeclaresBothCollectionsWithTheirReportIds) {
  std::error_code error;
  auto node = backend_.Open(backend_.PathOf(SimInterface::kVendor), kReadWrite, error);
  ASSERT_TRUE(node);
  const std::vector<uint8_t> bytes = node->ReportDescriptor();
  const device::DescriptorParse parse = device::ParseReportDescriptor(bytes);
  ASSERT_TRUE(parse.descriptor);
  const std::vector<device::TopLevelCollection> expected = {
      {{0x000C, 0x0001}, {kConsumerReportId}}, {{0xFF1C, 0x0092}, {kVendorReportId}}};
  EXPECT_EQ(parse.descriptor->collections, expected);
  EXPECT_EQ(parse.descriptor->input.report_length, kVendorReportSize);
}

TEST_F(CombinedNodeTest, EveryOpenerSeesAnswersAndNotifications) {
  t::VendorLink vendor(backend_);
  auto listener = t::OpenConsumer(backend_);
  ASSERT_TRUE(listener);
  backend_.Keyboard().SendNotification(0x1811);
  ASSERT_TRUE(vendor.connection().Write(BuildRequest(t::kCmdTest, 0, 0), 1000ms).ok());
  // The vendor opener reads the notification and its release first.
  Report64 report{};
  device::TransferResult read = vendor.connection().Read(report, 1000ms);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, kConsumerReportSize);
  EXPECT_EQ(report[0], kConsumerReportId);
  // The consumer opener sees notification, release, then the answer.
  std::vector<uint8_t> ids;
  for (int i = 0; i < 3; ++i) {
    read = listener->Read(report, 1000ms);
    ASSERT_TRUE(read.ok());
    ids.push_back(report[0]);
  }
  EXPECT_EQ(ids, (std::vector<uint8_t>{kConsumerReportId, kConsumerReportId, kVendorReportId}));
}

}  // namespace
}  // namespace kelvoran::sim
