// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/key_matrix.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "model/key_buttons.h"

namespace kelvoran::model {
namespace {

// Positions of the factory matrix the tests use.
constexpr size_t kPositionA = 19;     // (2, 2, 0x04): A
// Matrix positions index the three-byte entries, while record numbers index ProfileAssignments.
// For example, A's entry is at position 19 but its record is 30.
constexpr size_t kPositionEmpty = 6;  // (0, 0, 0): no key
// The G key 4 and arrow positions are set by FactoryMatrix below, so the tests do not depend on
// what the built-in data holds there.
constexpr size_t kPositionGKey4 = 64;
constexpr size_t kPositionLeftArrow = 99;
constexpr size_t kPositionRightArrow = 106;
constexpr uint16_t kRecordA = 30;
constexpr uint16_t kRecordRightArrow = 205;

// The built-in factory matrix plus a G key, the two mirrored positions and a
// recognisable tail.
KeyMatrix FactoryMatrix() {
  // Starts from BuiltInDefaultMatrix and overwrites three entries and the tail so that each test
  // controls the bytes it checks.
  KeyMatrix matrix = BuiltInDefaultMatrix();
  // Kind 6 entries carrying kGKeyMarker are G keys, and G number n decodes to key 511 + n. So this
  // is key 515, whose record is 259.
  SetMatrixEntry(matrix, kPositionGKey4, {6, kGKeyMarker, 4});
  // The two arrows get different keyboard usages, 0x50 and 0x4F, so the mirror tests can tell
  // which entry was copied onto which position.
  SetMatrixEntry(matrix, kPositionLeftArrow, {2, 2, 0x50});
  SetMatrixEntry(matrix, kPositionRightArrow, {2, 2, 0x4F});
  // Bytes after the 3 * kMatrixPositions entry area are set to 0xEE, so a test can see whether
  // encoding leaves the tail untouched.
  for (size_t i = 3 * kMatrixPositions; i < kKeyMatrixBytes; ++i)
    matrix[i] = 0xEE;
  return matrix;
}

// Builds one default Macro per id, in the given order. Encoding refers to a macro by its index in
// this list, not by its id.
MacroList MacrosWithIds(std::initializer_list<uint16_t> ids) {
  MacroList macros;
  for (uint16_t id : ids) {
    Macro macro;
    macro.SetId(id);
    macros.push_back(macro);
  }
  return macros;
}

// Sets only type and value; parameter and reserved fields keep their defaults, which the equality
// checks against decoded records rely on.
KeyAssignment Record(AssignmentType type, uint32_t value = 0) {
  KeyAssignment record;
  record.type = type;
  record.value = value;
  return record;
}

TEST(KeyAssignmentTest, BytesAreLittleEndianAndRoundTrip) {
  KeyAssignment record;
  record.type = AssignmentType::kPlayMacro;
  record.parameter = 0x0102;
  record.value = 0x0A0B0C0D;
  record.reserved1 = 0x11223344;
  // Layout, all little endian: type (16 bits), parameter (16), value (32), four zero bytes, then
  // reserved1 (32). For example, value 0x0A0B0C0D is stored as 0D 0C 0B 0A.
  std::array<uint8_t, 16> expected = {0x04, 0x00, 0x02, 0x01, 0x0D, 0x0C, 0x0B, 0x0A,
                                      0x00, 0x00, 0x00, 0x00, 0x44, 0x33, 0x22, 0x11};
  EXPECT_EQ(record.ToBytes(), expected);
  EXPECT_EQ(KeyAssignment::FromBytes(expected), record);

  // Unknown type numbers from a file survive unchanged.
  std::array<uint8_t, 16> odd{0x34, 0x12};
  EXPECT_EQ(KeyAssignment::FromBytes(odd).ToBytes(), odd);
}

// Record 259 starts at byte 259 * 16 = 4144. Its type byte and the low byte of its value at offset
// +4 both read 7 here, and the whole span decodes back to the same array.
TEST(KeyAssignmentTest, ProfileBytesPlaceRecordsAtSixteenTimesTheirIndex) {
  ProfileAssignments records{};
  records[259] = Record(AssignmentType::kMedia, 7);
  std::vector<uint8_t> bytes(kProfileRecordBytes);
  ProfileAssignmentsToBytes(records, std::span<uint8_t, kProfileRecordBytes>(bytes));
  EXPECT_EQ(bytes[259 * 16], 7);
  EXPECT_EQ(bytes[259 * 16 + 4], 7);
  EXPECT_EQ(ProfileAssignmentsFromBytes(std::span<const uint8_t, kProfileRecordBytes>(bytes)),
            records);
}

// When several bits are set, the lowest one wins: 0x06 has bits 1 and 2 and gives Left Shift, and
// 0xC0 gives Right Alt, not Right Win. Zero bits give kNoKey.
TEST(DeviceKeyCodeTest, ModifierBitsGiveTheLowestKey) {
  EXPECT_EQ(ModifierBitsToKeyCode(0), kNoKey);
  EXPECT_EQ(ModifierBitsToKeyCode(0x01), kKeyLeftCtrl);
  EXPECT_EQ(ModifierBitsToKeyCode(0x06), kKeyLeftShift);
  EXPECT_EQ(ModifierBitsToKeyCode(0x80), kKeyRightWin);
  EXPECT_EQ(ModifierBitsToKeyCode(0xC0), kKeyRightAlt);
}

// One example: a raw three-byte device entry and the key code it should decode to.
struct DeviceCase {
  DeviceKeyCode code;
  KeyCode key;
};

class DeviceCodeToKeyCodeTest : public testing::TestWithParam<DeviceCase> {};

// The first byte selects how the rest is read. Here 1 is mouse buttons and wheel, 2 is modifier
// bits or keyboard usages, 3 consumer, 4 system control, and 6 G keys numbered 1 to 18 (512 to
// 529). Kinds 5 and 7 and out-of-range values give kNoKey.
TEST_P(DeviceCodeToKeyCodeTest, NamesTheKey) {
  EXPECT_EQ(DeviceCodeToKeyCode(GetParam().code), GetParam().key);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Examples, DeviceCodeToKeyCodeTest, testing::Values(
    DeviceCase{{0, 0, 0}, kNoKey},
    DeviceCase{{1, 1, 2}, kKeyMouseRight},
    DeviceCase{{1, 5, 0xFF}, kKeyWheelDown},
    DeviceCase{{1, 5, 2}, kNoKey},
    DeviceCase{{2, 1, 0x20}, kKeyRightShift},
    DeviceCase{{2, 2, 0x04}, 30},
    DeviceCase{{2, 2, 0xCD}, kNoKey},      // a keypad usage, not the Mute stand-in
    DeviceCase{{2, 2, 0x81}, kNoKey},      // not the Power stand-in
    DeviceCase{{2, 3, 0x04}, kNoKey},
    DeviceCase{{3, 0xE2, 0x00}, 0x120},    // Mute
    DeviceCase{{3, 0x83, 0x01}, 0x16D},    // media player
    DeviceCase{{3, 0x00, 0x00}, kNoKey},
    DeviceCase{{4, 0x81, 0x00}, 0x15E},    // Power
    DeviceCase{{5, 1, 3}, kNoKey},
    DeviceCase{{6, kGKeyMarker, 1}, 512},
    DeviceCase{{6, kGKeyMarker, 18}, 529},
    DeviceCase{{6, kGKeyMarker, 0}, kNoKey},
    DeviceCase{{6, kGKeyMarker, 19}, kNoKey},
    DeviceCase{{6, 0xA1, 4}, kNoKey},
    DeviceCase{{7, 1, 1}, kNoKey}));
// clang-format on

struct EncodeCase {
  // The name becomes the generated test name; macro_ids become the macro list that PlayMacro
  // records are resolved against.
  const char* name;
  KeyAssignment record;
  std::vector<uint16_t> macro_ids;
  DeviceKeyCode expected;
};

class EncodeAssignmentTest : public testing::TestWithParam<EncodeCase> {};

// Only A's record is set, and the check reads the entry written at A's matrix position. Default,
// LaunchProgram and unknown types keep the factory entry, Disabled and TextBlock give zeros, and
// kFunction keeps only the low byte (0x1FF becomes 0xFF).
TEST_P(EncodeAssignmentTest, KeyAPositionCarriesTheRecordsCode) {
  const EncodeCase& c = GetParam();
  MacroList macros;
  for (uint16_t id : c.macro_ids)
    macros.push_back(MacrosWithIds({id})[0]);
  ProfileAssignments records{};
  records[kRecordA] = c.record;
  // The factory matrix supplies the entry that default records keep.
  KeyMatrix matrix = EncodeKeyMatrix(records, FactoryMatrix(), macros);
  EXPECT_EQ(MatrixEntry(matrix, kPositionA), c.expected);
}

using T = AssignmentType;
// clang-format off
INSTANTIATE_TEST_SUITE_P(Records, EncodeAssignmentTest, testing::Values(
    EncodeCase{"Default", Record(T::kDefault), {}, {2, 2, 0x04}},
    EncodeCase{"LaunchProgramKeepsFactory", Record(T::kLaunchProgram, 40), {}, {2, 2, 0x04}},
    EncodeCase{"Disabled", Record(T::kDisabled), {}, {0, 0, 0}},
    EncodeCase{"TextBlock", Record(T::kTextBlock, 8), {}, {0, 0, 0}},
    EncodeCase{"KeyB", Record(T::kKey, 48), {}, {2, 2, 0x05}},
    EncodeCase{"LeftShift", Record(T::kKey, kKeyLeftShift), {}, {2, 1, 0x02}},
    EncodeCase{"RightCtrl", Record(T::kKey, kKeyRightCtrl), {}, {2, 1, 0x10}},
    EncodeCase{"RightWin", Record(T::kKey, kKeyRightWin), {}, {2, 1, 0x80}},
    EncodeCase{"MouseLeft", Record(T::kKey, kKeyMouseLeft), {}, {1, 1, 1}},
    EncodeCase{"MouseMiddle", Record(T::kKey, kKeyMouseMiddle), {}, {1, 1, 4}},
    EncodeCase{"WheelUp", Record(T::kKey, kKeyWheelUp), {}, {1, 5, 1}},
    EncodeCase{"WheelDown", Record(T::kKey, kKeyWheelDown), {}, {1, 5, 0xFF}},
    EncodeCase{"KeyWithoutUsage", Record(T::kKey, kKeySysReq), {}, {2, 2, 0}},
    EncodeCase{"SystemControlKey", Record(T::kKey, 0x15E), {}, {2, 2, 0}},
    EncodeCase{"ZoomKeyHasNoUsage", Record(T::kKey, 372), {}, {2, 2, 0}},
    EncodeCase{"MediaKeyAsKey", Record(T::kKey, 0x120), {}, {3, 0xE2, 0x00}},
    EncodeCase{"KeyOutOfRange", Record(T::kKey, 0x10000 + 30), {}, {2, 2, 0}},
    EncodeCase{"ThirdMacro", Record(T::kPlayMacro, 3), {1, 2, 3}, {5, 1, 2}},
    EncodeCase{"MacroById", Record(T::kPlayMacro, 7), {3, 7}, {5, 1, 1}},
    EncodeCase{"MissingMacro", Record(T::kPlayMacro, 9), {3, 7}, {5, 1, 0}},
    EncodeCase{"StopMacro", Record(T::kStopMacro), {}, {5, 2, 0}},
    EncodeCase{"MediaMute", Record(T::kMedia, 7), {}, {3, 0xE2, 0x00}},
    EncodeCase{"MediaPlayer", Record(T::kMedia, 0), {}, {3, 0x83, 0x01}},
    EncodeCase{"MediaOutOfRange", Record(T::kMedia, 18), {}, {2, 2, 0x04}},
    EncodeCase{"Function", Record(T::kFunction, 3), {}, {5, 5, 3}},
    EncodeCase{"FunctionLowByte", Record(T::kFunction, 0x1FF), {}, {5, 5, 0xFF}},
    EncodeCase{"UnknownType", Record(static_cast<T>(42), 1), {}, {2, 2, 0x04}}),
    [](const testing::TestParamInfo<EncodeCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(EncodeKeyMatrixTest, AllDefaultRecordsGiveTheFactoryMatrixWithTheMirror) {
  // Default records keep every factory entry except the left arrow, which takes whatever entry the
  // right-arrow position receives.
  KeyMatrix factory = FactoryMatrix();
  KeyMatrix expected = factory;
  SetMatrixEntry(expected, kPositionLeftArrow, MatrixEntry(factory, kPositionRightArrow));
  EXPECT_EQ(EncodeKeyMatrix(ProfileAssignments{}, factory, {}), expected);
}

// The left arrow's own Disabled record does not show. The right arrow's StopMacro entry {5, 2, 0}
// appears at both positions, so the copy follows the right arrow's encoded entry.
TEST(EncodeKeyMatrixTest, MirrorFollowsTheEncodedPosition) {
  ProfileAssignments records{};
  records[kRecordRightArrow] = Record(AssignmentType::kStopMacro);
  records[203] = Record(AssignmentType::kDisabled);  // the left arrow's own record
  KeyMatrix matrix = EncodeKeyMatrix(records, FactoryMatrix(), {});
  EXPECT_EQ(MatrixEntry(matrix, kPositionRightArrow), (DeviceKeyCode{5, 2, 0}));
  EXPECT_EQ(MatrixEntry(matrix, kPositionLeftArrow), (DeviceKeyCode{5, 2, 0}));
}

// Record 0 belongs to "no key". Setting it still leaves the empty factory entry at position 6 as
// zeros, and the 0xEE tail matches the factory byte for byte.
TEST(EncodeKeyMatrixTest, EmptyFactoryEntriesAndTheTailAreNeverChanged) {
  ProfileAssignments records{};
  records[0] = Record(AssignmentType::kKey, 30);  // record of "no key"
  KeyMatrix factory = FactoryMatrix();
  KeyMatrix matrix = EncodeKeyMatrix(records, factory, {});
  EXPECT_EQ(MatrixEntry(matrix, kPositionEmpty), (DeviceKeyCode{0, 0, 0}));
  EXPECT_TRUE(std::equal(matrix.begin() + 3 * kMatrixPositions, matrix.end(),
                         factory.begin() + 3 * kMatrixPositions));
}

// Record 259 belongs to G key 4, so the G-key entry placed at position 64 is replaced by A's
// keyboard usage.
TEST(EncodeKeyMatrixTest, GKeyPositionUsesItsRecord) {
  ProfileAssignments records{};
  records[259] = Record(AssignmentType::kKey, 30);
  KeyMatrix matrix = EncodeKeyMatrix(records, FactoryMatrix(), {});
  EXPECT_EQ(MatrixEntry(matrix, kPositionGKey4), (DeviceKeyCode{2, 2, 0x04}));
}

// One decode example: the entry written at A's position, and the record type and value expected
// back.
struct DecodeCase {
  const char* name;
  DeviceKeyCode entry;
  AssignmentType type;
  uint32_t value;
};

class DecodeKeyMatrixTest : public testing::TestWithParam<DecodeCase> {};

// An entry equal to the factory's reads back as kDefault. Unknown usages, usage zero, other
// consumer usages, {5, 0, 0}, system control and unknown kinds all give kDisabled. Mouse entries
// naming no button give kKey with kNoKey, and macro index 2 reads back as value 3.
TEST_P(DecodeKeyMatrixTest, KeyAPositionGivesTheRecord) {
  const DecodeCase& c = GetParam();
  KeyMatrix profile = FactoryMatrix();
  SetMatrixEntry(profile, kPositionA, c.entry);
  ProfileAssignments records = DecodeKeyMatrix(profile, FactoryMatrix());
  EXPECT_EQ(records[kRecordA].type, c.type);
  EXPECT_EQ(records[kRecordA].value, c.value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, DecodeKeyMatrixTest, testing::Values(
    DecodeCase{"SameAsFactory", {2, 2, 0x04}, T::kDefault, 0},
    DecodeCase{"Nothing", {0, 0, 0}, T::kDisabled, 0},
    DecodeCase{"Modifiers", {2, 1, 0x06}, T::kKey, kKeyLeftShift},
    DecodeCase{"NoModifier", {2, 1, 0x00}, T::kKey, kNoKey},
    DecodeCase{"KeyB", {2, 2, 0x05}, T::kKey, 48},
    DecodeCase{"UnknownUsage", {2, 2, 0x32}, T::kDisabled, 0},
    DecodeCase{"UsageZero", {2, 2, 0x00}, T::kDisabled, 0},
    DecodeCase{"WheelDown", {1, 5, 0xFF}, T::kKey, kKeyWheelDown},
    DecodeCase{"MouseRight", {1, 1, 2}, T::kKey, kKeyMouseRight},
    DecodeCase{"OtherMouse", {1, 9, 9}, T::kKey, kNoKey},
    DecodeCase{"Mute", {3, 0xE2, 0x00}, T::kMedia, 7},
    DecodeCase{"OtherConsumer", {3, 0x34, 0x12}, T::kDisabled, 0},
    DecodeCase{"ThirdMacro", {5, 1, 2}, T::kPlayMacro, 3},
    DecodeCase{"StopMacro", {5, 2, 0}, T::kStopMacro, 0},
    DecodeCase{"Function", {5, 5, 9}, T::kFunction, 9},
    DecodeCase{"FactoryFunction", {5, 0, 0}, T::kDisabled, 0},
    DecodeCase{"SystemControl", {4, 0x81, 0}, T::kDisabled, 0},
    DecodeCase{"UnknownKind", {9, 1, 1}, T::kDisabled, 0}),
    [](const testing::TestParamInfo<DecodeCase>& case_info) { return case_info.param.name; });
// clang-format on

TEST(DecodeKeyMatrixTest, LeftShiftRoundTrip) {
  // Left Shift encodes as the single modifier bit 0x02 and decodes back to the same record. An
  // entry with several bits, such as 0x06, decodes to its lowest bit.
  ProfileAssignments records{};
  records[kRecordA] = Record(AssignmentType::kKey, kKeyLeftShift);
  KeyMatrix matrix = EncodeKeyMatrix(records, FactoryMatrix(), {});
  EXPECT_EQ(MatrixEntry(matrix, kPositionA), (DeviceKeyCode{2, 1, 2}));
  EXPECT_EQ(DecodeKeyMatrix(matrix, FactoryMatrix())[kRecordA],
            Record(AssignmentType::kKey, kKeyLeftShift));
}

// Decoding also gives the G-key records their parameters: 0x0301 + k for records 256 to 264 and
// 0x1301 + k for 265 to 273. The G4 entry {5, 1, 0} decodes as PlayMacro 1.
TEST(DecodeKeyMatrixTest, SetsGKeyIdsAndDecodesGKeyPositions) {
  KeyMatrix profile = FactoryMatrix();
  SetMatrixEntry(profile, kPositionGKey4, {5, 1, 0});
  ProfileAssignments records = DecodeKeyMatrix(profile, FactoryMatrix());
  EXPECT_EQ(records[259].type, AssignmentType::kPlayMacro);
  EXPECT_EQ(records[259].value, 1u);
  for (uint16_t k = 0; k < 9; ++k) {
    EXPECT_EQ(records[256 + k].parameter, 0x0301 + k);
    EXPECT_EQ(records[265 + k].parameter, 0x1301 + k);
  }
}

// The factory entry at position 6 is empty, so a key written there in the profile is ignored. The
// result equals an empty profile carrying only the G-key ids.
TEST(DecodeKeyMatrixTest, PositionsWithoutAFactoryKeyAreIgnored) {
  KeyMatrix profile = FactoryMatrix();
  SetMatrixEntry(profile, kPositionEmpty, {2, 2, 0x05});
  ProfileAssignments expected{};
  SetGKeyIds(expected);
  EXPECT_EQ(DecodeKeyMatrix(profile, FactoryMatrix()), expected);
}

// Every record starts as Disabled with value 1. Only ordinary key-button and G-key records return
// to default, so the count of cleared records is exactly their sum.
TEST(ResetProfileAssignmentsTest, ClearsKeyButtonsAndGKeysOnly) {
  ProfileAssignments records;
  records.fill(Record(AssignmentType::kDisabled, 1));
  ResetProfileAssignments(records);
  size_t cleared = 0;
  for (const KeyAssignment& record : records)
    cleared += record == KeyAssignment{} ? 1 : 0;
  EXPECT_EQ(cleared, kOrdinaryKeyButtonCount + kGKeyCount);
  EXPECT_EQ(records[kRecordA], KeyAssignment{});
  EXPECT_EQ(records[264], KeyAssignment{});                 // G9
  EXPECT_EQ(records[265].type, AssignmentType::kDisabled);  // second G-key set
  EXPECT_EQ(records[241].type, AssignmentType::kDisabled);  // mouse row: no button
  EXPECT_EQ(records[100].type, AssignmentType::kDisabled);  // F13: no button
}

// A record whose code equals the factory code reads back as the default.
KeyAssignment Expected(const KeyAssignment& record, DeviceKeyCode factory,
                       const MacroList& macros) {
  // Decoding cannot tell a record apart from the default when its encoding equals the factory
  // entry, so the expected record is normalised to the default in that case.
  return EncodeAssignment(record, factory, macros) == factory ? KeyAssignment{} : record;
}

TEST(KeyMatrixRoundTripTest, RandomProfilesDecodeToTheirRecords) {
  // A fixed seed makes the 200 rounds repeat exactly, so a failing round number can be rerun.
  std::mt19937 random(20240611);
  // Candidate codes for kKey records: the mouse buttons, the wheel, and every ordinary key
  // button's code.
  std::vector<KeyCode> keys = {kKeyMouseLeft, kKeyMouseRight, kKeyMouseMiddle, kKeyWheelUp,
                               kKeyWheelDown};
  for (const KeyButton& button : OrdinaryKeyButtons())
    keys.push_back(button.key_code);
  MacroList macros = MacrosWithIds({1, 2, 3, 4, 5});  // ids read back as position + 1

  // Uses the built-in matrix directly, without the changes FactoryMatrix makes.
  const KeyMatrix factory = BuiltInDefaultMatrix();
  for (int round = 0; round < 200; ++round) {
    ProfileAssignments records{};
    // Decoding sets the G-key ids, so the expected records need them too, or the final comparison
    // would fail.
    SetGKeyIds(records);
    for (size_t position = 0; position < kMatrixPositions; ++position) {
      // Positions whose factory key has no record, or only record 0, get no random record.
      std::optional<uint16_t> row =
          KeyCodeToRow(DeviceCodeToKeyCode(MatrixEntry(factory, position)));
      if (!row || *row == 0)
        continue;
      KeyAssignment& record = records[*row];
      // Six outcomes set a record and the seventh leaves the default. Values stay within what
      // encoding can carry: macros 1 to 5, media below kMediaKeyCount, and functions within one
      // byte.
      switch (random() % 7) {
        case 0:
          record = Record(AssignmentType::kDisabled);
          break;
        case 1:
          record = Record(AssignmentType::kKey, keys[random() % keys.size()]);
          break;
        case 2:
          record = Record(AssignmentType::kPlayMacro, 1 + random() % macros.size());
          break;
        case 3:
          record = Record(AssignmentType::kStopMacro);
          break;
        case 4:
          record = Record(AssignmentType::kMedia, random() % kMediaKeyCount);
          break;
        case 5:
          record = Record(AssignmentType::kFunction, random() % 256);
          break;
        default:
          break;  // stays default
      }
      // Normalises against this position's factory entry, so a random choice that encodes to the
      // factory code is expected back as the default.
      record = Expected(record, MatrixEntry(factory, position), macros);
    }
    KeyMatrix matrix = EncodeKeyMatrix(records, factory, macros);
    // ASSERT stops at the first round that fails, and the message names that round.
    ASSERT_EQ(DecodeKeyMatrix(matrix, factory), records) << "round " << round;
  }
}

}  // namespace
}  // namespace kelvoran::model
