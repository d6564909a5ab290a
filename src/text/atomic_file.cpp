// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "text/unique_fd.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;

std::string Describe(std::string_view what, const fs::path& path, int error_number) {
  std::string message(what);
  message += ' ';
  message += path.string();
  message += ": ";
  message += std::strerror(error_number);
  return message;
}

// Removes the temporary file unless told the rename has taken it.
class TemporaryFile {
 public:
  explicit TemporaryFile(fs::path path) : path_(std::move(path)) {}
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty())
      ::unlink(path_.c_str());
  }
  const fs::path& path() const { return path_; }
  void Release() { path_.clear(); }

 private:
  fs::path path_;
};

constexpr size_t kRandomDigits = 12;

std::string RandomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string suffix;
  for (size_t i = 0; i < kRandomDigits; ++i)
    suffix.push_back("0123456789abcdef"[digit(device)]);
  return suffix;
}

// Temporary files are named ".NAME.PID-RANDOM.tmp" beside their target, so a
// later write of the same file knows them and which process made them.
// Room for the dots, the pid, the random part and ".tmp" within the 255-byte
// name limit.
constexpr size_t kMaxStem = 200;
constexpr std::string_view kTempEnd = ".tmp";

std::string TemporaryPrefix(const fs::path& target) {
  return "." + target.filename().string().substr(0, kMaxStem) + ".";
}

bool AllOf(std::string_view text, bool (*test)(char)) {
  return !text.empty() && std::all_of(text.begin(), text.end(), test);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct TemporaryName {
  std::optional<pid_t> writer;  // absent in names made before the pid was part of them
};

// Whether `name` is one of our temporary files for the target with `prefix`.
std::optional<TemporaryName> ParseTemporaryName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || !name.ends_with(kTempEnd))
    return std::nullopt;
  std::string_view middle = name.substr(prefix.size());
  if (middle.size() < kTempEnd.size())
    return std::nullopt;
  middle.remove_suffix(kTempEnd.size());
  const size_t dash = middle.find('-');
  const std::string_view random = dash == middle.npos ? middle : middle.substr(dash + 1);
  if (random.size() != kRandomDigits || !AllOf(random, IsHexDigit))
    return std::nullopt;
  if (dash == middle.npos)
    return TemporaryName{};
  const std::string_view digits = middle.substr(0, dash);
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (!AllOf(digits, IsDigit) || error != std::errc() || end != digits.data() + digits.size() ||
      pid <= 0)
    return std::nullopt;
  return TemporaryName{pid};
}

// A temporary file lives for one write, fsync and rename: well under a
// second for these small files, seconds on a slow disk. One that outlived
// its writer is left over from a crash and is removed at the next write of
// the same file, when all of these hold:
// - its name is this target's temporary name, and it is a regular file of
//   this user (never another user's, never a link);
// - its writer's pid (in the name) no longer runs and it was last written a
//   minute ago or more, or it was last written an hour ago or more whoever
//   wrote it.
// A concurrent writer on this machine is alive, so its file stays however
// slow its disk is. The age is the guard for what the pid cannot tell: a
// writer in another pid namespace (a container sharing the folder) or a pid
// reused since. Removing a live writer's file would only make its rename
// fail and leave the old file, never mix two writes.
constexpr time_t kDeadWriterAge = 60;
constexpr time_t kAnyWriterAge = 60 * 60;

bool WriterGone(std::optional<pid_t> pid) {
  return pid && ::kill(*pid, 0) != 0 && errno == ESRCH;
}

void RemoveStaleTemporaries(const fs::path& target) {
  const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing)
    return;
  const std::string prefix = TemporaryPrefix(target);
  const time_t now = ::time(nullptr);
  const uid_t me = ::geteuid();
  while (const dirent* entry = ::readdir(listing.get())) {
    const auto name = ParseTemporaryName(entry->d_name, prefix);
    if (!name)
      continue;
    struct stat info {};
    if (::fstatat(::dirfd(listing.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != me)
      continue;
    const time_t age = now - info.st_mtime;
    if ((age >= kDeadWriterAge && WriterGone(name->writer)) || age >= kAnyWriterAge)
      ::unlinkat(::dirfd(listing.get()), entry->d_name, 0);
  }
}

// Opens a new, exclusively created file beside `target`.
FileStatus CreateTemporary(const fs::path& target, fs::path& temp_path, int& fd) {
  constexpr int kAttempts = 16;
  fs::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  const std::string prefix = TemporaryPrefix(target) + std::to_string(::getpid()) + "-";
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temp_path = folder / (prefix + RandomSuffix() + std::string(kTempEnd));
    fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0)
      return {};
    if (errno != EEXIST)
      return FileStatus::Failure(Describe("cannot create", temp_path, errno));
  }
  return FileStatus::Failure(Describe("cannot create a temporary file for", target, EEXIST));
}

FileStatus WriteAll(int fd, std::string_view bytes, const fs::path& path,
                    const FileSystemCalls& calls) {
  while (!bytes.empty()) {
    ssize_t written = calls.write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return FileStatus::Failure(Describe("cannot write", path, errno));
    }
    if (written == 0)
      return FileStatus::Failure(Describe("cannot write", path, EIO));
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

FileStatus SyncFolder(const fs::path& folder, const FileSystemCalls& calls) {
  fs::path name = folder.empty() ? fs::path(".") : folder;
  UniqueFd fd(::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Get() < 0)
    return FileStatus::Failure(Describe("cannot open folder", name, errno));
  // Some file systems cannot sync a folder at all; the rename has happened.
  if (calls.fsync(fd.Get()) != 0 && errno != EINVAL && errno != ENOTSUP) {
    return FileStatus::Failure(Describe("cannot sync folder", name, errno));
  }
  return {};
}

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode))
    return "a folder";
  if (S_ISFIFO(mode))
    return "a FIFO (named pipe)";
  if (S_ISCHR(mode))
    return "a character device";
  if (S_ISBLK(mode))
    return "a block device";
  if (S_ISSOCK(mode))
    return "a socket";
  return "of another kind";
}

// Why a symbolic link may not be followed, or "" when it may. A link is
// followed when this user or root made it and nobody else can swap it: in a
// folder anyone may write to without the sticky bit, anyone can; in a sticky
// shared folder (/tmp) only links of this user or of the folder's owner are
// followed, as the kernel's protected_symlinks does, so a link planted there
// by someone else cannot steer the write to a file of ours.
std::string LinkRefusal(const struct stat& link, const struct stat& folder) {
  const uid_t me = ::geteuid();
  const bool shared = (folder.st_mode & S_IWOTH) != 0;
  if (shared && (folder.st_mode & S_ISVTX) == 0)
    return "its folder may be changed by any user";
  if (link.st_uid == me || (shared && link.st_uid == folder.st_uid) ||
      (!shared && link.st_uid == 0))
    return {};
  return "it belongs to another user (uid " + std::to_string(link.st_uid) + ")" +
         (shared ? " in a folder shared by all users" : "");
}

// The file a write to `path` should replace: `path` itself, or the end of
// its chain of symbolic links, each of which must pass LinkRefusal. What is
// there must be a regular file, or nothing yet. Each link is looked at
// through one descriptor, so its owner and its contents belong to the same
// link even if it is swapped meanwhile.
FileStatus ResolveTarget(const fs::path& path, fs::path& target) {
  constexpr int kMaxLinks = 40;  // the kernel's own limit
  target = path;
  for (int link = 0; link <= kMaxLinks; ++link) {
    const UniqueFd fd(::open(target.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid()) {
      if (errno == ENOENT)
        return {};  // a new file
      return FileStatus::Failure(Describe("cannot look at", target, errno));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0)
      return FileStatus::Failure(Describe("cannot look at", target, errno));
    const std::string through =
        target == path ? std::string() : " (where " + path.string() + " leads)";
    if (S_ISREG(info.st_mode))
      return {};
    if (!S_ISLNK(info.st_mode)) {
      return FileStatus::Failure("refusing to replace " + target.string() + through + ": it is " +
                                 std::string(KindOf(info.st_mode)) + ", not a regular file");
    }
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    struct stat folder_info {};
    if (::stat(folder.c_str(), &folder_info) != 0)
      return FileStatus::Failure(Describe("cannot look at folder", folder, errno));
    if (const std::string why = LinkRefusal(info, folder_info); !why.empty()) {
      return FileStatus::Failure("refusing to follow the symbolic link " + target.string() +
                                 through + ": " + why);
    }
    std::array<char, PATH_MAX> buffer{};
    const ssize_t size = ::readlinkat(fd.Get(), "", buffer.data(), buffer.size());
    if (size < 0)
      return FileStatus::Failure(Describe("cannot read the symbolic link", target, errno));
    if (static_cast<size_t>(size) >= buffer.size())
      return FileStatus::Failure(Describe("cannot read the symbolic link", target, ENAMETOOLONG));
    const fs::path next(std::string(buffer.data(), static_cast<size_t>(size)));
    target = next.is_absolute() ? next : target.parent_path() / next;
  }
  return FileStatus::Failure(Describe("cannot follow", path, ELOOP));
}

}  // namespace

FileStatus FileStatus::Failure(std::string message) {
  FileStatus status;
  status.message_ = message.empty() ? std::string("unknown failure") : std::move(message);
  return status;
}

FileBytes ReadFileBytes(const fs::path& path, size_t max_bytes) {
  FileBytes result;
  // Non-blocking so that a FIFO put in a file's place cannot hang the open.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.Get() < 0) {
    result.missing = errno == ENOENT;
    result.status = FileStatus::Failure(Describe("cannot open", path, errno));
    return result;
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0) {
    result.status = FileStatus::Failure(Describe("cannot read", path, errno));
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.status =
        FileStatus::Failure(Describe("cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
    return result;
  }
  char buffer[16 * 1024];
  for (;;) {
    ssize_t got = ::read(fd.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      result.status = FileStatus::Failure(Describe("cannot read", path, errno));
      result.bytes.clear();
      return result;
    }
    if (got == 0)
      break;
    if (result.bytes.size() + static_cast<size_t>(got) > max_bytes) {
      result.status = FileStatus::Failure(Describe("refusing to read", path, EFBIG));
      result.bytes.clear();
      return result;
    }
    result.bytes.append(buffer, static_cast<size_t>(got));
  }
  return result;
}

FileSystemCalls FileSystemCalls::System() {
  FileSystemCalls calls;
  calls.write = [](int fd, const void* data, size_t size) { return ::write(fd, data, size); };
  calls.fsync = [](int fd) { return ::fsync(fd); };
  calls.rename = [](const char* from, const char* to) { return std::rename(from, to); };
  return calls;
}

FileStatus WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  return WriteFileAtomically(path, bytes, FileSystemCalls::System());
}

FileStatus WriteFileAtomically(const fs::path& path, std::string_view bytes,
                               const FileSystemCalls& calls) {
  if (path.empty() || !path.has_filename()) {
    return FileStatus::Failure("cannot write a file without a name: \"" + path.string() + "\"");
  }
  fs::path target;
  if (FileStatus status = ResolveTarget(path, target); !status)
    return status;
  RemoveStaleTemporaries(target);

  fs::path temp_path;
  int raw_fd = -1;
  if (FileStatus status = CreateTemporary(target, temp_path, raw_fd); !status)
    return status;
  UniqueFd fd(raw_fd);
  TemporaryFile temp(temp_path);

  // Replacing a file should not change who may read it.
  struct stat old_info {};
  if (::stat(target.c_str(), &old_info) == 0 && S_ISREG(old_info.st_mode)) {
    if (::fchmod(fd.Get(), old_info.st_mode & 07777) != 0) {
      return FileStatus::Failure(Describe("cannot set permissions of", temp.path(), errno));
    }
  }

  if (FileStatus status = WriteAll(fd.Get(), bytes, temp.path(), calls); !status)
    return status;
  if (calls.fsync(fd.Get()) != 0) {
    return FileStatus::Failure(Describe("cannot sync", temp.path(), errno));
  }
  if (fd.Close() != 0)
    return FileStatus::Failure(Describe("cannot close", temp.path(), errno));
  if (calls.rename(temp.path().c_str(), target.c_str()) != 0) {
    return FileStatus::Failure(Describe("cannot replace", target, errno));
  }
  temp.Release();
  return SyncFolder(target.parent_path(), calls);
}

FileStatus CopyFileAtomically(const fs::path& from, const fs::path& to) {
  FileBytes source = ReadFileBytes(from);
  if (!source.status)
    return source.status;
  return WriteFileAtomically(to, source.bytes);
}

FileStatus CreatePrivateFolder(const fs::path& folder) {
  if (folder.empty())
    return FileStatus::Failure("cannot create a folder without a name");
  fs::path partial;
  for (const fs::path& part : folder) {
    partial /= part;
    if (part.empty() || part == "/" || part == "." || part == "..")
      continue;
    if (::mkdir(partial.c_str(), 0700) == 0)
      continue;
    if (errno != EEXIST)
      return FileStatus::Failure(Describe("cannot create", partial, errno));
  }
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    return FileStatus::Failure(Describe("cannot create", folder, ENOTDIR));
  }
  return {};
}

}  // namespace kelvoran::text
