// SPDX-License-Identifier: GPL-3.0-or-later
// The keyboard as it ships: its factory key matrix must give every key button
// and G key of the program's keyboard picture a position, and its information
// and parameter blocks must look like a real keyboard's.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "sim/sim_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim {
namespace {

using testing::Bytes;
namespace t = testing;

// One matrix position is three bytes: a kind, then two bytes whose meaning depends on the kind.
// The defaulted comparison supplies the == used by std::count and the ordering used by std::set.
struct Code {
  uint8_t kind;
  uint8_t byte1;
  uint8_t byte2;
  auto operator<=>(const Code&) const = default;
};

// For kind 2, byte1 2 marks a keyboard-page usage in byte2. Modifier below uses byte1 1 with a
// single modifier bit in byte2.
Code Key(uint8_t usage) {
  return Code{2, 2, usage};
}
Code Modifier(uint8_t bit) {
  return Code{2, 1, bit};
}
Code GKey(uint8_t n) {
  return Code{6, 0xA2, n};
}

// The 106 key buttons of the keyboard picture with the code each key sends
// (keyboard page usage, modifiers by their bit), and the nine G keys.
const std::map<std::string, Code>& ExpectedKeys() {
  // clang-format off
  static const std::map<std::string, Code> keys = {
      {"Esc", Key(0x29)}, {"F1", Key(0x3A)}, {"F2", Key(0x3B)}, {"F3", Key(0x3C)},
      {"F4", Key(0x3D)}, {"F5", Key(0x3E)}, {"F6", Key(0x3F)}, {"F7", Key(0x40)},
      {"F8", Key(0x41)}, {"F9", Key(0x42)}, {"F10", Key(0x43)}, {"F11", Key(0x44)},
      {"F12", Key(0x45)}, {"Print Screen", Key(0x46)}, {"Scroll Lock", Key(0x47)},
      {"Pause", Key(0x48)}, {"`~", Key(0x35)}, {"1", Key(0x1E)}, {"2", Key(0x1F)},
      {"3", Key(0x20)}, {"4", Key(0x21)}, {"5", Key(0x22)}, {"6", Key(0x23)}, {"7", Key(0x24)},
      {"8", Key(0x25)}, {"9", Key(0x26)}, {"0", Key(0x27)}, {"-_", Key(0x2D)}, {"=+", Key(0x2E)},
      {"Backspace", Key(0x2A)}, {"Insert", Key(0x49)}, {"Home", Key(0x4A)},
      {"Page Up", Key(0x4B)}, {"Num Lock", Key(0x53)}, {"Num /", Key(0x54)},
      {"Num *", Key(0x55)}, {"Num -", Key(0x56)}, {"Tab", Key(0x2B)}, {"Q", Key(0x14)},
      {"W", Key(0x1A)}, {"E", Key(0x08)}, {"R", Key(0x15)}, {"T", Key(0x17)}, {"Y", Key(0x1C)},
      {"U", Key(0x18)}, {"I", Key(0x0C)}, {"O", Key(0x12)}, {"P", Key(0x13)}, {"[{", Key(0x2F)},
      {"]}", Key(0x30)}, {"\\|", Key(0x31)}, {"Delete", Key(0x4C)}, {"End", Key(0x4D)},
      {"Page Down", Key(0x4E)}, {"Num 7", Key(0x5F)}, {"Num 8", Key(0x60)},
      {"Num 9", Key(0x61)}, {"Num +", Key(0x57)}, {"Caps Lock", Key(0x39)}, {"A", Key(0x04)},
      {"S", Key(0x16)}, {"D", Key(0x07)}, {"F", Key(0x09)}, {"G", Key(0x0A)}, {"H", Key(0x0B)},
      {"J", Key(0x0D)}, {"K", Key(0x0E)}, {"L", Key(0x0F)}, {";:", Key(0x33)}, {"'\"", Key(0x34)},
      {"Enter", Key(0x28)}, {"Num 4", Key(0x5C)}, {"Num 5", Key(0x5D)}, {"Num 6", Key(0x5E)},
      {"Left Shift", Modifier(0x02)}, {"K45", Key(0x64)}, {"Z", Key(0x1D)}, {"X", Key(0x1B)},
      {"C", Key(0x06)}, {"V", Key(0x19)}, {"B", Key(0x05)}, {"N", Key(0x11)}, {"M", Key(0x10)},
      {",<", Key(0x36)}, {".>", Key(0x37)}, {"/?", Key(0x38)}, {"K56", Key(0x87)},
      {"Right Shift", Modifier(0x20)}, {"Up", Key(0x52)}, {"Num 1", Key(0x59)},
      {"Num 2", Key(0x5A)}, {"Num 3", Key(0x5B)}, {"Num Enter", Key(0x58)},
      {"Left Ctrl", Modifier(0x01)}, {"Left Win", Modifier(0x08)}, {"Left Alt", Modifier(0x04)},
      {"Space", Key(0x2C)}, {"Right Alt", Modifier(0x40)}, {"App", Key(0x65)},
      {"Right Win", Modifier(0x80)}, {"Right Ctrl", Modifier(0x10)}, {"Left", Key(0x50)},
      {"Down", Key(0x51)}, {"Right", Key(0x4F)}, {"Num 0", Key(0x62)}, {"Num .", Key(0x63)},
      {"G1", GKey(1)}, {"G2", GKey(2)}, {"G3", GKey(3)}, {"G4", GKey(4)}, {"G5", GKey(5)},
      {"G6", GKey(6)}, {"G7", GKey(7)}, {"G8", GKey(8)}, {"G9", GKey(9)},
  };
  // clang-format on
  return keys;
}

// The host's built-in copy of the default matrix; the keyboard's own must
// agree with it wherever that copy names a position.
// clang-format off
const std::vector<std::pair<int, Code>> kBuiltInPositions = {
    {0, {5, 0, 0}}, {1, {5, 0, 0}}, {2, {5, 0, 0}}, {3, {5, 0, 0}}, {4, {5, 0, 0}},
    {5, {5, 0, 0}}, {8, Key(0x29)}, {9, Key(0x35)}, {10, Key(0x2B)}, {11, Key(0x39)},
    {12, Modifier(2)}, {13, Modifier(1)}, {16, Key(0x3A)}, {17, Key(0x1E)}, {18, Key(0x14)},
    {19, Key(0x04)}, {20, Key(0x1D)}, {21, Modifier(8)}, {24, Key(0x3B)}, {25, Key(0x1F)},
    {26, Key(0x1A)}, {27, Key(0x16)}, {28, Key(0x1B)}, {29, Modifier(4)}, {32, Key(0x3C)},
    {33, Key(0x20)}, {34, Key(0x08)}, {35, Key(0x07)}, {36, Key(0x06)}, {37, Key(0x2C)},
    {38, Key(0x46)}, {40, Key(0x3D)}, {41, Key(0x21)}, {42, Key(0x15)}, {43, Key(0x09)},
    {44, Key(0x19)}, {45, Modifier(0x40)}, {46, Key(0x47)}, {48, Key(0x3E)}, {49, Key(0x22)},
    {50, Key(0x17)}, {51, Key(0x0A)}, {52, Key(0x05)}, {53, {5, 2, 2}}, {54, Key(0x2E)},
    {56, Key(0x3F)}, {57, Key(0x23)}, {58, Key(0x1C)}, {59, Key(0x0B)}, {60, Key(0x11)},
    {61, Key(0x65)}, {62, Key(0x48)},
};
// clang-format on

// Codes that name a key the host can identify: not the empty code and not
// the keyboard's own functions (kind 5).
bool IdentifiesKey(const Code& code) {
  return code.kind != 0 && code.kind != 5;
}

// The matrix is read through the vendor interface of a fresh backend, as the host would read it,
// rather than taken from the keyboard's memory. EXPECT_TRUE is used because ASSERT_* cannot appear
// in a function that returns a value.
Bytes ReadDefaultMatrixFromKeyboard() {
  SimulatedHidBackend backend;
  t::VendorLink link(backend);
  Bytes matrix;
  EXPECT_TRUE(link.ReadChunked(t::kCmdReadDefaultMatrix, 0, 512, matrix));
  return matrix;
}

// Only the first 144 positions count, 432 of the 512 bytes. Position j starts at byte 3j, so
// position 99 is bytes 297 to 299.
std::vector<Code> Positions(const Bytes& matrix) {
  std::vector<Code> codes;
  for (size_t j = 0; j < 144; ++j) {
    codes.push_back(Code{matrix[3 * j], matrix[3 * j + 1], matrix[3 * j + 2]});
  }
  return codes;
}

// The size check guards the table itself: a mistyped or duplicated name in ExpectedKeys would
// shrink the map and hide a key from the count below.
TEST(FactoryMatrixTest, EveryKeyButtonAndGKeyHasExactlyOnePosition) {
  std::vector<Code> positions = Positions(ReadDefaultMatrixFromKeyboard());
  ASSERT_EQ(ExpectedKeys().size(), 106u + 9u);
  for (const auto& [name, code] : ExpectedKeys()) {
    EXPECT_EQ(std::count(positions.begin(), positions.end(), code), 1) << name;
  }
}

// The converse of the test above: every position that identifies a key must be unique and appear
// in ExpectedKeys. Empty and kind-5 positions are skipped, since several may share a code; the
// built-in copy has {5, 0, 0} at six positions.
TEST(FactoryMatrixTest, PositionsNameDistinctKnownKeys) {
  std::vector<Code> positions = Positions(ReadDefaultMatrixFromKeyboard());
  std::set<Code> known;
  for (const auto& entry : ExpectedKeys()) {
    known.insert(entry.second);
  }
  std::set<Code> seen;
  for (size_t j = 0; j < positions.size(); ++j) {
    const Code& code = positions[j];
    if (!IdentifiesKey(code)) {
      continue;
    }
    EXPECT_TRUE(seen.insert(code).second) << "position " << j << " repeats a key";
    EXPECT_TRUE(known.count(code) == 1) << "position " << j << " names no key button";
    // A modifier position must carry one bit: 0x20 passes, 0x22 would be two modifiers on one key.
    if (code.kind == 2 && code.byte1 == 1) {
      EXPECT_EQ(std::popcount(code.byte2), 1) << "position " << j << " has several modifiers";
    }
  }
}

// Only positions named in kBuiltInPositions are compared, and their kind-5 codes must match byte
// for byte as well.
TEST(FactoryMatrixTest, AgreesWithTheHostsBuiltInCopy) {
  std::vector<Code> positions = Positions(ReadDefaultMatrixFromKeyboard());
  for (const auto& [position, code] : kBuiltInPositions) {
    EXPECT_EQ(positions[position], code) << "position " << position;
  }
}

TEST(FactoryMatrixTest, MirroredPositionIdentifiesNoKey) {
  // The host copies position 106 over position 99 on every matrix write, so a
  // key at 99 would lose its assignment.
  std::vector<Code> positions = Positions(ReadDefaultMatrixFromKeyboard());
  EXPECT_FALSE(IdentifiesKey(positions[99]));
  // The copy's source at 106 does hold a key, so the copy onto 99 is not a no-op.
  EXPECT_TRUE(IdentifiesKey(positions[106]));
}

// At shipping, all three profile matrices are exact copies of the default matrix.
TEST(FactoryStateTest, ProfilesStartFromTheDefaultMatrix) {
  SimulatedKeyboard keyboard;
  Bytes default_matrix = keyboard.AreaBytes(Area::kDefaultMatrix);
  EXPECT_EQ(keyboard.AreaBytes(Area::kMatrix1), default_matrix);
  EXPECT_EQ(keyboard.AreaBytes(Area::kMatrix2), default_matrix);
  EXPECT_EQ(keyboard.AreaBytes(Area::kMatrix3), default_matrix);
}

// The 44-byte block holds the active profile at byte 10, starting at 0. Byte 11 is the macro
// capacity in units of 128 bytes. Bytes 12 to 43 are 32 slots listing the effects.
TEST(FactoryStateTest, InformationBlockListsEffectsAndCapacity) {
  SimulatedKeyboard keyboard;
  Bytes info = keyboard.AreaBytes(Area::kInfo);
  ASSERT_EQ(info.size(), 44u);
  EXPECT_EQ(info[10], 0);
  EXPECT_EQ(info[11] * 128u, keyboard.MacroCapacity());
  Bytes effects(info.begin() + 12, info.end());
  // Effects 1 to 18 and 20 are listed, with no 19; the rest of the 32 slots are zero.
  Bytes expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20};
  expected.resize(32, 0);
  EXPECT_EQ(effects, expected);
}

// 126 bytes are three 42-byte blocks, profile p starting at p * 42. This is why the combination
// tests find profile 1's effect at offset 42 and profile 2's at 84.
TEST(FactoryStateTest, ParameterBlocksHoldValidSettingsAndTheKeyboardsOwnBytes) {
  SimulatedKeyboard keyboard;
  Bytes params = keyboard.AreaBytes(Area::kParams);
  ASSERT_EQ(params.size(), 126u);
  std::set<uint8_t> effects;
  for (size_t profile = 0; profile < 3; ++profile) {
    SCOPED_TRACE(profile);
    const uint8_t* block = params.data() + profile * 42;
    // The same effect set as the information block: 1 to 18 or 20.
    EXPECT_TRUE((block[0] >= 1 && block[0] <= 18) || block[0] == 20);
    EXPECT_LE(block[1], 4);
    EXPECT_LE(block[2], 4);
    EXPECT_TRUE(block[3] == 0 || block[3] == 255);
    EXPECT_LE(block[15], 3);
    // Bytes 8, 20 and 21 are fixed values of the keyboard's own that every factory block carries.
    EXPECT_EQ(block[8], 8);
    EXPECT_EQ(block[20], 3);
    EXPECT_EQ(block[21], 7);
    effects.insert(block[0]);
  }
  // Distinct effects make a host that shows the wrong block easy to catch.
  EXPECT_EQ(effects.size(), 3u);
}

}  // namespace
}  // namespace kelvoran::sim
