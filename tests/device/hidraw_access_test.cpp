// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hidraw_access.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "device/fake_sysfs_support.h"
#include "device/table_rows.h"
#include "device/test_descriptors.h"

namespace kelvoran::device {
namespace {

using testing::PrintTo;

using testing::FakeSysfs;
using Bytes = std::vector<uint8_t>;

// clang-format off
// Consumer control and a keyboard in one interface: the consumer collection
// comes first, but the keystrokes would be readable too.
const Bytes kConsumerWithKeyboard = {
    0x05, 0x0C, 0x09, 0x01, 0xA1, 0x01, 0x85, 0x03, 0x19, 0x00, 0x2A, 0xFF, 0x7F,
    0x15, 0x00, 0x26, 0xFF, 0x7F, 0x75, 0x10, 0x95, 0x01, 0x81, 0x00, 0xC0,
    0x05, 0x01, 0x09, 0x06, 0xA1, 0x01, 0x85, 0x01, 0x05, 0x07, 0x19, 0x00, 0x29, 0x77,
    0x15, 0x00, 0x25, 0x01, 0x75, 0x01, 0x95, 0x78, 0x81, 0x02, 0xC0,
};
// Vendor page first, key codes reported inside it without a keyboard collection.
const Bytes kVendorWithKeyCodes = {
    0x06, 0x1C, 0xFF, 0x09, 0x92, 0xA1, 0x01, 0x85, 0x04,
    0x05, 0x07, 0x19, 0x00, 0x29, 0x65, 0x15, 0x00, 0x25, 0x65, 0x75, 0x08, 0x95, 0x06,
    0x81, 0x00, 0xC0,
};
// clang-format on

struct AccessCase {
  // This is the test-name suffix produced by the instantiation's name generator, so it must be
  // unique and usable as an identifier.
  std::string name;
  uint16_t vendor_id;
  uint16_t product_id;
  // nullopt leaves the node without a report_descriptor file.
  std::optional<Bytes> descriptor;
  HidrawAccess access;
};

class HidrawAccessTest : public ::testing::TestWithParam<AccessCase> {
 protected:
  FakeSysfs sysfs_;
};

TEST_P(HidrawAccessTest, DecidesFromTheNodesDescriptor) {
  const AccessCase& c = GetParam();
  // The fixture, and with it the FakeSysfs, is created fresh for each case, so the name hidraw5
  // never clashes with an earlier case.
  const auto node =
      sysfs_.AddNode("hidraw5", FakeSysfs::Uevent(c.vendor_id, c.product_id), c.descriptor);
  // The streamed text names the access actually decided, so a failure shows it in words.
  EXPECT_EQ(DecideHidrawAccess(node), c.access) << HidrawAccessText(DecideHidrawAccess(node));
  // The class link leads to the same answer.
  EXPECT_EQ(DecideHidrawAccess(sysfs_.SysRoot() / "class" / "hidraw" / "hidraw5"), c.access);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Nodes, HidrawAccessTest,
    ::testing::Values(
        AccessCase{"VendorCommands",   0x320F, 0x5000, testing::kVendorDescriptor,       HidrawAccess::kAllowed},
        AccessCase{"Notifications",    0x320F, 0x5000, testing::kConsumerDescriptor,     HidrawAccess::kAllowed},
        AccessCase{"Keystrokes",       0x320F, 0x5000, testing::kBootKeyboardDescriptor, HidrawAccess::kCarriesKeys},
        AccessCase{"ConsumerAndKeys",  0x320F, 0x5000, kConsumerWithKeyboard,            HidrawAccess::kCarriesKeys},
        AccessCase{"VendorAndKeyCodes", 0x320F, 0x5000, kVendorWithKeyCodes,             HidrawAccess::kCarriesKeys},
        AccessCase{"Decoy",            0x320F, 0x5000, testing::kDecoyDescriptor,        HidrawAccess::kOtherInterface},
        AccessCase{"OtherVendor",      0x1234, 0x5000, testing::kVendorDescriptor,       HidrawAccess::kOtherDevice},
        AccessCase{"OtherProduct",     0x320F, 0x5001, testing::kConsumerDescriptor,     HidrawAccess::kOtherDevice},
        AccessCase{"NoDescriptor",     0x320F, 0x5000, std::nullopt,                     HidrawAccess::kUnreadable},
        AccessCase{"BadDescriptor",    0x320F, 0x5000, Bytes{0xA1, 0x01},                HidrawAccess::kBadDescriptor}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(HidrawAccessNodeTest, MissingUeventIsUnreadable) {
  FakeSysfs sysfs;
  // The descriptor is readable, but without a uevent the IDs are not, so the node counts as
  // unreadable rather than allowed.
  const auto node = sysfs.AddNode("hidraw0", std::nullopt, testing::kVendorDescriptor);
  EXPECT_EQ(DecideHidrawAccess(node), HidrawAccess::kUnreadable);
  // A path that does not exist at all also gives kUnreadable rather than an error.
  EXPECT_EQ(DecideHidrawAccess(sysfs.Root() / "absent"), HidrawAccess::kUnreadable);
}

// The helper udev runs prints the one line the rules test.
TEST(HidrawClassHelperTest, PrintsTheAccessProperty) {
  FakeSysfs sysfs;
  const auto vendor =
      sysfs.AddNode("hidraw0", FakeSysfs::Uevent(0x320F, 0x5000), testing::kVendorDescriptor);
  const auto keys =
      sysfs.AddNode("hidraw1", FakeSysfs::Uevent(0x320F, 0x5000), testing::kBootKeyboardDescriptor);
  // The helper is a separate built program run through a shell, so this test checks its printed
  // output rather than a return value.
  const std::string helper = std::string(KELVORAN_BIN_DIR) + "/kelvoran-hidraw-class";
  auto run = [&](const std::filesystem::path& node) {
    // Both paths are single-quoted so that spaces in the temporary folder do not split them, and
    // stderr is dropped so only stdout is compared.
    const std::string command = "'" + helper + "' '" + node.string() + "' 2>/dev/null";
    // pclose as the deleter closes the pipe and waits for the helper however the lambda returns;
    // if popen fails, the pointer is null and the loop reads nothing.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char chunk[256];
    // Chunks are appended as read, so a line longer than the buffer is still rebuilt whole.
    while (pipe && std::fgets(chunk, sizeof chunk, pipe.get()) != nullptr) {
      output += chunk;
    }
    return output;
  };
  // The whole output must be exactly this one line with its newline; any extra text fails the
  // comparison.
  EXPECT_EQ(run(vendor), "KELVORAN_ACCESS=1\n");
  // The keyboard node gets 0 where the vendor node got 1.
  EXPECT_EQ(run(keys), "KELVORAN_ACCESS=0\n");
}

}  // namespace
}  // namespace kelvoran::device
