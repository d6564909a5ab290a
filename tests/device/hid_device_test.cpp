// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hid_device.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <thread>

#include "device/fake_hid_support.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

using namespace std::chrono_literals;
using testing::Bytes;
using testing::FakeBackend;
using testing::FakeLink;

// overlapped is set so that OpenRequest() can be checked to hand back exactly what was asked for.
constexpr HidOpenRequest kReadWrite{.read = true, .write = true, .overlapped = true};

class HidDeviceTest : public ::testing::Test {
 protected:
  // Interfaces are added in a fixed order, and the cursor test expects them back in that same
  // order.
  HidDeviceTest() {
    vendor_ = backend_.Add("/dev/hidraw1", 0x320F, 0x5000, testing::kVendorDescriptor);
    consumer_ = backend_.Add("/dev/hidraw2", 0x320F, 0x5000, testing::kConsumerDescriptor);
    backend_.Add("/dev/hidraw3", 0x1234, 0x0001, {0x05, 0x01});  // descriptor does not parse
  }

  FakeBackend backend_;
  std::shared_ptr<FakeLink> vendor_;
  std::shared_ptr<FakeLink> consumer_;
  // Declared after backend_, so the device is constructed after the backend it uses and destroyed
  // before it.
  HidDevice device_{backend_};
};

TEST_F(HidDeviceTest, CursorWalksTheListingOnceWithItsIds) {
  ASSERT_TRUE(device_.EnumerateHidInterfaces());
  // All three interfaces count, including hidraw3 whose descriptor does not parse, because listing
  // does not judge descriptors.
  EXPECT_EQ(device_.PathCount(), 3u);
  auto first = device_.NextEntry();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, "/dev/hidraw1");
  EXPECT_EQ(first->vendor_id, 0x320F);
  EXPECT_EQ(first->product_id, 0x5000);
  EXPECT_EQ(device_.NextPath(), "/dev/hidraw2");
  EXPECT_EQ(device_.NextPath(), "/dev/hidraw3");
  // Past the last entry the cursor gives nullopt; it does not wrap to the start.
  EXPECT_EQ(device_.NextPath(), std::nullopt);
  // A new search starts over.
  ASSERT_TRUE(device_.EnumerateHidInterfaces());
  EXPECT_EQ(device_.NextPath(), "/dev/hidraw1");
}

TEST_F(HidDeviceTest, EmptyListingSucceedsAndFailedListingIsEmpty) {
  FakeBackend empty;
  HidDevice device(empty);
  // An empty listing is still a success; only a failing backend makes enumeration return false.
  EXPECT_TRUE(device.EnumerateHidInterfaces());
  EXPECT_EQ(device.NextPath(), std::nullopt);

  ASSERT_TRUE(device_.EnumerateHidInterfaces());
  backend_.SetListingFails(true);
  EXPECT_FALSE(device_.EnumerateHidInterfaces());
  // A failed listing clears the earlier list instead of leaving its old paths for the cursor.
  EXPECT_EQ(device_.PathCount(), 0u);
  EXPECT_EQ(device_.NextPath(), std::nullopt);
}

TEST_F(HidDeviceTest, OpenGivesAttributesAndCapabilities) {
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw1", kReadWrite));
  EXPECT_TRUE(device_.IsOpen());
  EXPECT_EQ(device_.Path(), "/dev/hidraw1");
  EXPECT_TRUE(device_.OpenRequest().overlapped);
  EXPECT_EQ(device_.Attributes().vendor_id, 0x320F);
  EXPECT_EQ(device_.Attributes().product_id, 0x5000);
  const HidCapabilities caps = device_.Capabilities();
  EXPECT_EQ(caps.usage_page, 0xFF1C);
  EXPECT_EQ(caps.usage, 0x92);
  EXPECT_EQ(caps.input_report_length, 64u);
  EXPECT_EQ(caps.output_report_length, 64u);
  EXPECT_EQ(caps.input_value_caps, 1u);
  EXPECT_EQ(caps.output_value_caps, 1u);
  // A single Open call: the capabilities were obtained without opening the interface a second
  // time.
  ASSERT_EQ(backend_.OpenModes().size(), 1u);
  EXPECT_TRUE(backend_.OpenModes()[0].read);
  EXPECT_TRUE(backend_.OpenModes()[0].write);
  EXPECT_FALSE(backend_.OpenModes()[0].exclusive);
}

TEST_F(HidDeviceTest, FailedOpenLeavesTheDeviceClosed) {
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw1", kReadWrite));
  // Gone between listing and opening.
  backend_.SetOpenable("/dev/hidraw2", false);
  EXPECT_FALSE(device_.OpenHidInterface("/dev/hidraw2", {.read = true}));
  EXPECT_FALSE(device_.IsOpen());
  // An interface the backend refuses to open reports no_such_device through LastError.
  EXPECT_EQ(device_.LastError(), std::errc::no_such_device);
  // A descriptor that does not parse: the connection is let go at once.
  EXPECT_FALSE(device_.OpenHidInterface("/dev/hidraw3", {.read = true}));
  EXPECT_FALSE(device_.IsOpen());
  // bad_message tells a descriptor that does not parse apart from an interface that cannot be
  // opened.
  EXPECT_EQ(device_.LastError(), std::errc::bad_message);
  // Zero live connections shows both that the unparsable interface's connection was destroyed and
  // that the earlier hidraw1 connection was closed by the new attempt.
  EXPECT_EQ(backend_.LiveConnections(), 0);
  // Capabilities are reset as well, rather than kept from the previous interface.
  EXPECT_EQ(device_.Capabilities().input_report_length, 0u);
}

TEST_F(HidDeviceTest, OpeningAgainClosesThePreviousConnection) {
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw1", kReadWrite));
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw2", {.read = true}));
  // Opening a second interface replaces the first, so only one connection stays alive.
  EXPECT_EQ(backend_.LiveConnections(), 1);
  EXPECT_EQ(device_.Capabilities().usage_page, 0x000C);
  // The path list is independent of the open interface.
  ASSERT_TRUE(device_.EnumerateHidInterfaces());
  device_.FreePathList();
  EXPECT_TRUE(device_.IsOpen());
  device_.CloseHidInterface();
  device_.CloseHidInterface();  // harmless when closed
  EXPECT_EQ(backend_.LiveConnections(), 0);
}

TEST_F(HidDeviceTest, ExistenceCheckAsksForNoAccess) {
  // An empty request asks for neither read nor write, which is enough to check that the interface
  // exists.
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw1", {}));
  ASSERT_EQ(backend_.OpenModes().size(), 1u);
  EXPECT_FALSE(backend_.OpenModes()[0].read);
  EXPECT_FALSE(backend_.OpenModes()[0].write);
}

TEST_F(HidDeviceTest, TransfersFailWhenClosedAndReportBytesWhenOpen) {
  std::array<uint8_t, 64> buffer{};
  // With no connection both transfers fail at once instead of waiting out their time-outs.
  EXPECT_EQ(device_.ReadReport(buffer, 300ms).status, TransferStatus::kFailed);
  EXPECT_EQ(device_.WriteReport(buffer, 1000ms).status, TransferStatus::kFailed);

  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw1", kReadWrite));
  // The fake's empty queue answers immediately with kTimedOut, so this read does not take the full
  // 300 ms.
  EXPECT_EQ(device_.ReadReport(buffer, 300ms).status, TransferStatus::kTimedOut);
  vendor_->QueueInput(Bytes(64, 0x04));
  const TransferResult read = device_.ReadReport(buffer, 300ms);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, 64u);
  const TransferResult written = device_.WriteReport(buffer, 1000ms);
  EXPECT_TRUE(written.ok());
  // The buffer just filled by the read is written back, so the recorded report is the same 64
  // bytes of 0x04.
  EXPECT_EQ(vendor_->Written(0), Bytes(64, 0x04));
  // The write's time-out reaches the backend unchanged.
  EXPECT_EQ(vendor_->WriteTimeouts().back(), 1000ms);
}

// The listener's read waits without time-out; closing from another thread
// must end it, and the connection must outlive the waiting read.
TEST_F(HidDeviceTest, CloseFromAnotherThreadEndsAWaitingRead) {
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw2", {.read = true, .overlapped = true}));
  // Blocking reads make the fake wait for an answer or Cancel() instead of timing out at once.
  consumer_->SetBlockReads(true);
  auto reader = std::async(std::launch::async, [this] {
    std::array<uint8_t, 3> buffer{};
    return device_.ReadReport(buffer, kWaitForever);
  });
  // Spins until the reader is inside the fake's wait, so the close meets a read that is actually
  // waiting rather than one not yet started.
  while (consumer_->ReadersWaiting() == 0) {
    std::this_thread::sleep_for(1ms);
  }
  device_.CloseHidInterface();
  // Five seconds only guards against a hang; the close should end the read at once.
  ASSERT_EQ(reader.wait_for(5s), std::future_status::ready);
  const TransferResult result = reader.get();
  EXPECT_EQ(result.status, TransferStatus::kCancelled);
  EXPECT_EQ(result.bytes, 0u);
  EXPECT_EQ(backend_.LiveConnections(), 0);
}

TEST_F(HidDeviceTest, DecodeInputReportFillsTheItems) {
  // With no interface open nothing is decoded and the count is 0.
  EXPECT_EQ(device_.DecodeInputReport(Bytes{0x03, 0x11, 0x18}), 0u);  // closed
  ASSERT_TRUE(device_.OpenHidInterface("/dev/hidraw2", {.read = true}));
  ASSERT_EQ(device_.InputDataItems().size(), 1u);
  // Before any report arrives, the item exists but found is false.
  EXPECT_FALSE(device_.InputDataItems()[0].found);
  // The return value is the number of items filled by this report, here 1.
  EXPECT_EQ(device_.DecodeInputReport(Bytes{0x03, 0x11, 0x18}), 1u);
  const std::vector<InputDataItem> items = device_.InputDataItems();
  EXPECT_TRUE(items[0].found);
  // The two bytes after report ID 3 are read low byte first, so 0x11 then 0x18 give usage 0x1811.
  EXPECT_EQ(items[0].active_usages, (std::vector<uint16_t>{0x1811}));
  device_.CloseHidInterface();
  // Closing drops the items along with the connection.
  EXPECT_TRUE(device_.InputDataItems().empty());
}

}  // namespace
}  // namespace kelvoran::device
