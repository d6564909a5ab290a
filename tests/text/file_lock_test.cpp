// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/file_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

using testing::TempDir;

TEST(FileLockTest, ASecondHolderWaitsThenFailsAndGetsItOnceLetGo) {
  TempDir dir;
  const auto file = dir / "colours.userd";
  std::optional<FileLock> first(FileLock::Acquire(file));
  ASSERT_TRUE(first->Held());
  ASSERT_TRUE(first->Status());

  const FileLock busy = FileLock::Acquire(file, std::chrono::milliseconds(20));
  EXPECT_FALSE(busy.Held());
  EXPECT_NE(busy.Status().message().find("another program kept " + file.string() + " busy"),
            std::string::npos)
      << busy.Status().message();

  first.reset();
  const FileLock later = FileLock::Acquire(file, std::chrono::milliseconds(20));
  EXPECT_TRUE(later.Held());
  EXPECT_TRUE(later.Status());
}

// No folder to put the lock in: the change goes on unlocked and its own
// write reports the trouble.
TEST(FileLockTest, NoPlaceForTheLockIsNoFailureOfItsOwn) {
  TempDir dir;
  const FileLock lock = FileLock::Acquire(dir / "missing" / "colours.userd");
  EXPECT_FALSE(lock.Held());
  EXPECT_TRUE(lock.Status());
}

}  // namespace
}  // namespace kelvoran::text
