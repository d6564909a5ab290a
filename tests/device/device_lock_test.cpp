// SPDX-License-Identifier: GPL-3.0-or-later
// The per-device lock shared by the programs: private lock files, no
// symlinks followed, exclusion between holders with a bounded wait.
#include "device/device_lock.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "device/fake_hid_support.h"

namespace kelvoran::device {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr const char* kNode = "/dev/hidraw3";

fs::path FreshFolder() {
  std::string folder = (fs::temp_directory_path() / "kelvoran-lock-test-XXXXXX").string();
  EXPECT_NE(::mkdtemp(folder.data()), nullptr);
  return folder;
}

TEST(DeviceLockTest, NameIsAHashOfTheDevicePath) {
  EXPECT_EQ(DeviceLockFileName(kNode), DeviceLockFileName(kNode));
  EXPECT_NE(DeviceLockFileName(kNode), DeviceLockFileName("/dev/hidraw4"));
  const std::string name = DeviceLockFileName("sim://KV0001/vendor");
  EXPECT_TRUE(name.starts_with("kelvoran-device-")) << name;
  EXPECT_TRUE(name.ends_with(".lock")) << name;
  EXPECT_EQ(name.size(), std::string("kelvoran-device-.lock").size() + 16);
  EXPECT_EQ(name.find('/'), std::string::npos);
}

TEST(DeviceLockTest, LockFileIsPrivateToTheUser) {
  const fs::path folder = FreshFolder();
  const DeviceLockFactory locks(folder);
  DeviceLock lock = locks.Acquire(kNode);
  ASSERT_EQ(lock.GetState(), DeviceLock::State::kHeld);
  struct stat info {};
  ASSERT_EQ(::stat(locks.LockFilePath(kNode).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_uid, ::geteuid());
}

TEST(DeviceLockTest, MissingFolderIsCreatedPrivate) {
  const fs::path folder = FreshFolder() / "locks";
  DeviceLock lock = DeviceLockFactory(folder).Acquire(kNode);
  EXPECT_EQ(lock.GetState(), DeviceLock::State::kHeld);
  struct stat info {};
  ASSERT_EQ(::stat(folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

struct RefusedCase {
  std::string name;
  // Spoils the folder (or the lock file's place in it) before the lock.
  std::function<void(const fs::path& folder, const fs::path& lock_file)> spoil;
};

class RefusedLockTest : public ::testing::TestWithParam<RefusedCase> {};

// An unsafe place gives no lock (transfers go on unlocked) and is never
// written through.
TEST_P(RefusedLockTest, GivesNoLockAndWritesNothing) {
  const fs::path folder = FreshFolder();
  const DeviceLockFactory locks(folder);
  GetParam().spoil(folder, locks.LockFilePath(kNode));
  EXPECT_EQ(locks.Acquire(kNode).GetState(), DeviceLock::State::kUnavailable);
  EXPECT_FALSE(fs::exists(folder / "elsewhere"));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Places, RefusedLockTest, ::testing::Values(
    RefusedCase{"SymlinkAtTheName", [](const fs::path& folder, const fs::path& file) {
      fs::create_symlink(folder / "elsewhere", file);
    }},
    RefusedCase{"FolderOthersCanEnter", [](const fs::path& folder, const fs::path&) {
      fs::permissions(folder, fs::perms(0755));
    }},
    RefusedCase{"DirectoryAtTheName", [](const fs::path&, const fs::path& file) {
      fs::create_directory(file);
    }}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(DeviceLockTest, HoldersExcludeEachOtherWithinTheBound) {
  const fs::path folder = FreshFolder();
  const DeviceLockFactory locks(folder, 100ms);
  DeviceLock first = locks.Acquire(kNode);
  ASSERT_EQ(first.GetState(), DeviceLock::State::kHeld);
  // Another device is another lock.
  EXPECT_EQ(locks.Acquire("/dev/hidraw4").GetState(), DeviceLock::State::kHeld);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(locks.Acquire(kNode).Busy());
  EXPECT_GE(std::chrono::steady_clock::now() - started, 100ms);

  first.Release();
  EXPECT_EQ(locks.Acquire(kNode).GetState(), DeviceLock::State::kHeld);
}

TEST(DeviceLockTest, EmptyPathHoldsNothing) {
  EXPECT_EQ(DeviceLockFactory(FreshFolder()).Acquire("").GetState(),
            DeviceLock::State::kUnavailable);
}

TEST(DeviceLockTest, WriteCountTextIsReadOnlyWhenWholeAndWellFormed) {
  struct Case {
    std::string text;
    std::optional<uint64_t> count;
  };
  const Case cases[] = {
      {"writes 0\n", 0},
      {"writes 41\n", 41},
      {FormatWriteCount(UINT64_MAX), UINT64_MAX},
      {"", std::nullopt},  // an older version's file
      {"writes 41", std::nullopt},
      {"writes \n", std::nullopt},
      {"writes -1\n", std::nullopt},
      {"writes +1\n", std::nullopt},
      {"writes 4 1\n", std::nullopt},
      {"writes 18446744073709551616\n", std::nullopt},  // one past the largest
      {"writes 41\nwrites 42\n", std::nullopt},
      {"Writes 41\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseWriteCount(c.text), c.count);
  }
}

// A protocol keeps its lock file open for the link's life: each hold only
// locks it, and letting go leaves the file to others. A file removed in the
// meantime (a cleaner of the temporary folder) is made again, so the holder
// still excludes, and counts writes where, the others look.
TEST(DeviceLockTest, KeptFileIsLockedPerHoldAndMadeAgainWhenRemoved) {
  const fs::path folder = FreshFolder();
  const DeviceLockFactory locks(folder, 50ms);
  const fs::path file = locks.LockFilePath(kNode);
  KeptLockFile kept;
  {
    DeviceLock held = locks.Acquire(kNode, nullptr, kept);
    ASSERT_TRUE(held.HoldsFile());
    EXPECT_TRUE(locks.Acquire(kNode).Busy());
    ASSERT_TRUE(held.BumpWriteCount().has_value());
  }
  DeviceLock other = locks.Acquire(kNode);
  ASSERT_TRUE(other.HoldsFile()) << "the kept file was left locked";
  const std::optional<uint64_t> count = other.WriteCount();
  ASSERT_TRUE(count.has_value());
  other.Release();

  fs::remove(file);
  DeviceLock again = locks.Acquire(kNode, nullptr, kept);
  ASSERT_TRUE(again.HoldsFile());
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(locks.Acquire(kNode).Busy());
  EXPECT_EQ(again.WriteCount(), std::nullopt) << "a new file has no count yet";
  again.Release();
  EXPECT_EQ(locks.Acquire(kNode, nullptr, kept).GetState(), DeviceLock::State::kHeld);
}

// The first count of a hold is in the file at once: a holder that dies after
// it still leaves the others a changed count. The last one is there when the
// hold ends.
TEST(DeviceLockTest, CountsOfOneHoldReachTheFile) {
  const DeviceLockFactory locks(FreshFolder(), 50ms);
  DeviceLock held = locks.Acquire(kNode);
  const std::optional<uint64_t> first = held.BumpWriteCount();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(locks.PeekWriteCount(kNode), first);
  EXPECT_EQ(held.BumpWriteCount(), *first + 1);
  EXPECT_EQ(held.BumpWriteCount(), *first + 2);
  EXPECT_EQ(held.WriteCount(), *first + 2);
  held.Release();
  EXPECT_EQ(locks.PeekWriteCount(kNode), *first + 2);
}

// Two holders one after the other: the second sees what the first counted,
// and a file spoiled in between starts afresh rather than failing.
TEST(DeviceLockTest, WriteCountIsKeptInTheLockFile) {
  const fs::path folder = FreshFolder();
  const DeviceLockFactory locks(folder);
  const fs::path file = locks.LockFilePath(kNode);

  DeviceLock first = locks.Acquire(kNode);
  EXPECT_EQ(first.WriteCount(), std::nullopt);
  const std::optional<uint64_t> start = first.BumpWriteCount();
  ASSERT_TRUE(start.has_value());
  first.Release();
  EXPECT_EQ(first.WriteCount(), std::nullopt) << "not held: nothing to read";

  DeviceLock second = locks.Acquire(kNode);
  EXPECT_EQ(second.WriteCount(), start);
  EXPECT_EQ(second.BumpWriteCount(), *start + 1);
  second.Release();

  // A longer text shrinks back: what is left must read as the new count.
  { std::ofstream(file, std::ios::trunc) << "writes 99999999\n"; }
  DeviceLock third = locks.Acquire(kNode);
  EXPECT_EQ(third.BumpWriteCount(), 100000000u);
  EXPECT_EQ(third.WriteCount(), 100000000u);
  third.Release();

  { std::ofstream(file, std::ios::trunc) << std::string(4096, 'x'); }
  DeviceLock fourth = locks.Acquire(kNode);
  EXPECT_EQ(fourth.WriteCount(), std::nullopt);
  const std::optional<uint64_t> fresh = fourth.BumpWriteCount();
  ASSERT_TRUE(fresh.has_value());
  EXPECT_EQ(fourth.WriteCount(), fresh);
  EXPECT_EQ(fs::file_size(file), FormatWriteCount(*fresh).size());
}

}  // namespace
}  // namespace kelvoran::device

namespace kelvoran::device {
namespace {

struct FolderCase {
  std::string name;
  // Makes (or leaves missing) the folder under a fresh base folder.
  std::function<fs::path(const fs::path& base)> make;
  bool usable;
};

fs::path MakeFolder(const fs::path& base, fs::perms mode) {
  const fs::path folder = base / "locks";
  fs::create_directory(folder);
  fs::permissions(folder, mode);
  return folder;
}

// Another user's folder: one we give away when we may, else the root folder,
// which no other user owns... unless we are that user.
fs::path ForeignFolder(const fs::path& base) {
  if (::geteuid() != 0) {
    return "/";
  }
  const fs::path folder = MakeFolder(base, fs::perms(0700));
  EXPECT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  return folder;
}

class LockFolderTest : public ::testing::TestWithParam<FolderCase> {};

// Only a folder of ours that nobody else may enter holds lock files; the
// fallback is made so when missing.
TEST_P(LockFolderTest, IsUsedOnlyWhenOursAndPrivate) {
  const fs::path base = FreshFolder();
  const fs::path folder = GetParam().make(base);
  EXPECT_EQ(OpenLockDirectory(folder).Valid(), GetParam().usable);
  EXPECT_EQ(DeviceLockFactory(folder).Acquire(kNode).GetState(),
            GetParam().usable ? DeviceLock::State::kHeld : DeviceLock::State::kUnavailable);
  if (GetParam().usable) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
  }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Folders, LockFolderTest, ::testing::Values(
    FolderCase{"Missing", [](const fs::path& base) { return base / "kelvoran-1"; }, true},
    FolderCase{"OursAndPrivate", [](const fs::path& base) {
      return MakeFolder(base, fs::perms(0700)); }, true},
    FolderCase{"GroupWritable", [](const fs::path& base) {
      return MakeFolder(base, fs::perms(0770)); }, false},
    FolderCase{"OthersWritable", [](const fs::path& base) {
      return MakeFolder(base, fs::perms(0703)); }, false},
    FolderCase{"ForeignOwned", ForeignFolder, false},
    FolderCase{"SymlinkToOurs", [](const fs::path& base) {
      fs::create_symlink(MakeFolder(base, fs::perms(0700)), base / "link");
      return base / "link"; }, false}),
    [](const auto& row) { return row.param.name; });
// clang-format on

TEST(LockFolderTest, RuntimeDirectoryOrAFallbackOfOurOwn) {
  const fs::path fallback = fs::path("/base") / ("kelvoran-" + std::to_string(::geteuid()));
  struct Case {
    const char* runtime_dir;
    fs::path folder;
  };
  const Case cases[] = {
      {"/run/user/7", "/run/user/7"},
      {nullptr, fallback},  // XDG_RUNTIME_DIR not set
      {"", fallback},
      {"run/user/7", fallback},  // relative: not a place to trust
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.runtime_dir == nullptr ? "(unset)" : c.runtime_dir);
    EXPECT_EQ(DefaultLockDirectory(c.runtime_dir, "/base"), c.folder);
  }
}

}  // namespace
}  // namespace kelvoran::device
