// SPDX-License-Identifier: GPL-3.0-or-later
// The parameter-block and colour functions against the simulated keyboard:
// which requests they send and what lands in the keyboard's memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

#include "model/colour_map.h"
#include "model/profile_params.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using sim::Area;
using testing::Bytes;
using testing::kBegin;
using testing::kEnd;
using testing::KeyboardRig;
using testing::kReadParams;
using testing::kWriteColours;
using testing::kWriteParams;
using testing::RequestsOf;

// Offset and length taken from one logged request by the test helpers. The defaulted equality lets
// whole request lists be compared in one expectation.
struct Transfer {
  uint16_t offset;
  uint8_t length;
  bool operator==(const Transfer&) const = default;
};

// Keeps only the requests carrying the given command, in sending order, as offset and length
// pairs.
std::vector<Transfer> TransfersOf(const std::vector<Bytes>& requests, uint8_t command) {
  std::vector<Transfer> transfers;
  for (const Bytes& request : RequestsOf(requests, command))
    transfers.push_back({testing::OffsetOf(request), testing::LengthOf(request)});
  return transfers;
}

// Command byte of each logged request in order. This shows the framing with kBegin and kEnd and
// what lies between.
std::vector<uint8_t> Commands(const std::vector<Bytes>& requests) {
  std::vector<uint8_t> commands;
  for (const Bytes& request : requests)
    commands.push_back(testing::CommandOf(request));
  return commands;
}

class ReadAllParamsTest : public ::testing::TestWithParam<int> {};

// Each profile block gets its own first bytes: effect 3 + p, brightness p, speed 4. The decoded
// lighting values therefore show which block was taken as the shown one. The information area gets
// effect slots 1, 2, 0, 20.
TEST_P(ReadAllParamsTest, ReadsEveryBlockAndDecodesTheShownOne) {
  const int shown = GetParam();
  KeyboardRig rig;
  const Bytes slots = {1, 2, 0, 20};
  // The buffer runs from the effect-slot byte to the end of the device information. It is zero
  // past the four slot bytes, so the rest of that area is overwritten with zeros.
  Bytes info(device::kDeviceInfoSize - device::kInfoEffectSlotsByte, 0);
  std::copy(slots.begin(), slots.end(), info.begin());
  ASSERT_TRUE(rig.keyboard().PokeArea(Area::kInfo, device::kInfoEffectSlotsByte, info));
  for (int p = 0; p < kProfileCount; ++p) {
    const Bytes fields = {static_cast<uint8_t>(3 + p), static_cast<uint8_t>(p), 4};
    ASSERT_TRUE(rig.keyboard().PokeArea(Area::kParams, ParamAreaOffset(p, 0), fields));
  }
  rig.backend.ClearLog();

  ParamsCache cache;
  cache.lighting.profile = shown;
  ASSERT_EQ(ReadAllProfileParams(rig.protocol, cache, {}), device::CommandResult::kSuccess);

  // Command 3 goes out once, outside the frame. Then kBegin, three parameter reads at 0, 42 and 84
  // of 56 bytes each, and kEnd.
  const std::vector<Bytes> requests = rig.Requests();
  EXPECT_EQ(TransfersOf(requests, kReadParams),
            (std::vector<Transfer>{{0, 56}, {42, 56}, {84, 56}}));
  EXPECT_EQ(Commands(requests), (std::vector<uint8_t>{3, kBegin, 5, 5, 5, kEnd}));
  // The zero slot is left out of the effect list, so {1, 2, 0, 20} gives {1, 2, 20}.
  EXPECT_EQ(EffectList(cache.lighting.effect_slots), (std::vector<uint8_t>{1, 2, 20}));
  EXPECT_EQ(cache.lighting.profile, shown);
  EXPECT_EQ(cache.lighting.effect, 3 + shown);
  EXPECT_EQ(cache.lighting.brightness, shown);
  EXPECT_EQ(cache.lighting.speed, 4);
  // cache.raw keeps every profile's block byte for byte as the keyboard holds it, not only the
  // shown profile's block.
  const Bytes params = rig.keyboard().AreaBytes(Area::kParams);
  for (int p = 0; p < kProfileCount; ++p) {
    EXPECT_TRUE(std::equal(cache.raw[p].begin(), cache.raw[p].end(),
                           params.begin() + ParamAreaOffset(p, 0)))
        << p;
  }
}

INSTANTIATE_TEST_SUITE_P(ShownProfile, ReadAllParamsTest, ::testing::Values(0, 1, 2));

// With profile 2 active on the keyboard, the read reports 2 and moves cache.lighting.profile from
// 0 to 2. It decodes effect 9 from block 2 with the same request list as a full read, where
// command 3 appears once.
TEST(ReadAllParamsTest, FollowingTheActiveProfileReadsTheInformationBlockOnce) {
  KeyboardRig rig;
  ASSERT_TRUE(rig.keyboard().PressProfileSwitch(2));
  const Bytes effect = {9};
  ASSERT_TRUE(rig.keyboard().PokeArea(Area::kParams, ParamAreaOffset(2, 0), effect));
  rig.backend.ClearLog();

  ParamsCache cache;
  cache.lighting.profile = 0;
  const ActiveProfileRead read = ReadActiveProfileAndParams(rig.protocol, cache, {});
  EXPECT_EQ(read.result, device::CommandResult::kSuccess);
  EXPECT_EQ(read.profile, 2);
  EXPECT_EQ(Commands(rig.Requests()), (std::vector<uint8_t>{3, kBegin, 5, 5, 5, kEnd}));
  EXPECT_EQ(cache.lighting.profile, 2);
  EXPECT_EQ(cache.lighting.effect, 9);
}

// The first request is answered with an error status. The call fails, no effect is left in the
// slots that held 7, and only command 3 was sent.
TEST(ReadAllParamsTest, UnreadableInfoReadsNothingElse) {
  KeyboardRig rig;
  ParamsCache cache;
  cache.lighting.effect_slots.fill(7);
  rig.backend.AnswerWithStatus(1, 0xFF);
  EXPECT_NE(ReadAllProfileParams(rig.protocol, cache, {}), device::CommandResult::kSuccess);
  EXPECT_TRUE(EffectList(cache.lighting.effect_slots).empty());
  EXPECT_EQ(Commands(rig.Requests()), std::vector<uint8_t>{3});
}

struct FieldWriteCase {
  const char* name;
  int profile;
  uint8_t field;
  Bytes value;
  // Absolute offset in the parameter area: 42 × profile plus the field's place in the block. For
  // example, speed is 2, 44 and 86 for profiles 0, 1 and 2.
  uint16_t offset;  // where the keyboard's parameter area changes
};

void PrintTo(const FieldWriteCase& c, std::ostream* out) {
  *out << c.name;
}

class WriteParamTest : public ::testing::TestWithParam<FieldWriteCase> {};

// The expected area is the old area with only the value bytes copied in at the offset, so a change
// anywhere else fails the test. It must arrive as exactly one write framed by kBegin and kEnd.
TEST_P(WriteParamTest, OneFramedWriteAtTheFieldsOffset) {
  const FieldWriteCase& c = GetParam();
  KeyboardRig rig;
  Bytes expected = rig.keyboard().AreaBytes(Area::kParams);
  std::copy(c.value.begin(), c.value.end(), expected.begin() + c.offset);
  rig.backend.ClearLog();

  EXPECT_EQ(WriteProfileParam(rig.protocol, c.profile, c.field, c.value),
            device::CommandResult::kSuccess);
  const std::vector<Bytes> requests = rig.Requests();
  EXPECT_EQ(Commands(requests), (std::vector<uint8_t>{kBegin, kWriteParams, kEnd}));
  EXPECT_EQ(TransfersOf(requests, kWriteParams),
            (std::vector<Transfer>{{c.offset, static_cast<uint8_t>(c.value.size())}}));
  EXPECT_EQ(rig.keyboard().AreaBytes(Area::kParams), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fields, WriteParamTest, ::testing::Values(
    // Speed slider position 1 is stored as 4 - 1.
    FieldWriteCase{"SpeedProfile0", 0, kParamSpeed, {3}, 2},
    FieldWriteCase{"SpeedProfile1", 1, kParamSpeed, {3}, 44},
    FieldWriteCase{"SpeedProfile2", 2, kParamSpeed, {3}, 86},
    // The fourth report-rate button is choice 3.
    FieldWriteCase{"ReportRateButton4Profile1", 1, kParamReportRate, {3}, 57},
    FieldWriteCase{"ColourProfile2", 2, kParamColour, {0x10, 0x20, 0x30}, 89}),
    [](const ::testing::TestParamInfo<FieldWriteCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(WriteParamTest, EffectColourTurnsMulticolourOffFirst) {
  KeyboardRig rig;
  EXPECT_EQ(WriteEffectColour(rig.protocol, 1, (Rgb{1, 2, 3})), device::CommandResult::kSuccess);
  // In profile 1 the multicolour byte at 46 (42 + 4) is written to 0 first. The three colour bytes
  // at 47..49 follow as a second write.
  EXPECT_EQ(TransfersOf(rig.Requests(), kWriteParams), (std::vector<Transfer>{{46, 1}, {47, 3}}));
  const Bytes params = rig.keyboard().AreaBytes(Area::kParams);
  EXPECT_EQ(Bytes(params.begin() + 46, params.begin() + 50), (Bytes{0, 1, 2, 3}));
}

// Profile 3 and field 42, which is one past a 42-byte block, both return kBadProfile before any
// request is sent.
TEST(WriteParamTest, OutOfRangeSendsNothing) {
  KeyboardRig rig;
  const Bytes one = {1};
  EXPECT_EQ(WriteProfileParam(rig.protocol, 3, kParamSpeed, one),
            device::CommandResult::kBadProfile);
  EXPECT_EQ(WriteProfileParam(rig.protocol, 0, 42, one), device::CommandResult::kBadProfile);
  EXPECT_TRUE(rig.Requests().empty());
}

// Filling the area with 0x5A makes any untouched byte visible. Profile 2's default write is one
// 35-byte transfer at 84 holding kDefaultParamsPrefix, so bytes 119..125 of its block keep 0x5A.
TEST(DefaultParamsTest, Profile2BlockCoversOffsets84To118Only) {
  KeyboardRig rig;
  Bytes before(3 * kProfileParamsSize, 0x5A);
  ASSERT_TRUE(rig.keyboard().PokeArea(Area::kParams, 0, before));
  rig.backend.ClearLog();

  EXPECT_EQ(WriteDefaultProfileParams(rig.protocol, 2), device::CommandResult::kSuccess);
  EXPECT_EQ(TransfersOf(rig.Requests(), kWriteParams), (std::vector<Transfer>{{84, 35}}));
  Bytes expected = before;
  std::copy(kDefaultParamsPrefix.begin(), kDefaultParamsPrefix.end(), expected.begin() + 84);
  EXPECT_EQ(rig.keyboard().AreaBytes(Area::kParams), expected);
}

// Worked offset: key 110 × 3 = 330, plus 512 for profile 1, gives 842. The colour goes out as one
// framed 3-byte write and is also stored in the map. Profile 3 is refused before anything is sent.
TEST(ColourSendTest, SetKeyColourWritesThreeBytesAtTheKeysOffset) {
  KeyboardRig rig;
  ColourMap map;
  EXPECT_EQ(SetKeyColour(rig.protocol, map, 1, 110, (Rgb{0xAA, 0xBB, 0xCC})),
            device::CommandResult::kSuccess);
  const std::vector<Bytes> requests = rig.Requests();
  EXPECT_EQ(Commands(requests), (std::vector<uint8_t>{kBegin, kWriteColours, kEnd}));
  EXPECT_EQ(TransfersOf(requests, kWriteColours), (std::vector<Transfer>{{512 + 330, 3}}));
  const Bytes colours = rig.keyboard().AreaBytes(Area::kColours);
  EXPECT_EQ(Bytes(colours.begin() + 842, colours.begin() + 845), (Bytes{0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(map.KeyColour(1, 110), (Rgb{0xAA, 0xBB, 0xCC}));

  rig.backend.ClearLog();
  EXPECT_EQ(SetKeyColour(rig.protocol, map, 3, 0, Rgb{}), device::CommandResult::kBadProfile);
  EXPECT_TRUE(rig.Requests().empty());
}

class SendColourMapTest : public ::testing::TestWithParam<int> {};

// Each key gets a distinct first byte so misplaced chunks show. The set goes out as nine 54-byte
// writes at 512 × profile + 54 × chunk, all inside one kBegin/kEnd frame.
TEST_P(SendColourMapTest, NineChunksOf54BytesInOneFrame) {
  const int profile = GetParam();
  KeyboardRig rig;
  ColourMap map;
  for (size_t key = 0; key <= kMaxKeyNumber; ++key)
    map.StoreKeyColour(profile, key, Rgb{static_cast<uint8_t>(key), 1, 2});
  const Bytes before = rig.keyboard().AreaBytes(Area::kColours);
  rig.backend.ClearLog();

  EXPECT_EQ(SendColourMap(rig.protocol, map, profile), device::CommandResult::kSuccess);
  const std::vector<Bytes> requests = rig.Requests();
  std::vector<Transfer> expected;
  for (uint16_t chunk = 0; chunk < 9; ++chunk)
    expected.push_back({static_cast<uint16_t>(512 * profile + 54 * chunk), 54});
  EXPECT_EQ(TransfersOf(requests, kWriteColours), expected);
  EXPECT_EQ(testing::CommandOf(requests.front()), kBegin);
  EXPECT_EQ(testing::CommandOf(requests.back()), kEnd);

  // Bytes 0..485 of the set arrive; the rest of the keyboard's area stays.
  const Bytes after = rig.keyboard().AreaBytes(Area::kColours);
  // Only bytes base..base + 485 of the colour area may change. Everything before the set and from
  // base + 486 on must match the snapshot taken before sending.
  const size_t base = 512 * static_cast<size_t>(profile);
  std::span<const uint8_t> set = map.Set(profile);
  EXPECT_TRUE(std::equal(set.begin(), set.begin() + 486, after.begin() + base));
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + base, before.begin()));
  EXPECT_TRUE(std::equal(after.begin() + base + 486, after.end(), before.begin() + base + 486));
}

INSTANTIATE_TEST_SUITE_P(Profiles, SendColourMapTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace kelvoran::model
