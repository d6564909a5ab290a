// SPDX-License-Identifier: GPL-3.0-or-later
// One state file, one keyboard: backends standing in for programs that name
// the same file share its memory, read and written under the file's lock.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "sim/sim_support.h"
#include "sim/simulated_hid_backend.h"

namespace kelvoran::sim {
namespace {

using namespace testing;
namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One program's simulated keyboard on the shared file.
struct Program {
  explicit Program(const fs::path& file) : loaded(backend.ShareStateFile(file)) {}
  SimulatedHidBackend backend;
  StateFileResult loaded;
};

Bytes AreaOf(SimulatedHidBackend& backend, Area area) {
  Bytes bytes;
  EXPECT_TRUE(
      backend.WithKeyboard([&](SimulatedKeyboard& keyboard) { bytes = keyboard.AreaBytes(area); })
          .ok);
  return bytes;
}

void Poke(SimulatedHidBackend& backend, Area area, size_t offset, const Bytes& bytes) {
  EXPECT_TRUE(backend
                  .WithKeyboard([&](SimulatedKeyboard& keyboard) {
                    EXPECT_TRUE(keyboard.PokeArea(area, offset, bytes));
                  })
                  .ok);
}

TEST(SharedStateTest, RequestsOutsideAnyLockSeeAndLeaveTheSharedMemory) {
  TempDir dir;
  const fs::path file = dir.path() / "keyboard.state";
  Program first(file);
  Program second(file);
  ASSERT_TRUE(first.loaded.ok) << first.loaded.error;
  VendorLink writer(first.backend);
  VendorLink reader(second.backend);
  const Bytes colour = {0x12, 0x34, 0x56};
  ASSERT_TRUE(writer.WriteChunked(kCmdWriteColours, 0, colour));
  Bytes seen;
  ASSERT_TRUE(reader.ReadChunked(kCmdReadColours, 0, colour.size(), seen));
  EXPECT_EQ(seen, colour);
}

// A frame holds the file for its whole length: the other program waits, then
// finds at its own frame what the first one wrote.
TEST(SharedStateTest, AFrameHoldsTheFileAndTheNextFrameSeesItsWrites) {
  TempDir dir;
  const fs::path file = dir.path() / "keyboard.state";
  Program first(file);
  Program second(file);
  VendorLink writer(first.backend);
  VendorLink other(second.backend);
  VendorLink same_program(first.backend);

  ASSERT_EQ(writer.connection().TryLockNode(), device::NodeLockResult::kLocked);
  EXPECT_EQ(other.connection().TryLockNode(), device::NodeLockResult::kBusy);
  EXPECT_EQ(same_program.connection().TryLockNode(), device::NodeLockResult::kBusy);
  const Bytes colour = {0xAB, 0xCD, 0xEF};
  ASSERT_TRUE(writer.WriteChunked(kCmdWriteColours, 0, colour));
  writer.connection().UnlockNode();

  ASSERT_EQ(other.connection().TryLockNode(), device::NodeLockResult::kLocked);
  Bytes seen;
  ASSERT_TRUE(other.ReadChunked(kCmdReadColours, 0, colour.size(), seen));
  EXPECT_EQ(seen, colour);
  other.connection().UnlockNode();
}

// Each program writes, then they exit in either order: the file keeps both.
TEST(SharedStateTest, NothingOneProgramWroteIsLostWhenAnotherExits) {
  for (const bool first_exits_first : {true, false}) {
    SCOPED_TRACE(first_exits_first ? "first exits first" : "second exits first");
    TempDir dir;
    const fs::path file = dir.path() / "keyboard.state";
    {
      auto first = std::make_unique<Program>(file);
      auto second = std::make_unique<Program>(file);
      Poke(first->backend, Area::kColours, 0, {1, 2, 3});
      Poke(second->backend, Area::kMacros, 0, {4, 5, 6});
      if (first_exits_first) {
        EXPECT_TRUE(first->backend.FlushStateFile().ok);
        first.reset();
      }
      EXPECT_TRUE(second->backend.FlushStateFile().ok);
    }
    Program later(file);
    ASSERT_TRUE(later.loaded.ok) << later.loaded.error;
    const Bytes colours = AreaOf(later.backend, Area::kColours);
    const Bytes macros = AreaOf(later.backend, Area::kMacros);
    EXPECT_EQ(Bytes(colours.begin(), colours.begin() + 3), (Bytes{1, 2, 3}));
    EXPECT_EQ(Bytes(macros.begin(), macros.begin() + 3), (Bytes{4, 5, 6}));
  }
}

// A key combination pressed in one program reaches the other's memory; its
// notification stays with the program whose keyboard it was pressed on.
TEST(SharedStateTest, KeyCombinationsAreSharedAndTheirNotificationsAreNot) {
  TempDir dir;
  const fs::path file = dir.path() / "keyboard.state";
  Program first(file);
  Program second(file);
  auto first_consumer = OpenConsumer(first.backend);
  auto second_consumer = OpenConsumer(second.backend);
  ASSERT_TRUE(first.backend
                  .WithKeyboard([](SimulatedKeyboard& keyboard) { keyboard.PressProfileSwitch(2); })
                  .ok);
  int profile = -1;
  ASSERT_TRUE(
      second.backend
          .WithKeyboard([&](SimulatedKeyboard& keyboard) { profile = keyboard.ActiveProfile(); })
          .ok);
  EXPECT_EQ(profile, 2);
  EXPECT_TRUE(NextNotification(*first_consumer).has_value());
  EXPECT_FALSE(NextNotification(*second_consumer, std::chrono::milliseconds(50)).has_value());
}

// A file that cannot be read is left as it is; once another program makes it
// whole again, sharing goes on from what it holds.
TEST(SharedStateTest, UnreadableFileIsLeftAloneUntilItIsWholeAgain) {
  TempDir dir;
  const fs::path file = dir.path() / "keyboard.state";
  { std::ofstream(file, std::ios::binary) << "not a state file"; }
  Program program(file);
  EXPECT_FALSE(program.loaded.ok);
  Poke(program.backend, Area::kColours, 0, {9});
  EXPECT_TRUE(program.backend.FlushStateFile().ok) << "told once, at loading";
  EXPECT_EQ(ReadAll(file), "not a state file");

  SimulatedKeyboard elsewhere;
  ASSERT_TRUE(elsewhere.PressProfileSwitch(1));
  ASSERT_TRUE(elsewhere.SaveState(file).ok);
  int profile = -1;
  ASSERT_TRUE(
      program.backend
          .WithKeyboard([&](SimulatedKeyboard& keyboard) { profile = keyboard.ActiveProfile(); })
          .ok);
  EXPECT_EQ(profile, 1);
}

TEST(SharedStateTest, WithoutAStateFileTheNodeTakesNoLock) {
  SimulatedHidBackend backend;
  VendorLink link(backend);
  EXPECT_EQ(link.connection().TryLockNode(), device::NodeLockResult::kUnsupported);
}

}  // namespace
}  // namespace kelvoran::sim
