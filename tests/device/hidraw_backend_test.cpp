// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hidraw_backend.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <stop_token>
#include <thread>

#include "device/command_protocol.h"
#include "device/fake_hid_support.h"
#include "device/fake_sysfs_support.h"
#include "device/hid_device.h"
#include "device/keyboard_search.h"
#include "device/link_support.h"
#include "device/notification_listener.h"
#include "device/table_rows.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

using testing::PrintTo;

using namespace std::chrono_literals;
using testing::FakeSysfs;
using Bytes = std::vector<uint8_t>;

// A safety net only: the transfers below must end long before this.
constexpr auto kHang = 5s;

// Each case is a uevent text that either parses to bus, vendor and product, or must be rejected
// when ids is nullopt.
struct HidIdCase {
  std::string name;
  std::string uevent;
  std::optional<std::array<uint16_t, 3>> ids;  // bus, vendor, product
};

class HidIdLineTest : public ::testing::TestWithParam<HidIdCase> {};

TEST_P(HidIdLineTest, ParsesTheIds) {
  const std::optional<HidrawIds> ids = ParseHidIdLine(GetParam().uevent);
  // The presence check is an ASSERT so that a mismatch stops the test before the optional is
  // dereferenced below.
  ASSERT_EQ(ids.has_value(), GetParam().ids.has_value());
  if (ids) {
    EXPECT_EQ(ids->bus, (*GetParam().ids)[0]);
    EXPECT_EQ(ids->vendor_id, (*GetParam().ids)[1]);
    EXPECT_EQ(ids->product_id, (*GetParam().ids)[2]);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Lines, HidIdLineTest,
    ::testing::Values(
        HidIdCase{"Usb",        "DRIVER=hid-generic\nHID_ID=0003:0000320F:00005000\n", {{3, 0x320F, 0x5000}}},
        HidIdCase{"LowerCase",  "HID_ID=0005:0000320f:00005000",                       {{5, 0x320F, 0x5000}}},
        HidIdCase{"Missing",    "HID_NAME=x\nHID_PHYS=y\n",                             std::nullopt},
        HidIdCase{"TwoFields",  "HID_ID=0003:0000320F\n",                               std::nullopt},
        HidIdCase{"NotHex",     "HID_ID=0003:000032G0:00005000\n",                      std::nullopt},
        HidIdCase{"TooLong",    "HID_ID=0003:100000000:00005000\n",                     std::nullopt},
        HidIdCase{"Empty",      "HID_ID=0003::00005000\n",                              std::nullopt},
        HidIdCase{"NotAtStart", "XHID_ID=0003:0000320F:00005000\n",                     std::nullopt}),
    [](const auto& row) { return row.param.name; });
// clang-format on

// A fake sysfs and /dev served by the hidraw backend; each node is a socket
// whose other end plays the device.
class FakeNodesTest : public ::testing::Test {
 protected:
  // Runs once before the suite's tests; the ignore setting is process-wide and stays in force
  // after the suite ends.
  static void SetUpTestSuite() {
    // A stand-in node is a socket: writing after its peer closed must fail
    // with EPIPE, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
  }

  // One report from the device's side.
  void Send(const std::string& node, const Bytes& report) {
    // The peer is the device's end of the socket pair; one send is one report on a SEQPACKET
    // socket, so the whole size must go out. An unknown or closed node gives a peer of -1, and the
    // send fails.
    ASSERT_EQ(::send(sysfs_.Peer(node), report.data(), report.size(), 0),
              static_cast<ssize_t>(report.size()));
  }
  Bytes Receive(const std::string& node) {
    Bytes buffer(128);
    // MSG_DONTWAIT returns -1 at once when nothing is queued, and the resize then gives an empty
    // vector instead of a negative size.
    const ssize_t n = ::recv(sysfs_.Peer(node), buffer.data(), buffer.size(), MSG_DONTWAIT);
    buffer.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return buffer;
  }

  FakeSysfs sysfs_;
  // backend_ is declared after sysfs_, so the options it copies refer to a tree that already
  // exists.
  HidrawBackend backend_{sysfs_.BackendOptions()};
};

class HidrawBackendTest : public FakeNodesTest {
 protected:
  HidrawBackendTest() {
    sysfs_.AddNode("hidraw0", FakeSysfs::Uevent(0x320F, 0x5000), testing::kBootKeyboardDescriptor);
    sysfs_.AddNode("hidraw1", std::nullopt, testing::kVendorDescriptor);  // unreadable
    sysfs_.AddNode("hidraw2", FakeSysfs::Uevent(0x320F, 0x5000), testing::kVendorDescriptor);
    // hidraw10 is added before hidraw3, so the listing must sort by node number and not by
    // creation order or by text, where hidraw10 would sort before hidraw2.
    sysfs_.AddNode("hidraw10", FakeSysfs::Uevent(0x320F, 0x5000), testing::kConsumerDescriptor);
    sysfs_.AddNode("hidraw3", FakeSysfs::Uevent(0x320F, 0x5000), testing::kDecoyDescriptor);
  }
};

TEST_F(HidrawBackendTest, ListsReadableNodesInNumberOrder) {
  // A hidden entry in the class folder must be skipped, not listed and not treated as an error.
  std::filesystem::create_directory(sysfs_.SysRoot() / "class" / "hidraw" / ".hidden");
  const auto entries = backend_.ListInterfaces();
  ASSERT_TRUE(entries);
  std::vector<std::string> paths;
  for (const HidInterfaceEntry& entry : *entries) {
    paths.push_back(entry.path);
    EXPECT_EQ(entry.vendor_id, 0x320F);
    EXPECT_EQ(entry.product_id, 0x5000);
  }
  // hidraw1 is missing because it has no uevent; the keyboard and decoy nodes are still listed,
  // since listing goes by the nodes' IDs.
  const std::vector<std::string> expected = {sysfs_.DevPath("hidraw0"), sysfs_.DevPath("hidraw2"),
                                             sysfs_.DevPath("hidraw3"), sysfs_.DevPath("hidraw10")};
  EXPECT_EQ(paths, expected);
}

TEST_F(HidrawBackendTest, MissingClassFolderMeansNoInterfaces) {
  HidrawBackendOptions options = sysfs_.BackendOptions();
  // A sysfs root without a class folder gives an empty list as a success, not nullopt.
  options.sysfs_root = sysfs_.Root() / "nothing";
  HidrawBackend backend(options);
  const auto entries = backend.ListInterfaces();
  ASSERT_TRUE(entries);
  EXPECT_TRUE(entries->empty());
}

TEST_F(HidrawBackendTest, OpenFlagsFollowTheMode) {
  struct Case {
    HidOpenMode mode;
    int access;
  };
  // Each mode maps to one access flag; with neither read nor write the node is opened with O_PATH,
  // a descriptor that cannot transfer but shows the node is there.
  const Case cases[] = {{{true, true, false}, O_RDWR},
                        {{true, false, false}, O_RDONLY},
                        {{false, true, false}, O_WRONLY},
                        {{false, false, false}, O_PATH}};
  for (const Case& c : cases) {
    std::error_code error;
    EXPECT_TRUE(backend_.Open(sysfs_.DevPath("hidraw2"), c.mode, error)) << error.message();
    // The flags are taken from the fake opener's record of its most recent call.
    const int flags = sysfs_.OpenCalls().back().second;
    // O_PATH lies outside the O_ACCMODE bits, so it is masked in separately; O_RDONLY is 0, so a
    // read-only open shows as 0 here.
    EXPECT_EQ(flags & (O_ACCMODE | O_PATH), c.access);
    // Every mode, the O_PATH one included, must set close-on-exec.
    EXPECT_NE(flags & O_CLOEXEC, 0);
  }
}

TEST_F(HidrawBackendTest, OpenRefusesWhatItCannotUse) {
  struct Case {
    std::string path;
    std::errc error;
  };
  // Paths that are not a plain hidraw name directly inside the device folder give
  // invalid_argument; proper names without usable sysfs data give no_such_device.
  const Case cases[] = {
      {sysfs_.DevPath("hidraw1"), std::errc::no_such_device},  // uevent unreadable
      {sysfs_.DevPath("hidraw7"), std::errc::no_such_device},  // not in sysfs
      {"/tmp/hidraw2", std::errc::invalid_argument},           // outside the device folder
      {sysfs_.DevPath("sub/hidraw2"), std::errc::invalid_argument},
      {sysfs_.DevPath("tty0"), std::errc::invalid_argument},
  };
  for (const Case& c : cases) {
    std::error_code error;
    EXPECT_FALSE(backend_.Open(c.path, {true, true, false}, error)) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
  // The device folder may be given with a trailing separator.
  HidrawBackendOptions options = sysfs_.BackendOptions();
  // With the trailing separator, a DevPath built without one must still count as inside the
  // folder.
  options.dev_root = sysfs_.DevRoot().string() + "/";
  HidrawBackend slash_backend(options);
  std::error_code slash_error;
  EXPECT_TRUE(slash_backend.Open(sysfs_.DevPath("hidraw2"), {true, true, false}, slash_error))
      << slash_error.message();
  // The node itself cannot be opened: its errno comes through.
  sysfs_.ClosePeer("hidraw2");
  // ClosePeer also closed the kept host end, so the fake opener fails with ENOENT, which arrives
  // as no_such_file_or_directory.
  std::error_code error;
  EXPECT_FALSE(backend_.Open(sysfs_.DevPath("hidraw2"), {true, true, false}, error));
  EXPECT_EQ(error, std::errc::no_such_file_or_directory);
}

TEST_F(HidrawBackendTest, DescriptorFallsBackToTheNodeAndFailsWithoutEither) {
  // No report_descriptor file is written for this node, so the backend must ask the node itself.
  sysfs_.AddNode("hidraw4", FakeSysfs::Uevent(0x320F, 0x5000), std::nullopt);
  std::error_code error;
  // A socket has no descriptor to give, so this open must fail cleanly.
  EXPECT_FALSE(backend_.Open(sysfs_.DevPath("hidraw4"), {true, true, false}, error));
  // That failure maps to io_error, which tells it apart from the no_such_device of a missing
  // uevent.
  EXPECT_EQ(error, std::errc::io_error);
}

TEST_F(HidrawBackendTest, ReportsMoveBothWays) {
  std::error_code error;
  auto connection = backend_.Open(sysfs_.DevPath("hidraw2"), {true, true, false}, error);
  ASSERT_TRUE(connection) << error.message();
  EXPECT_EQ(connection->Attributes().vendor_id, 0x320F);
  EXPECT_EQ(connection->Attributes().product_id, 0x5000);
  // The descriptor handed back is the sysfs file's bytes, unchanged.
  EXPECT_EQ(connection->ReportDescriptor(), testing::kVendorDescriptor);

  Bytes answer(64, 0x22);
  // The first byte is report ID 4, and the read returns it as part of the 64 bytes rather than
  // stripping it.
  answer[0] = 4;
  Send("hidraw2", answer);
  std::array<uint8_t, 64> buffer{};
  const TransferResult read = connection->Read(buffer, 300ms);
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.bytes, 64u);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), answer);

  Bytes request(64, 0x11);
  request[0] = 4;
  const TransferResult written = connection->Write(request, 1000ms);
  ASSERT_TRUE(written.ok());
  // The byte count includes the report ID byte, giving 64.
  EXPECT_EQ(written.bytes, 64u);
  // Receive does not wait; the completed write has already put the report in the peer's queue.
  EXPECT_EQ(Receive("hidraw2"), request);
}

TEST_F(HidrawBackendTest, ReadWithTimeOutAndNoInputFails) {
  std::error_code error;
  auto connection = backend_.Open(sysfs_.DevPath("hidraw2"), {true, true, false}, error);
  ASSERT_TRUE(connection);
  // The read runs on its own thread, so a hang shows up as a failed wait_for instead of blocking
  // the whole test.
  auto reader = std::async(std::launch::async, [&] {
    std::array<uint8_t, 64> buffer{};
    return connection->Read(buffer, 300ms);
  });
  ASSERT_EQ(reader.wait_for(kHang), std::future_status::ready);
  const TransferResult result = reader.get();
  // With nothing sent, the 300 ms wait ends as kTimedOut rather than kFailed.
  EXPECT_EQ(result.status, TransferStatus::kTimedOut);
  EXPECT_EQ(result.bytes, 0u);
}

TEST_F(HidrawBackendTest, CloseFromAnotherThreadEndsAReadWithoutTimeOut) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.OpenHidInterface(sysfs_.DevPath("hidraw10"), {.read = true}));
  std::array<uint8_t, 3> buffer{};
  // kWaitForever leaves the read with no time-out, so only the close can end it.
  auto reader =
      std::async(std::launch::async, [&] { return device.ReadReport(buffer, kWaitForever); });
  // Let the reader reach its wait; closing before it would be cancelled just the same.
  std::this_thread::sleep_for(20ms);
  device.CloseHidInterface();
  ASSERT_EQ(reader.wait_for(kHang), std::future_status::ready);
  // A close is reported as kCancelled, kept apart from kFailed.
  EXPECT_EQ(reader.get().status, TransferStatus::kCancelled);
  // The buffer was left alone; a report sent now goes nowhere.
  Send("hidraw10", {3, 0x11, 0x18});
  // The buffer is captured by reference and is still all zeros, so the cancelled read wrote
  // nothing into it.
  EXPECT_EQ(buffer, (std::array<uint8_t, 3>{}));
}

TEST_F(HidrawBackendTest, PeerHangUpFailsWaitingAndLaterTransfers) {
  std::error_code error;
  auto connection = backend_.Open(sysfs_.DevPath("hidraw2"), {true, true, false}, error);
  ASSERT_TRUE(connection);
  auto reader = std::async(std::launch::async, [&] {
    std::array<uint8_t, 64> buffer{};
    return connection->Read(buffer, kWaitForever);
  });
  std::this_thread::sleep_for(20ms);
  // The hang-up must end the waiting read as kFailed, neither hanging nor reporting kCancelled.
  sysfs_.ClosePeer("hidraw2");  // unplugged
  ASSERT_EQ(reader.wait_for(kHang), std::future_status::ready);
  EXPECT_EQ(reader.get().status, TransferStatus::kFailed);
  // Later writes fail too; with SIGPIPE ignored, the socket's EPIPE shows as kFailed instead of
  // killing the program.
  EXPECT_EQ(connection->Write(Bytes(64, 4), 1000ms).status, TransferStatus::kFailed);
}

TEST_F(HidrawBackendTest, ExistenceCheckCannotTransfer) {
  std::error_code error;
  auto check = backend_.Open(sysfs_.DevPath("hidraw2"), {false, false, false}, error);
  ASSERT_TRUE(check);
  std::array<uint8_t, 64> buffer{};
  // A connection opened with neither read nor write cannot read, even with a zero time-out.
  EXPECT_FALSE(check->Read(buffer, 0ms).ok());
}

// A signal landing on the waiting thread must not end the read.
TEST_F(HidrawBackendTest, InterruptedWaitIsResumed) {
  struct sigaction action {};
  // The handler does nothing; the signal is only there to interrupt the reader's poll.
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll returns EINTR
  struct sigaction previous {};
  // The previous disposition is saved here and restored once the read has finished.
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  std::error_code error;
  auto connection = backend_.Open(sysfs_.DevPath("hidraw2"), {true, true, false}, error);
  ASSERT_TRUE(connection);
  std::promise<pthread_t> reader_thread;
  auto reader = std::async(std::launch::async, [&] {
    // The reader hands out its own thread ID so the signals are aimed at it and not at whichever
    // thread the process picks.
    reader_thread.set_value(::pthread_self());
    std::array<uint8_t, 64> buffer{};
    return connection->Read(buffer, kWaitForever);
  });
  const pthread_t thread = reader_thread.get_future().get();
  // Five signals 5 ms apart: each interrupted wait must be resumed with no time-out, not turned
  // into a failure.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(5ms);
    ::pthread_kill(thread, SIGUSR1);
  }
  // Data only arrives now, so a 64-byte result shows the read outlasted every interruption.
  Send("hidraw2", Bytes(64, 4));
  ASSERT_EQ(reader.wait_for(kHang), std::future_status::ready);
  const TransferResult result = reader.get();
  EXPECT_TRUE(result.ok());
  EXPECT_EQ(result.bytes, 64u);
  ::sigaction(SIGUSR1, &previous, nullptr);
}

// Same IDs as the keyboard, another usage page: it opens, and its own
// descriptor says it is not the command interface.
TEST_F(HidrawBackendTest, DecoyInterfaceOpensWithItsOwnDescriptor) {
  HidDevice device(backend_);
  ASSERT_TRUE(device.OpenHidInterface(sysfs_.DevPath("hidraw3"), {.read = true, .write = true}));
  EXPECT_EQ(device.Attributes().vendor_id, 0x320F);
  // The capabilities come from hidraw3's own descriptor, not from another node that shares its
  // IDs.
  EXPECT_EQ(device.Capabilities().usage_page, 0xFF00);
  EXPECT_EQ(device.Capabilities().usage, 0x01);
  EXPECT_EQ(device.Capabilities().input_report_length, 33u);
}

// One node, two top-level collections with numbered reports: both searches
// find it, commands are answered although notifications arrive in between,
// and the listener decodes only the consumer collection's reports.
class HidrawCombinedNodeTest : public FakeNodesTest {
 protected:
  HidrawCombinedNodeTest() {
    sysfs_.AddNode("hidraw0", FakeSysfs::Uevent(0x320F, 0x5000), testing::kBootKeyboardDescriptor);
    sysfs_.AddNode("hidraw4", FakeSysfs::Uevent(0x320F, 0x5000), testing::kCombinedDescriptor);
  }
  // The device's side: waits for one request and returns it.
  Bytes AwaitRequest() {
    // Waits up to 5000 ms; on a time-out or an error it returns an empty vector, which the
    // keyboard thread takes as the end.
    pollfd fd{sysfs_.Peer("hidraw4"), POLLIN, 0};
    if (::poll(&fd, 1, 5000) != 1) {
      return {};
    }
    return Receive("hidraw4");
  }
};

TEST_F(HidrawCombinedNodeTest, BothSearchesFindTheNode) {
  HidDevice vendor(backend_);
  HidDevice consumer(backend_);
  // Both searches run over the same listing and settle on hidraw4, passing over hidraw0 with its
  // matching IDs.
  ASSERT_EQ(SearchKeyboardInterface(vendor, KeyboardInterface::kVendor), SearchResult::kFound);
  ASSERT_EQ(SearchKeyboardInterface(consumer, KeyboardInterface::kConsumer), SearchResult::kFound);
  EXPECT_EQ(vendor.Path(), sysfs_.DevPath("hidraw4"));
  EXPECT_EQ(consumer.Path(), sysfs_.DevPath("hidraw4"));
  // The first collection is the consumer one: the vendor search used to miss it.
  EXPECT_EQ(vendor.Capabilities().usage_page, 0x000C);
  ASSERT_TRUE(vendor.FindCollection({0xFF1C, 0x92}));
  // Each collection carries its own report IDs: 4 for the vendor collection and 3 for the consumer
  // one.
  EXPECT_EQ(vendor.FindCollection({0xFF1C, 0x92})->report_ids, Bytes{4});
  EXPECT_EQ(consumer.FindCollection({0x000C, 0x01})->report_ids, Bytes{3});
}

TEST_F(HidrawCombinedNodeTest, CommandsTakeOnlyTheirAnswers) {
  HidDevice vendor(backend_);
  ASSERT_EQ(SearchKeyboardInterface(vendor, KeyboardInterface::kVendor), SearchResult::kFound);
  // The device lock lives in a private temporary folder, so no other test or running program can
  // hold it.
  CommandProtocol protocol(vendor, testing::TempLockFactory());
  protocol.SetConnected(true);
  // Plays the keyboard for two commands; after each request it sends a notification, then an
  // answer with byte 3 changed, then the real answer.
  std::thread keyboard([this] {
    for (int i = 0; i < 2; ++i) {
      Bytes answer = AwaitRequest();
      // Anything but a 64-byte request, including the empty vector from a time-out, ends the
      // thread, so a failure shows in the checks below instead of a hang.
      if (answer.size() != 64) {
        return;
      }
      Send("hidraw4", {3, 0x11, 0x18});  // a notification first
      Bytes other = answer;              // an answer to another command, e.g. another program's
      other[3] = 0x42;
      Send("hidraw4", other);
      // Bytes 8 onward become 0x50 for the first command and 0x51 for the second, so each result
      // shows which answer it took.
      std::fill(answer.begin() + 8, answer.end(), static_cast<uint8_t>(0x50 + i));
      Send("hidraw4", answer);
    }
  });
  std::array<uint8_t, kDeviceInfoSize> info{};
  EXPECT_EQ(protocol.ReadDeviceInfo(info), CommandResult::kSuccess);
  // info[0] comes from the filled part of the first real answer, so the notification and the
  // altered answer sent before it were both skipped.
  EXPECT_EQ(info[0], 0x50);
  std::array<uint8_t, kPayloadSize> params{};
  EXPECT_EQ(protocol.ReadParams(42, 56, params), CommandResult::kSuccess);
  EXPECT_EQ(params[0], 0x51);
  keyboard.join();
  // Each of the two commands skipped a notification and a foreign answer: 2 × 2 = 4 discarded
  // reports.
  EXPECT_EQ(protocol.DiscardedReports(), 4u);
}

TEST_F(HidrawCombinedNodeTest, ListenerDecodesOnlyConsumerReports) {
  HidDevice consumer(backend_);
  std::mutex mutex;
  std::vector<uint16_t> values;
  // The callback runs on the listener's own thread, hence the mutex around values.
  NotificationListener listener(consumer, 10ms, [&](uint16_t value) {
    std::lock_guard lock(mutex);
    values.push_back(value);
  });
  listener.Start();
  // The listener opens the interface itself; reports are sent only once it is open, so none is
  // lost before the open.
  ASSERT_TRUE(testing::Eventually([&] { return consumer.IsOpen(); }));
  Bytes answer(64, 0x01);  // its bytes 1..2 would read as 0x0101
  answer[0] = 4;
  // A report with ID 4 belongs to the vendor collection and must be ignored even though its bytes
  // would decode.
  Send("hidraw4", answer);
  Send("hidraw4", {3, 0x01, 0x04});
  ASSERT_TRUE(testing::Eventually([&] {
    std::lock_guard lock(mutex);
    return !values.empty();
  }));
  listener.Stop();
  std::lock_guard lock(mutex);
  // Exactly one value arrives: the ID 4 report produced none.
  EXPECT_EQ(values, std::vector<uint16_t>{kNotifyLightingChanged});
}

// What happens in the device folder, and whether a watch made before it
// reports it.
struct FolderChangeCase {
  std::string name;
  // Receives the device folder and changes it after the watch has been made.
  std::function<void(const std::filesystem::path& dev)> change;
  bool reported;
};

class DevFolderWatchTest : public ::testing::TestWithParam<FolderChangeCase> {
 protected:
  testing::FakeSysfs sysfs_;
  HidrawBackend backend_{sysfs_.BackendOptions()};
};

TEST_P(DevFolderWatchTest, ReportsOnlyHidrawNodes) {
  const FolderChangeCase& c = GetParam();
  // hidraw5 exists before the watch is made, so its own creation is never reported, while removing
  // it or changing it later is.
  std::ofstream(sysfs_.DevRoot() / "hidraw5").put('x');
  std::unique_ptr<HidChangeWatch> watch = backend_.WatchChanges();
  ASSERT_NE(watch, nullptr);
  // The change happens before any Wait, so the watch must have kept it until asked.
  c.change(sysfs_.DevRoot());
  // A change is kept until it is asked for: the wait starts after it.
  EXPECT_EQ(watch->Wait(c.reported ? kWaitForever : 50ms, {}), c.reported);
  // Reported once.
  EXPECT_FALSE(watch->Wait(20ms, {}));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Changes, DevFolderWatchTest, ::testing::Values(
    FolderChangeCase{"NodeArrives", [](const auto& dev) { std::ofstream(dev / "hidraw7").put('x'); }, true},
    FolderChangeCase{"NodeLeaves",  [](const auto& dev) { std::filesystem::remove(dev / "hidraw5"); }, true},
    FolderChangeCase{"NodeRights",  [](const auto& dev) {
      // Only the permissions change, not the content, and that must still be reported.
      std::filesystem::permissions(dev / "hidraw5", std::filesystem::perms::owner_read); }, true},
    FolderChangeCase{"OtherNode",   [](const auto& dev) { std::ofstream(dev / "ttyS9").put('x'); }, false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(DevFolderWatchStopTest, AStopEndsAWaitWithoutEnd) {
  testing::FakeSysfs sysfs;
  HidrawBackend backend(sysfs.BackendOptions());
  std::unique_ptr<HidChangeWatch> watch = backend.WatchChanges();
  ASSERT_NE(watch, nullptr);
  std::stop_source stop;
  // The wait has no time-out, so only the stop request can end it.
  auto waited =
      std::async(std::launch::async, [&] { return watch->Wait(kWaitForever, stop.get_token()); });
  std::this_thread::sleep_for(20ms);
  // After the stop, Wait must return false, meaning no change was seen.
  stop.request_stop();
  testing::MustReturnWithin([&] { EXPECT_FALSE(waited.get()); }, "Wait after a stop");
}

TEST(DevFolderWatchStopTest, NoWatchWithoutTheFolder) {
  HidrawBackendOptions options;
  // A device folder that does not exist gives no watch at all (nullptr), rather than a watch that
  // never fires.
  options.dev_root = "/nonexistent/kelvoran-dev";
  HidrawBackend backend(options);
  EXPECT_EQ(backend.WatchChanges(), nullptr);
}

}  // namespace
}  // namespace kelvoran::device
