// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/factory_data.h"

#include <algorithm>

namespace kelvoran::sim {
namespace {

// Key code kinds of the matrix.
constexpr uint8_t kKindKeyboard = 2;
constexpr uint8_t kKindFunction = 5;
constexpr uint8_t kKindGKey = 6;
constexpr uint8_t kModifier = 1;
constexpr uint8_t kUsage = 2;
constexpr uint8_t kGKeyTag = 0xA2;

// The switch matrix is wired in columns of eight rows: position = 8 * column
// + row. Rows 0..5 follow the rows of the keyboard from the function row down
// to the space bar row; row 6 carries most of the navigation block, row 7 the G
// keys. Columns 0..7 are the left half of the board. Column 0 holds six
// switches of the keyboard's own functions, and 53 is the Fn key, which the
// keyboard keeps for itself. Hosts copy position 106 (backslash) over
// position 99 on every matrix write, as if the two were one key in two
// layouts; this board has no switch at 99, so it stays empty.
// clang-format off
constexpr MatrixEntry kFactoryMatrix[] = {
    {0,   kKindFunction, 0, 0, ""},
    {1,   kKindFunction, 0, 0, ""},
    {2,   kKindFunction, 0, 0, ""},
    {3,   kKindFunction, 0, 0, ""},
    {4,   kKindFunction, 0, 0, ""},
    {5,   kKindFunction, 0, 0, ""},
    {8,   kKindKeyboard, kUsage, 0x29, "Esc"},
    {9,   kKindKeyboard, kUsage, 0x35, "`~"},
    {10,  kKindKeyboard, kUsage, 0x2B, "Tab"},
    {11,  kKindKeyboard, kUsage, 0x39, "Caps Lock"},
    {12,  kKindKeyboard, kModifier, 0x02, "Left Shift"},
    {13,  kKindKeyboard, kModifier, 0x01, "Left Ctrl"},
    {16,  kKindKeyboard, kUsage, 0x3A, "F1"},
    {17,  kKindKeyboard, kUsage, 0x1E, "1"},
    {18,  kKindKeyboard, kUsage, 0x14, "Q"},
    {19,  kKindKeyboard, kUsage, 0x04, "A"},
    {20,  kKindKeyboard, kUsage, 0x1D, "Z"},
    {21,  kKindKeyboard, kModifier, 0x08, "Left Win"},
    {24,  kKindKeyboard, kUsage, 0x3B, "F2"},
    {25,  kKindKeyboard, kUsage, 0x1F, "2"},
    {26,  kKindKeyboard, kUsage, 0x1A, "W"},
    {27,  kKindKeyboard, kUsage, 0x16, "S"},
    {28,  kKindKeyboard, kUsage, 0x1B, "X"},
    {29,  kKindKeyboard, kModifier, 0x04, "Left Alt"},
    {32,  kKindKeyboard, kUsage, 0x3C, "F3"},
    {33,  kKindKeyboard, kUsage, 0x20, "3"},
    {34,  kKindKeyboard, kUsage, 0x08, "E"},
    {35,  kKindKeyboard, kUsage, 0x07, "D"},
    {36,  kKindKeyboard, kUsage, 0x06, "C"},
    {37,  kKindKeyboard, kUsage, 0x2C, "Space"},
    {38,  kKindKeyboard, kUsage, 0x46, "Print Screen"},
    {40,  kKindKeyboard, kUsage, 0x3D, "F4"},
    {41,  kKindKeyboard, kUsage, 0x21, "4"},
    {42,  kKindKeyboard, kUsage, 0x15, "R"},
    {43,  kKindKeyboard, kUsage, 0x09, "F"},
    {44,  kKindKeyboard, kUsage, 0x19, "V"},
    {45,  kKindKeyboard, kModifier, 0x40, "Right Alt"},
    {46,  kKindKeyboard, kUsage, 0x47, "Scroll Lock"},
    {48,  kKindKeyboard, kUsage, 0x3E, "F5"},
    {49,  kKindKeyboard, kUsage, 0x22, "5"},
    {50,  kKindKeyboard, kUsage, 0x17, "T"},
    {51,  kKindKeyboard, kUsage, 0x0A, "G"},
    {52,  kKindKeyboard, kUsage, 0x05, "B"},
    {53,  kKindFunction, 2, 2, "Fn"},
    {54,  kKindKeyboard, kUsage, 0x2E, "=+"},
    {56,  kKindKeyboard, kUsage, 0x3F, "F6"},
    {57,  kKindKeyboard, kUsage, 0x23, "6"},
    {58,  kKindKeyboard, kUsage, 0x1C, "Y"},
    {59,  kKindKeyboard, kUsage, 0x0B, "H"},
    {60,  kKindKeyboard, kUsage, 0x11, "N"},
    {61,  kKindKeyboard, kUsage, 0x65, "App"},
    {62,  kKindKeyboard, kUsage, 0x48, "Pause"},
    {64,  kKindKeyboard, kUsage, 0x40, "F7"},
    {65,  kKindKeyboard, kUsage, 0x24, "7"},
    {66,  kKindKeyboard, kUsage, 0x18, "U"},
    {67,  kKindKeyboard, kUsage, 0x0D, "J"},
    {68,  kKindKeyboard, kUsage, 0x10, "M"},
    {69,  kKindKeyboard, kModifier, 0x80, "Right Win"},
    {70,  kKindKeyboard, kUsage, 0x49, "Insert"},
    {71,  kKindGKey, kGKeyTag, 1, "G1"},
    {72,  kKindKeyboard, kUsage, 0x41, "F8"},
    {73,  kKindKeyboard, kUsage, 0x25, "8"},
    {74,  kKindKeyboard, kUsage, 0x0C, "I"},
    {75,  kKindKeyboard, kUsage, 0x0E, "K"},
    {76,  kKindKeyboard, kUsage, 0x36, ",<"},
    {77,  kKindKeyboard, kModifier, 0x10, "Right Ctrl"},
    {78,  kKindKeyboard, kUsage, 0x4A, "Home"},
    {79,  kKindGKey, kGKeyTag, 2, "G2"},
    {80,  kKindKeyboard, kUsage, 0x42, "F9"},
    {81,  kKindKeyboard, kUsage, 0x26, "9"},
    {82,  kKindKeyboard, kUsage, 0x12, "O"},
    {83,  kKindKeyboard, kUsage, 0x0F, "L"},
    {84,  kKindKeyboard, kUsage, 0x37, ".>"},
    {85,  kKindKeyboard, kUsage, 0x50, "Left"},
    {86,  kKindKeyboard, kUsage, 0x4B, "Page Up"},
    {87,  kKindGKey, kGKeyTag, 3, "G3"},
    {88,  kKindKeyboard, kUsage, 0x43, "F10"},
    {89,  kKindKeyboard, kUsage, 0x27, "0"},
    {90,  kKindKeyboard, kUsage, 0x13, "P"},
    {91,  kKindKeyboard, kUsage, 0x33, ";:"},
    {92,  kKindKeyboard, kUsage, 0x38, "/?"},
    {93,  kKindKeyboard, kUsage, 0x51, "Down"},
    {94,  kKindKeyboard, kUsage, 0x4C, "Delete"},
    {95,  kKindGKey, kGKeyTag, 4, "G4"},
    {96,  kKindKeyboard, kUsage, 0x44, "F11"},
    {97,  kKindKeyboard, kUsage, 0x2D, "-_"},
    {98,  kKindKeyboard, kUsage, 0x2F, "[{"},
    {100, kKindKeyboard, kModifier, 0x20, "Right Shift"},
    {101, kKindKeyboard, kUsage, 0x4F, "Right"},
    {102, kKindKeyboard, kUsage, 0x4D, "End"},
    {103, kKindGKey, kGKeyTag, 5, "G5"},
    {104, kKindKeyboard, kUsage, 0x45, "F12"},
    {105, kKindKeyboard, kUsage, 0x2A, "Backspace"},
    {106, kKindKeyboard, kUsage, 0x31, "\\|"},
    {107, kKindKeyboard, kUsage, 0x34, "'\""},
    {108, kKindKeyboard, kUsage, 0x52, "Up"},
    {109, kKindKeyboard, kUsage, 0x87, "K56"},
    {110, kKindKeyboard, kUsage, 0x4E, "Page Down"},
    {111, kKindGKey, kGKeyTag, 6, "G6"},
    {112, kKindKeyboard, kUsage, 0x53, "Num Lock"},
    {113, kKindKeyboard, kUsage, 0x54, "Num /"},
    {114, kKindKeyboard, kUsage, 0x30, "]}"},
    {115, kKindKeyboard, kUsage, 0x28, "Enter"},
    {116, kKindKeyboard, kUsage, 0x64, "K45"},
    {117, kKindKeyboard, kUsage, 0x62, "Num 0"},
    {118, kKindKeyboard, kUsage, 0x63, "Num ."},
    {119, kKindGKey, kGKeyTag, 7, "G7"},
    {120, kKindKeyboard, kUsage, 0x55, "Num *"},
    {121, kKindKeyboard, kUsage, 0x56, "Num -"},
    {122, kKindKeyboard, kUsage, 0x5F, "Num 7"},
    {123, kKindKeyboard, kUsage, 0x5C, "Num 4"},
    {124, kKindKeyboard, kUsage, 0x59, "Num 1"},
    {125, kKindKeyboard, kUsage, 0x58, "Num Enter"},
    {127, kKindGKey, kGKeyTag, 8, "G8"},
    {128, kKindKeyboard, kUsage, 0x60, "Num 8"},
    {129, kKindKeyboard, kUsage, 0x5D, "Num 5"},
    {130, kKindKeyboard, kUsage, 0x5A, "Num 2"},
    {131, kKindKeyboard, kUsage, 0x61, "Num 9"},
    {132, kKindKeyboard, kUsage, 0x5E, "Num 6"},
    {133, kKindKeyboard, kUsage, 0x5B, "Num 3"},
    {134, kKindKeyboard, kUsage, 0x57, "Num +"},
    {135, kKindGKey, kGKeyTag, 9, "G9"},
};
// clang-format on

// Parameter blocks by byte offset; see FactoryParamBlock.
constexpr size_t kEffect = 0;
constexpr size_t kBrightness = 1;
constexpr size_t kSpeed = 2;
constexpr size_t kDirection = 3;
constexpr size_t kMulticolour = 4;
constexpr size_t kColour = 5;

// The block every profile starts from: effect 1, brightness 3, speed 2,
// multicolour, white, report-rate choice 0, and the keyboard's own values in
// the reserved bytes 8, 20 and 21.
constexpr std::array<uint8_t, kParamBlockSize> kBaseBlock = {
    1, 3, 2, 0, 255, 255, 255, 255, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3,
    7, 0, 0, 0, 0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct ProfileLook {
  uint8_t effect;
  uint8_t brightness;
  uint8_t direction;
  uint8_t multicolour;
  std::array<uint8_t, 3> colour;
};

// The three profiles ship with different lighting so that a host reading the
// wrong block shows it at once.
constexpr std::array<ProfileLook, kProfileCount> kProfileLooks = {{
    {1, 3, 0, 255, {255, 255, 255}},     // effect 1, multicolour
    {3, 4, 255, 0, {0x00, 0x80, 0xFF}},  // effect 3 to the left, sky blue
    {20, 4, 0, 0, {255, 255, 255}},      // per-key colours
}};

// Per-key colours of each profile's set: one colour for every key number.
constexpr std::array<std::array<uint8_t, 3>, kProfileCount> kProfileKeyColours = {{
    {255, 255, 255},
    {255, 0, 0},
    {0, 0, 255},
}};
// Key numbers 0..169 have colours; the last two bytes of a set are padding.
constexpr size_t kColouredKeys = 170;

}  // namespace

std::span<const MatrixEntry> FactoryMatrixEntries() {
  return kFactoryMatrix;
}

std::array<uint8_t, kMatrixSize> FactoryKeyMatrix() {
  std::array<uint8_t, kMatrixSize> matrix{};
  for (const MatrixEntry& entry : kFactoryMatrix) {
    size_t at = size_t{entry.position} * 3;
    matrix[at] = entry.kind;
    matrix[at + 1] = entry.byte1;
    matrix[at + 2] = entry.byte2;
  }
  return matrix;
}

std::array<uint8_t, kParamBlockSize> FactoryParamBlock(size_t profile) {
  std::array<uint8_t, kParamBlockSize> block = kBaseBlock;
  const ProfileLook& look = kProfileLooks.at(profile);
  block[kEffect] = look.effect;
  block[kBrightness] = look.brightness;
  block[kSpeed] = 2;
  block[kDirection] = look.direction;
  block[kMulticolour] = look.multicolour;
  std::copy(look.colour.begin(), look.colour.end(), block.begin() + kColour);
  return block;
}

std::array<uint8_t, kParamAreaSize> FactoryParamArea() {
  std::array<uint8_t, kParamAreaSize> area{};
  for (size_t profile = 0; profile < kProfileCount; ++profile) {
    std::array<uint8_t, kParamBlockSize> block = FactoryParamBlock(profile);
    std::copy(block.begin(), block.end(), area.begin() + profile * kParamBlockSize);
  }
  return area;
}

std::array<uint8_t, kInfoSize> FactoryDeviceInfo(uint8_t macro_capacity_units) {
  std::array<uint8_t, kInfoSize> info{};
  info[kInfoActiveProfile] = 0;
  info[kInfoMacroCapacity] = macro_capacity_units;
  std::copy(kOfferedEffects.begin(), kOfferedEffects.end(), info.begin() + kInfoEffectSlots);
  return info;
}

std::array<uint8_t, kColourSetSize * kProfileCount> FactoryColours() {
  std::array<uint8_t, kColourSetSize * kProfileCount> colours{};
  for (size_t profile = 0; profile < kProfileCount; ++profile) {
    for (size_t key = 0; key < kColouredKeys; ++key) {
      size_t at = profile * kColourSetSize + key * 3;
      std::copy(kProfileKeyColours[profile].begin(), kProfileKeyColours[profile].end(),
                colours.begin() + at);
    }
  }
  return colours;
}

}  // namespace kelvoran::sim
