// SPDX-License-Identifier: GPL-3.0-or-later
// Saving and loading the simulated keyboard's whole memory.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "sim/sim_support.h"
#include "sim/simulated_keyboard.h"

namespace kelvoran::sim {
namespace {

using testing::Bytes;
namespace t = testing;

// Reads the whole file as raw bytes. A missing file gives an empty vector, because the stream
// starts in a failed state.
Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncates first, so a shorter image fully replaces a longer file instead of leaving its tail.
void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A keyboard whose every area differs from the factory's.
std::shared_ptr<SimulatedKeyboard> UsedKeyboard(uint8_t capacity_units) {
  // The capacity passed in becomes the keyboard's macro capacity, in the same units the info area
  // stores at byte 11 below.
  auto keyboard =
      std::make_shared<SimulatedKeyboard>(KeyboardOptions{.macro_capacity_units = capacity_units});
  // Each area starts from its own fill value (0x40, 0x41, ...) and adds 7 per byte, wrapping
  // modulo 256. For example, byte 2 of the third area is 0x42 + 14 = 0x50.
  uint8_t fill = 0x40;
  for (Area area : kAllAreas) {
    Bytes bytes = keyboard->AreaBytes(area);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(fill + i * 7);
    }
    // Overwrites two info bytes after the pattern. The round-trip test reads them back as
    // ActiveProfile() 2 and a capacity of capacity_units × 128, so they must stay consistent with
    // it.
    if (area == Area::kInfo) {
      bytes[10] = 2;
      bytes[11] = capacity_units;
    }
    // Pokes the whole area from offset 0 with exactly its own size, so every byte of the area is
    // replaced.
    EXPECT_TRUE(keyboard->PokeArea(area, 0, bytes)) << AreaName(area);
    ++fill;
  }
  return keyboard;
}

// Each test gets a fresh TempDir; File() only joins a name onto it and creates nothing.
class StateFileTest : public ::testing::Test {
 protected:
  std::filesystem::path File(const std::string& name) const { return dir_.path() / name; }

  t::TempDir dir_;
};

TEST_F(StateFileTest, RoundTripRestoresEveryAreaAndTheCapacity) {
  auto used = UsedKeyboard(16);
  ASSERT_TRUE(used->SaveState(File("kb.state")));

  // Starts at the default capacity, so a MacroCapacity() of 16 × 128 = 2048 proves the capacity
  // came from the file.
  SimulatedKeyboard fresh;  // default capacity
  StateFileResult loaded = fresh.LoadState(File("kb.state"));
  ASSERT_TRUE(loaded) << loaded.error;
  EXPECT_EQ(t::SnapshotAreas(fresh), t::SnapshotAreas(*used));
  EXPECT_EQ(fresh.MacroCapacity(), 16u * 128);
  EXPECT_EQ(fresh.ActiveProfile(), 2);
  // Saving leaves only the file itself behind, no temporary.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// The second save goes to the same name. Before loading, the reader presses next profile so that
// its memory differs from the factory's; matching snapshots then show the load overwrote
// everything.
TEST_F(StateFileTest, SavingReplacesAnExistingFile) {
  ASSERT_TRUE(UsedKeyboard(4)->SaveState(File("kb.state")));
  SimulatedKeyboard factory;
  ASSERT_TRUE(factory.SaveState(File("kb.state")));
  SimulatedKeyboard loaded;
  loaded.PressNextProfile();
  ASSERT_TRUE(loaded.LoadState(File("kb.state")));
  EXPECT_EQ(t::SnapshotAreas(loaded), t::SnapshotAreas(factory));
}

// The folder part "missing" must appear in the error, so the message names the path that failed.
TEST_F(StateFileTest, SavingIntoAMissingFolderFailsWithAMessage) {
  SimulatedKeyboard keyboard;
  StateFileResult saved = keyboard.SaveState(File("missing/kb.state"));
  EXPECT_FALSE(saved);
  EXPECT_NE(saved.error.find("missing"), std::string::npos) << saved.error;
}

// One spoiled-file row: a name, a mutation applied to a good image, and a substring the error must
// contain.
struct BadFileCase {
  std::string name;
  std::function<void(Bytes&)> spoil;
  std::string message;  // part of the expected error
};

// Test names and failure messages show the row by its name.
void PrintTo(const BadFileCase& row, std::ostream* out) {
  *out << row.name;
}

// Joins the fixture and the parameter, so every row gets its own dir_.
class BadStateFileTest : public StateFileTest, public ::testing::WithParamInterface<BadFileCase> {};

// Spoils a good image saved from a used keyboard with capacity 8. The target keyboard first
// presses profile switch 1, so its memory is not the factory's. The error must carry both the
// row's reason and the file name.
TEST_P(BadStateFileTest, IsRejectedAndLeavesMemoryUnchanged) {
  const BadFileCase& c = GetParam();
  ASSERT_TRUE(UsedKeyboard(8)->SaveState(File("good.state")));
  Bytes image = ReadFile(File("good.state"));
  c.spoil(image);
  WriteFile(File("bad.state"), image);

  SimulatedKeyboard keyboard;
  keyboard.PressProfileSwitch(1);
  std::vector<Bytes> before = t::SnapshotAreas(keyboard);
  StateFileResult loaded = keyboard.LoadState(File("bad.state"));
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.error.find(c.message), std::string::npos) << loaded.error;
  EXPECT_NE(loaded.error.find("bad.state"), std::string::npos) << loaded.error;
  // Unchanged areas show that a rejected file is applied all or nothing.
  EXPECT_EQ(t::SnapshotAreas(keyboard), before);
}

// Writes a 16-bit little-endian value at byte `at`. The rows use it on header fields at bytes 8,
// 10 and 12. Raising the field at 12 from 8 to 9 expects "truncated", because the body saved for
// capacity 8 is shorter than 9 would need.
void SetU16(Bytes& image, size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Spoiled, BadStateFileTest, ::testing::Values(
    BadFileCase{"Empty", [](Bytes& b) { b.clear(); }, "not a simulated keyboard state file"},
    BadFileCase{"OtherFile", [](Bytes& b) { b.assign({'[', 'S', ']', '\n'}); },
                "not a simulated keyboard state file"},
    BadFileCase{"WrongMagic", [](Bytes& b) { b[0] = 'X'; }, "not a simulated keyboard state file"},
    BadFileCase{"HeaderOnly", [](Bytes& b) { b.resize(16); }, "truncated"},
    BadFileCase{"Truncated", [](Bytes& b) { b.pop_back(); }, "truncated"},
    BadFileCase{"TooLong", [](Bytes& b) { b.push_back(0); }, "too long"},
    BadFileCase{"NewerVersion", [](Bytes& b) { SetU16(b, 8, 2); }, "version 2"},
    BadFileCase{"OtherParamArea", [](Bytes& b) { SetU16(b, 10, 128); }, "another keyboard"},
    BadFileCase{"CapacityMismatch", [](Bytes& b) { SetU16(b, 12, 9); }, "truncated"},
    BadFileCase{"FlippedByte", [](Bytes& b) { b[100] ^= 0x10; }, "checksum"}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST_F(StateFileTest, MissingFileNamesThePath) {
  // Even a missing file's error must name the path.
  SimulatedKeyboard keyboard;
  StateFileResult loaded = keyboard.LoadState(File("absent.state"));
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.error.find("absent.state"), std::string::npos) << loaded.error;
}

// seekp past the end and a single put make a file of 4 × MaxStateFileSize() + 1 bytes, mostly a
// hole on file systems that keep sparse files. The "too large" message is expected for it.
TEST_F(StateFileTest, OversizedFileIsRejectedWithoutReadingItAll) {
  {
    std::ofstream out(File("huge.state"), std::ios::binary);
    out.seekp(static_cast<std::streamoff>(MaxStateFileSize() * 4));
    out.put('\0');
  }
  SimulatedKeyboard keyboard;
  StateFileResult loaded = keyboard.LoadState(File("huge.state"));
  EXPECT_FALSE(loaded);
  EXPECT_NE(loaded.error.find("too large"), std::string::npos) << loaded.error;
}

}  // namespace
}  // namespace kelvoran::sim
