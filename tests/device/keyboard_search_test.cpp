// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/keyboard_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "device/fake_hid_support.h"
#include "device/link_support.h"
#include "device/table_rows.h"
#include "device/test_descriptors.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::device {
namespace {

using sim::SimInterface;
using testing::PrintTo;

// One path string and whether IsKeyboardPath must accept it; name becomes the test's suffix.
struct PathCase {
  std::string name;
  std::string path;
  bool is_keyboard;
};

class KeyboardPathTest : public ::testing::TestWithParam<PathCase> {};

// Per the cases, both tags must be present and followed by digits, and letter case is ignored.
// OnlyLow16Bits shows a longer number still matches when its low 16 bits match, while
// ShorterNumber shows a number with fewer digits does not.
TEST_P(KeyboardPathTest, ReadsTheTagsCaseInsensitively) {
  EXPECT_EQ(IsKeyboardPath(GetParam().path), GetParam().is_keyboard);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Paths, KeyboardPathTest, ::testing::Values(
    PathCase{"InterfacePath",   R"(\\?\hid#vid_320f&pid_5000&mi_02#7&1a2b&0&0000#{4d1e55b2})", true},
    PathCase{"CapitalTags",     R"(\\?\HID#VID_320F&PID_5000&MI_01#8&2c)",                     true},
    PathCase{"MixedCase",       "Vid_320f&PiD_5000",                                             true},
    PathCase{"OnlyLow16Bits",   "vid_1320f&pid_25000",                                           true},
    PathCase{"OtherVendor",     R"(\\?\hid#vid_046d&pid_5000&mi_00)",                          false},
    PathCase{"OtherProduct",    R"(\\?\hid#vid_320f&pid_5001&mi_00)",                          false},
    PathCase{"ShorterNumber",   "vid_320&pid_5000",                                              false},
    PathCase{"NoProductTag",    "vid_320f&mi_00",                                                false},
    PathCase{"NoVendorTag",     "pid_5000&mi_00",                                                false},
    PathCase{"TagWithoutDigits","vid_320f&pid_",                                                 false},
    PathCase{"HidrawNode",      "/dev/hidraw3",                                                  false},
    PathCase{"SimulatorPath",   "sim://KV0001/vendor",                                           false},
    PathCase{"Empty",           "",                                                              false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

struct CandidateCase {
  // entry gives a path and the listed vendor and product IDs; candidate is the expected
  // IsKeyboardCandidate result.
  std::string name;
  HidInterfaceEntry entry;
  bool candidate;
};

class CandidateTest : public ::testing::TestWithParam<CandidateCase> {};

// A tagged path is a candidate even when both IDs are zero. Otherwise both listed IDs must match,
// so a vendor match alone or zero IDs on an untagged path fail.
TEST_P(CandidateTest, PathTagsOrListedIdsMakeACandidate) {
  EXPECT_EQ(IsKeyboardCandidate(GetParam().entry), GetParam().candidate);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, CandidateTest, ::testing::Values(
    CandidateCase{"TaggedPathWithoutIds",  {R"(\\?\hid#vid_320f&pid_5000)", 0, 0},       true},
    CandidateCase{"HidrawWithIds",         {"/dev/hidraw1", 0x320F, 0x5000},                true},
    CandidateCase{"HidrawOtherDevice",     {"/dev/hidraw1", 0x046D, 0xC52B},                false},
    CandidateCase{"HidrawRightVendorOnly", {"/dev/hidraw1", 0x320F, 0x5001},                false},
    CandidateCase{"NothingKnown",          {"/dev/hidraw1", 0, 0},                          false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

// The search against the simulated keyboard, whose decoy boot keyboard is
// listed first with the same IDs.
struct SimSearchCase {
  // which selects the interface to find. opened lists every interface the search must open, in
  // order, with the last being the one kept. write is the write access every open must request.
  std::string name;
  KeyboardInterface which;
  std::vector<SimInterface> opened;
  bool write;
};

// Members are built in declaration order, so recorder_ wraps sim_ and device_ opens through
// recorder_; every open the search makes is therefore recorded.
class SimSearchTest : public ::testing::TestWithParam<SimSearchCase> {
 protected:
  sim::SimulatedHidBackend sim_;
  testing::RecordingBackend recorder_{sim_};
  HidDevice device_{recorder_};
};

TEST_P(SimSearchTest, OpensCandidatesInOrderAndKeepsOnlyTheMatch) {
  const SimSearchCase& c = GetParam();
  ASSERT_EQ(SearchKeyboardInterface(device_, c.which), SearchResult::kFound);
  // The device stays on the last interface opened, which is the match.
  EXPECT_EQ(device_.Path(), sim_.PathOf(c.opened.back()));
  EXPECT_EQ(device_.PathCount(), 0u);  // the list is freed

  std::vector<testing::OpenRecord> opens = recorder_.Opens();
  // The recorded opens include the rejected interfaces. Each must ask for read access and the
  // case's write access, and none may be exclusive.
  ASSERT_EQ(opens.size(), c.opened.size());
  for (size_t i = 0; i < opens.size(); ++i) {
    EXPECT_EQ(opens[i].path, sim_.PathOf(c.opened[i]));
    EXPECT_TRUE(opens[i].mode.read);
    EXPECT_EQ(opens[i].mode.write, c.write);
    EXPECT_FALSE(opens[i].mode.exclusive);
  }
  // Only one simulator connection is still open, so each mismatch opened along the way was closed.
  EXPECT_EQ(sim_.OpenConnectionCount(), 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Interfaces, SimSearchTest, ::testing::Values(
    SimSearchCase{"Vendor", KeyboardInterface::kVendor,
                  {SimInterface::kBootKeyboard, SimInterface::kConsumer, SimInterface::kVendor}, true},
    SimSearchCase{"Consumer", KeyboardInterface::kConsumer,
                  {SimInterface::kBootKeyboard, SimInterface::kConsumer}, false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(KeyboardSearchTest, OnlyCandidatesAreOpenedAndEveryMismatchIsClosed) {
  // Four entries in listing order: an unrelated device, a tagged path with zero IDs, a boot
  // keyboard with matching IDs, and a vendor interface with matching IDs.
  testing::FakeBackend fake;
  fake.Add("/dev/hidraw0", 0x046D, 0xC52B, testing::kVendorDescriptor);  // not a candidate
  fake.Add(R"(\\?\hid#vid_320f&pid_5000&mi_00)", 0, 0, testing::kVendorDescriptor);
  fake.Add("/dev/hidraw2", 0x320F, 0x5000, testing::kBootKeyboardDescriptor);
  fake.Add("/dev/hidraw3", 0x320F, 0x5000, testing::kVendorDescriptor);
  // The vendor node cannot be opened, so the first search finds nothing even though its descriptor
  // is the one wanted.
  fake.SetOpenable("/dev/hidraw3", false);
  testing::RecordingBackend recorder(fake);
  HidDevice device(recorder);

  // The failed open of hidraw3 still appears below, because RecordingBackend records every open
  // whether or not it succeeded.
  EXPECT_EQ(SearchKeyboardInterface(device, KeyboardInterface::kVendor), SearchResult::kNotFound);
  std::vector<std::string> opened;
  for (const testing::OpenRecord& open : recorder.Opens()) {
    opened.push_back(open.path);
  }
  // The tagged path opens but its attributes (0:0 here) do not match.
  EXPECT_EQ(opened, (std::vector<std::string>{R"(\\?\hid#vid_320f&pid_5000&mi_00)", "/dev/hidraw2",
                                              "/dev/hidraw3"}));
  // After a search that found nothing, the device is closed and no fake connection is left open.
  EXPECT_FALSE(device.IsOpen());
  EXPECT_EQ(fake.LiveConnections(), 0);

  // Once the node can be opened, a second search on the same device succeeds and holds exactly one
  // connection.
  fake.SetOpenable("/dev/hidraw3", true);
  EXPECT_EQ(SearchKeyboardInterface(device, KeyboardInterface::kVendor), SearchResult::kFound);
  EXPECT_EQ(device.Path(), "/dev/hidraw3");
  EXPECT_EQ(fake.LiveConnections(), 1);
}

TEST(KeyboardSearchTest, ListingFailureIsToldApartFromNothingFound) {
  testing::FakeBackend fake;
  HidDevice device(fake);
  // An empty fake lists no interfaces, which gives kNotFound. A failing listing must instead give
  // kEnumerationFailed.
  EXPECT_EQ(SearchKeyboardInterface(device, KeyboardInterface::kConsumer), SearchResult::kNotFound);
  fake.SetListingFails(true);
  EXPECT_EQ(SearchKeyboardInterface(device, KeyboardInterface::kConsumer),
            SearchResult::kEnumerationFailed);
}

}  // namespace
}  // namespace kelvoran::device
