// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "permission_checks.h"
#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ListFolder;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Masks with 07777 to keep the permission, setuid, setgid and sticky bits and drop the file type,
// so the result compares directly with values such as 0640.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Covers creating, growing and emptying the file. The final listing holding only the target shows
// that every temporary file was renamed or removed.
TEST(AtomicFileTest, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
  TempDir dir;
  const fs::path file = dir / "wskb.ini";
  ASSERT_TRUE(WriteFileAtomically(file, "first"));
  EXPECT_EQ(ReadBytes(file), "first");
  // 100000 bytes, so the writer must keep looping over partial write() results until everything is
  // written.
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

// chmod after creating the file, so the umask cannot shape the mode. The replacement must carry
// 0640 over from the file it replaces.
TEST(AtomicFileTest, KeepsThePermissionsOfTheFileItReplaces) {
  TempDir dir;
  const fs::path file = dir / "private.ini";
  WriteBytes(file, "old");
  ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(file, "new"));
  EXPECT_EQ(ModeOf(file), 0640u);
}

// Renaming over the link itself would replace the link with a file. The test checks that the link
// survives and that its target holds the new bytes, so the path is resolved before writing.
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

// Calls that fail every write, sync and rename: a row whose target must be
// refused before anything is written can then never change it, even if the
// refusal were missing.
FileSystemCalls NothingGetsWritten() {
  // Starts from the real system calls and overrides write and rename only; each returns -1 with
  // errno EPERM, as the system calls report failure.
  FileSystemCalls calls = FileSystemCalls::System();
  calls.write = [](int, const void*, size_t) {
    errno = EPERM;
    return ssize_t{-1};
  };
  calls.rename = [](const char*, const char*) {
    errno = EPERM;
    return -1;
  };
  return calls;
}

// Binding a Unix socket creates a socket file at the path, and the entry stays after close. The
// size assertion keeps strcpy within sun_path; on failure it returns from this helper only.
void MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.string().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// A folder as /tmp is: everyone may write, the sticky bit set.
fs::path SharedFolder(const TempDir& dir, mode_t mode = 01777) {
  // chmod after creation sets the mode exactly, so the umask cannot strip the write bits or the
  // sticky bit.
  const fs::path folder = dir / "shared";
  fs::create_directory(folder);
  EXPECT_EQ(::chmod(folder.c_str(), mode), 0);
  return folder;
}

// One refused target. `reason` is matched as a substring of the error message, and `name` becomes
// the test name through PrintTo and the name generator.
struct RefusedTarget {
  const char* name;
  // Makes what stands at the target; returns the path to write and the file
  // that must stay as it was. Empty: the row cannot run here (why in `skip`).
  std::function<std::pair<fs::path, fs::path>(const TempDir&, std::string& skip)> make;
  const char* reason;  // part of the message
  friend void PrintTo(const RefusedTarget& c, std::ostream* os) { *os << c.name; }
};

class AtomicFileRefusalTest : public ::testing::TestWithParam<RefusedTarget> {};

// Uses lstat, so a link is described by itself rather than by its target. Mode, inode and, for
// regular files, contents all enter the text, so a replacement with a new inode, a type change or
// new contents all alter it. A missing path gives "missing".
std::string Describe(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return "missing";
  std::string text = std::to_string(info.st_mode) + " " + std::to_string(info.st_ino);
  if (S_ISREG(info.st_mode))
    text += " " + ReadBytes(path);
  return text;
}

// Compares the kept file and the listing of the target's folder before and after, so neither a
// changed victim nor a leftover temporary file goes unnoticed.
TEST_P(AtomicFileRefusalTest, TargetIsRefusedAndLeftAlone) {
  TempDir dir;
  std::string skip;
  const auto [path, kept] = GetParam().make(dir, skip);
  // An empty path means the row cannot run here; GTEST_SKIP ends the test with the row's reason.
  if (path.empty())
    GTEST_SKIP() << skip;
  const std::string before = Describe(kept);
  const std::string folder_before = ListFolder(path.parent_path());

  // Runs with calls that cannot write or rename, so only the refusal itself is under test.
  const FileStatus status = WriteFileAtomically(path, "new", NothingGetsWritten());

  EXPECT_FALSE(status);
  // The message must give the reason and the path as written, not the path a link resolves to.
  EXPECT_NE(status.message().find(GetParam().reason), std::string::npos) << status.message();
  EXPECT_NE(status.message().find(path.string()), std::string::npos) << status.message();
  EXPECT_EQ(Describe(kept), before);
  EXPECT_EQ(ListFolder(path.parent_path()), folder_before);
}

INSTANTIATE_TEST_SUITE_P(
    Targets, AtomicFileRefusalTest,
    ::testing::Values(RefusedTarget{"Fifo",
                                    [](const TempDir& dir, std::string&) {
                                      // A FIFO must be refused by its type; opening one for
                                      // writing with no reader would block.
                                      const fs::path fifo = dir / "pipe.json";
                                      EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                                      return std::pair{fifo, fifo};
                                    },
                                    "it is a FIFO (named pipe), not a regular file"},
                      // Only looked at: the calls above cannot write, and the refusal comes
                      // before any temporary file would be made in /dev.
                      RefusedTarget{"DeviceNode",
                                    [](const TempDir&, std::string&) {
                                      // The kept file is the device itself, compared by its lstat
                                      // description.
                                      const fs::path null("/dev/null");
                                      return std::pair{null, null};
                                    },
                                    "it is a character device, not a regular file"},
                      RefusedTarget{"Folder",
                                    [](const TempDir& dir, std::string&) {
                                      // The file inside the folder is what must survive unchanged.
                                      const fs::path folder = dir / "a-folder";
                                      fs::create_directory(folder);
                                      WriteBytes(folder / "inside", "kept");
                                      return std::pair{folder, folder / "inside"};
                                    },
                                    "it is a folder, not a regular file"},
                      RefusedTarget{"Socket",
                                    [](const TempDir& dir, std::string&) {
                                      const fs::path socket = dir / "s";
                                      MakeSocket(socket);
                                      return std::pair{socket, socket};
                                    },
                                    "it is a socket, not a regular file"},
                      RefusedTarget{"OwnLinkToAFifo",
                                    [](const TempDir& dir, std::string&) {
                                      // The link is the user's own, relative, and resolves to a
                                      // FIFO in the same folder. For this row the message is
                                      // matched only on "where".
                                      const fs::path fifo = dir / "pipe";
                                      EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
                                      fs::create_symlink("pipe", dir / "link.json");
                                      return std::pair{dir / "link.json", fifo};
                                    },
                                    "where"},
                      RefusedTarget{"LinkInAFolderAnyoneMayChange",
                                    [](const TempDir& dir, std::string&) {
                                      // Mode 0777 without the sticky bit lets any user replace
                                      // entries, so even the user's own link there is refused.
                                      const fs::path folder = SharedFolder(dir, 0777);
                                      WriteBytes(dir / "mine.ini", "kept");
                                      fs::create_symlink(dir / "mine.ini", folder / "link.ini");
                                      return std::pair{folder / "link.ini", dir / "mine.ini"};
                                    },
                                    "its folder may be changed by any user"},
                      // As another user would plant it in /tmp: the link's owner is
                      // changed, which needs root.
                      RefusedTarget{
                          "ForeignLinkInAStickySharedFolder",
                          [](const TempDir& dir, std::string& skip) {
                            // lchown changes the link itself, not its target, and giving a file to
                            // another user needs root. Without root the row returns an empty pair
                            // and is skipped with the reason.
                            if (::geteuid() != 0) {
                              skip = "making a link of another user needs root";
                              return std::pair{fs::path(), fs::path()};
                            }
                            // The default mode 01777 makes the folder sticky and shared; the link
                            // then belongs to uid 65534, which the expected message quotes.
                            const fs::path folder = SharedFolder(dir);
                            WriteBytes(dir / "victim.ini", "kept");
                            fs::create_symlink(dir / "victim.ini", folder / "kb.json");
                            EXPECT_EQ(::lchown((folder / "kb.json").c_str(), 65534, 65534), 0);
                            return std::pair{folder / "kb.json", dir / "victim.ini"};
                          },
                          "it belongs to another user (uid 65534) in a folder shared by all users"},
                      RefusedTarget{"ForeignLinkInAPrivateFolder",
                                    [](const TempDir& dir, std::string& skip) {
                                      // The same foreign link, but in the private test folder: it
                                      // is still refused, and the message has no shared-folder
                                      // clause.
                                      if (::geteuid() != 0) {
                                        skip = "making a link of another user needs root";
                                        return std::pair{fs::path(), fs::path()};
                                      }
                                      WriteBytes(dir / "victim.ini", "kept");
                                      fs::create_symlink(dir / "victim.ini", dir / "kb.json");
                                      EXPECT_EQ(::lchown((dir / "kb.json").c_str(), 65534, 65534),
                                                0);
                                      return std::pair{dir / "kb.json", dir / "victim.ini"};
                                    },
                                    "it belongs to another user (uid 65534)"}),
    [](const ::testing::TestParamInfo<RefusedTarget>& param_info) {
      // Row names become the test names, so a failure shows which target was written.
      return param_info.param.name;
    });

// The chain runs from shared/mine.ini to sub/relative.ini to ../real.ini, which is resolved
// against sub and so reaches real.ini. Both links must stay links. The sticky shared folder is
// accepted here because the link belongs to the test's own user.
TEST(AtomicFileTest, FollowsOwnLinksThroughAChainAndInAStickySharedFolder) {
  TempDir dir;
  const fs::path folder = SharedFolder(dir);
  WriteBytes(dir / "real.ini", "old");
  fs::create_directory(dir / "sub");
  fs::create_symlink("../real.ini", dir / "sub" / "relative.ini");
  fs::create_symlink(dir / "sub" / "relative.ini", folder / "mine.ini");
  ASSERT_TRUE(WriteFileAtomically(folder / "mine.ini", "new"));
  EXPECT_EQ(ReadBytes(dir / "real.ini"), "new");
  EXPECT_TRUE(fs::is_symlink(folder / "mine.ini"));
  EXPECT_TRUE(fs::is_symlink(dir / "sub" / "relative.ini"));

  // A link to where nothing is yet makes the file there.
  fs::create_symlink("later.ini", dir / "dangling.ini");
  // The dangling target "later.ini" is relative to the link's folder, so the new file appears
  // there.
  ASSERT_TRUE(WriteFileAtomically(dir / "dangling.ini", "made"));
  EXPECT_EQ(ReadBytes(dir / "later.ini"), "made");

  // Two links pointing at each other must end in failure rather than endless resolving.
  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  EXPECT_FALSE(WriteFileAtomically(dir / "loop-a", "x"));
}

// Sets both access and modification times to `seconds` before now; flag 0 follows links.
void SetAge(const fs::path& path, time_t seconds) {
  const timespec when{::time(nullptr) - seconds, 0};
  const std::array<timespec, 2> times = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times.data(), 0), 0) << path;
}

// A pid that ran here and is gone.
pid_t GonePid() {
  // The child exits at once, and waitpid reaps it, so the returned pid names no running process.
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Temporary names follow ".<target>.<pid>-<12 hex digits>.tmp", or an older form without the pid.
// Going by the rows: a dead writer's file is removed at 120 s but kept at 5 s. A live writer's
// file is kept at 120 s but removed at 2 h. A pid-less file is removed at 2 h but kept at 120 s.
// Other targets' files and names that do not match are never removed.
TEST(AtomicFileTest, RemovesItsOwnStaleTemporaryFilesOnly) {
  struct Leftover {
    std::string name;
    time_t age;
    bool removed;
  };
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(::getpid());
  const std::vector<Leftover> leftovers = {
      {".kb.json." + gone + "-0123456789ab.tmp", 120, true},            // crashed writer
      {".kb.json." + gone + "-0123456789ac.tmp", 5, false},             // may still be moving
      {".kb.json." + alive + "-0123456789ad.tmp", 120, false},          // a writer that runs
      {".kb.json." + alive + "-0123456789ae.tmp", 2 * 3600, true},      // whoever: too old
      {".kb.json.0123456789af.tmp", 2 * 3600, true},                    // pid-less older name
      {".kb.json.0123456789b0.tmp", 120, false},                        // pid-less, recent
      {".other.json." + gone + "-0123456789b1.tmp", 2 * 3600, false},   // another file's
      {".kb.json." + gone + "-0123456789b2.tmp.bak", 2 * 3600, false},  // not the pattern
      {".kb.json.x" + gone + "-0123456789b3.tmp", 2 * 3600, false},
  };
  TempDir dir;
  for (const Leftover& leftover : leftovers) {
    // The age is set after writing, because writing resets the modification time to now.
    WriteBytes(dir / leftover.name, "half");
    SetAge(dir / leftover.name, leftover.age);
  }
  // A link and a folder with a temporary file's name are never removed.
  fs::create_directory(dir / (".kb.json." + gone + "-0123456789c0.tmp"));
  // These entries match the name pattern but are not regular files, so the cleanup must check the
  // type as well as the name.
  fs::create_symlink("kb.json", dir / (".kb.json." + gone + "-0123456789c1.tmp"));

  // Cleanup runs as part of writing kb.json in the same folder; no separate call is needed.
  ASSERT_TRUE(WriteFileAtomically(dir / "kb.json", "{}"));

  for (const Leftover& leftover : leftovers)
    EXPECT_EQ(fs::exists(dir / leftover.name), !leftover.removed) << leftover.name;
  EXPECT_TRUE(fs::is_directory(dir / (".kb.json." + gone + "-0123456789c0.tmp")));
  EXPECT_TRUE(fs::is_symlink(dir / (".kb.json." + gone + "-0123456789c1.tmp")));
  EXPECT_EQ(ReadBytes(dir / "kb.json"), "{}");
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

// A 5000-byte payload forces the writer through several write calls, so mid-write failures can be
// injected.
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
  // A listing with only the original file shows the temporary file was removed after the failure.
  EXPECT_EQ(ListFolder(dir.path()), "UserDengColor_0.userd");
}

INSTANTIATE_TEST_SUITE_P(
    Injected, AtomicFileFailureTest,
    ::testing::Values(InjectedFailure{"DiskFullAfterAPartialWrite",
                                      [](FileSystemCalls& calls) {
                                        // The counter is held in a shared_ptr so that every copy
                                        // of the std::function shares it. The first call writes
                                        // half the request, 2500 of 5000 bytes, and reports that
                                        // count. The retry for the rest fails with ENOSPC.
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
                                        // The first call fails with EINTR, which must be retried
                                        // rather than reported. The second fails with EIO, whose
                                        // text "Input/output error" the row expects.
                                        auto calls_made = std::make_shared<int>(0);
                                        calls.write = [calls_made](int, const void*, size_t) {
                                          errno = (*calls_made)++ == 0 ? EINTR : EIO;
                                          return ssize_t{-1};
                                        };
                                      },
                                      "Input/output error"},
                      InjectedFailure{"WriteMakesNoProgress",
                                      [](FileSystemCalls& calls) {
                                        // Returns 0 without setting errno. The writer must treat
                                        // zero progress as a failure of its own ("cannot write")
                                        // rather than retrying forever.
                                        calls.write = [](int, const void*, size_t) {
                                          return ssize_t{0};
                                        };
                                      },
                                      "cannot write"},
                      InjectedFailure{"SyncFails",
                                      [](FileSystemCalls& calls) {
                                        // Every byte is written but the sync fails; the row
                                        // expects "cannot sync" in the message.
                                        calls.fsync = [](int) {
                                          errno = EIO;
                                          return -1;
                                        };
                                      },
                                      "cannot sync"},
                      InjectedFailure{"RenameFails",
                                      [](FileSystemCalls& calls) {
                                        // EXDEV stands in for a rename between file systems; the
                                        // row expects "cannot replace" in the message.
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
  // Root ignores permission bits. If PermissionChecks reports them as not enforced, the test is
  // skipped.
  const test_support::PermissionChecks permissions;
  if (!permissions.Enforced())
    GTEST_SKIP() << "root's permission override cannot be dropped here";
  TempDir dir;
  const fs::path folder = dir / "locked";
  fs::create_directory(folder);
  WriteBytes(folder / "wskb.ini", "old");
  // Mode 0500 allows reading and searching the folder but not adding entries, so no temporary file
  // can be made beside the target.
  ASSERT_EQ(::chmod(folder.c_str(), 0500), 0);
  FileStatus status = WriteFileAtomically(folder / "wskb.ini", "new");
  EXPECT_FALSE(status);
  EXPECT_NE(status.message().find("Permission denied"), std::string::npos) << status.message();
  EXPECT_EQ(ReadBytes(folder / "wskb.ini"), "old");
}

// Covers a folder as the target, a file used as a parent folder, a missing parent and an empty
// path. The listing shows that none of them left a file behind.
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

// Only a missing file sets `missing`; a folder, a FIFO and an oversized file fail without it. The
// FIFO is refused rather than opened and waited on. A limit of 999 below the file's 1000 bytes
// fails with no bytes returned.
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

// The template holds a NUL byte and CR LF, so only a byte-exact copy passes. A missing template
// fails and leaves "old" in the target.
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

// Missing parents are created with mode 0700 as well, and calling again on an existing folder
// succeeds. An existing file, or a path below a file, fails.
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
