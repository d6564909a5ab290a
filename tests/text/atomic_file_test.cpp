#include "text/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ListFolder;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

TEST(AtomicFileTest, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
  TempDir dir;
  const fs::path file = dir / "wskb.ini";
  ASSERT_TRUE(WriteFileAtomically(file, "first"));
  EXPECT_EQ(ReadBytes(file), "first");
  std::string big(100000, 'x');  // more than one write() may take
  ASSERT_TRUE(WriteFileAtomically(file, big));
  EXPECT_EQ(ReadBytes(file), big);
  ASSERT_TRUE(WriteFileAtomically(file, ""));
  EXPECT_EQ(ReadBytes(file), "");
  EXPECT_EQ(ListFolder(dir.path()), "wskb.ini");
  // A name at the file system's limit still leaves room for the temporary one.
  const std::string long_name(255, 'n');
  ASSERT_TRUE(WriteFileAtomically(dir / long_name, "long"));
  EXPECT_EQ(ReadBytes(dir / long_name), "long");
}

TEST(AtomicFileTest, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  const fs::path file = dir / "private.ini";
  WriteBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(file, "new"));
  EXPECT_EQ(ModeOf(file), 0640u);
}

TEST(AtomicFileTest, WritesThroughASymbolicLinkAndKeepsTheLink) {
  TempDir dir;
  const fs::path real = dir / "real.ini";
  const fs::path link = dir / "link.ini";
  WriteBytes(real, "old");
  fs::create_symlink(real, link);
  ASSERT_TRUE(WriteFileAtomically(link, "new"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(real), "new");
}

// One injected failure per row: each must leave the old file and no
// temporary file behind, and say what went wrong.
struct InjectedFailure {
  const char* name;
  std::function<void(FileSystemCalls&)> inject;
  const char* reason;  // part of the message
  friend void PrintTo(const InjectedFailure& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileFailureTest : public ::testing::TestWithParam<InjectedFailure> {};

TEST_P(AtomicFileFailureTest, OldFileSurvives) {
  TempDir dir;
  const fs::path file = dir / "UserDengColor_0.userd";
  WriteBytes(file, "old contents");
  FileSystemCalls calls = FileSystemCalls::System();
  GetParam().inject(calls);

  FileStatus status = WriteFileAtomically(file, std::string(5000, 'n'), calls);

  EXPECT_FALSE(status);
  EXPECT_NE(status.message().find(GetParam().reason), std::string::npos) << status.message();
  EXPECT_EQ(ReadBytes(file), "old contents");
  EXPECT_EQ(ListFolder(dir.path()), "UserDengColor_0.userd");
}

INSTANTIATE_TEST_SUITE_P(
    Injected, AtomicFileFailureTest,
    ::testing::Values(InjectedFailure{"DiskFullAfterAPartialWrite",
                                      [](FileSystemCalls& calls) {
                                        auto written = std::make_shared<size_t>(0);
                                        calls.write = [written](int fd, const void* data,
                                                                size_t size) {
                                          if (*written > 0) {
                                            errno = ENOSPC;
                                            return ssize_t{-1};
                                          }
                                          size_t part = size / 2;
                                          *written += part;
                                          return ::write(fd, data, part);
                                        };
                                      },
                                      "No space left"},
                      InjectedFailure{"WriteInterruptedThenFails",
                                      [](FileSystemCalls& calls) {
                                        auto calls_made = std::make_shared<int>(0);
                                        calls.write = [calls_made](int, const void*, size_t) {
                                          errno = (*calls_made)++ == 0 ? EINTR : EIO;
                                          return ssize_t{-1};
                                        };
                                      },
                                      "Input/output error"},
                      InjectedFailure{"WriteMakesNoProgress",
                                      [](FileSystemCalls& calls) {
                                        calls.write = [](int, const void*, size_t) {
                                          return ssize_t{0};
                                        };
                                      },
                                      "cannot write"},
                      InjectedFailure{"SyncFails",
                                      [](FileSystemCalls& calls) {
                                        calls.fsync = [](int) {
                                          errno = EIO;
                                          return -1;
                                        };
                                      },
                                      "cannot sync"},
                      InjectedFailure{"RenameFails",
                                      [](FileSystemCalls& calls) {
                                        calls.rename = [](const char*, const char*) {
                                          errno = EXDEV;
                                          return -1;
                                        };
                                      },
                                      "cannot replace"}),
    [](const ::testing::TestParamInfo<InjectedFailure>& param_info) {
      return param_info.param.name;
    });

TEST(AtomicFileTest, UnwritableFolderLeavesTheOldFile) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not stop root";
  TempDir dir;
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  WriteBytes(folder / "wskb.ini", "old");
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  FileStatus status = WriteFileAtomically(folder / "wskb.ini", "new");
  EXPECT_FALSE(status);
  EXPECT_NE(status.message().find("Permission denied"), std::string::npos) << status.message();
  EXPECT_EQ(ReadBytes(folder / "wskb.ini"), "old");
}

TEST(AtomicFileTest, ImpossibleTargetsFailCleanly) {
  TempDir dir;
  WriteBytes(dir / "plain-file", "x");
  fs::create_directory(dir / "a-folder");
  // A folder where a file should go: the rename fails, the folder stays.
  EXPECT_FALSE(WriteFileAtomically(dir / "a-folder", "new"));
  EXPECT_TRUE(fs::is_directory(dir / "a-folder"));
  // A file where a folder should be, and a folder that does not exist.
  EXPECT_FALSE(WriteFileAtomically(dir / "plain-file" / "child.ini", "new"));
  EXPECT_FALSE(WriteFileAtomically(dir / "missing" / "child.ini", "new"));
  EXPECT_FALSE(WriteFileAtomically("", "new"));
  EXPECT_EQ(ListFolder(dir.path()), "a-folder plain-file");
}

TEST(AtomicFileTest, ReadTellsMissingFromUnreadableAndBoundsTheSize) {
  TempDir dir;
  FileBytes missing = ReadFileBytes(dir / "nothing");
  EXPECT_FALSE(missing.status);
  EXPECT_TRUE(missing.missing);

  FileBytes folder = ReadFileBytes(dir.path());
  EXPECT_FALSE(folder.status);
  EXPECT_FALSE(folder.missing);

  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileBytes(dir / "fifo").status);  // refused, not waited on

  WriteBytes(dir / "big", std::string(1000, 'b'));
  EXPECT_EQ(ReadFileBytes(dir / "big").bytes.size(), 1000u);
  FileBytes too_big = ReadFileBytes(dir / "big", 999);
  EXPECT_FALSE(too_big.status);
  EXPECT_FALSE(too_big.missing);
  EXPECT_TRUE(too_big.bytes.empty());
}

TEST(AtomicFileTest, CopyReplacesTargetAndAFailedCopyKeepsIt) {
  TempDir dir;
  WriteBytes(dir / "template", std::string("a\0b\r\n", 5));
  WriteBytes(dir / "target", "old");
  ASSERT_TRUE(CopyFileAtomically(dir / "template", dir / "target"));
  EXPECT_EQ(ReadBytes(dir / "target"), std::string("a\0b\r\n", 5));

  WriteBytes(dir / "target", "old");
  EXPECT_FALSE(CopyFileAtomically(dir / "no-template", dir / "target"));
  EXPECT_EQ(ReadBytes(dir / "target"), "old");
}

TEST(AtomicFileTest, PrivateFolderIsCreatedWithParentsAndMode0700) {
  TempDir dir;
  const fs::path nested = dir / "share" / "Brannox";
  ASSERT_TRUE(CreatePrivateFolder(nested));
  EXPECT_EQ(ModeOf(nested), 0700u);
  EXPECT_EQ(ModeOf(dir / "share"), 0700u);
  EXPECT_TRUE(CreatePrivateFolder(nested));  // already there

  WriteBytes(dir / "file", "x");
  EXPECT_FALSE(CreatePrivateFolder(dir / "file"));
  EXPECT_FALSE(CreatePrivateFolder(dir / "file" / "below"));
}

}  // namespace
}  // namespace kelvoran::text
