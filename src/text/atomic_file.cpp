#include "text/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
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

std::string RandomSuffix() {
  std::random_device device;
  std::uniform_int_distribution<unsigned> digit(0, 15);
  std::string suffix;
  for (int i = 0; i < 12; ++i)
    suffix.push_back("0123456789abcdef"[digit(device)]);
  return suffix;
}

// Opens a new, exclusively created file beside `target`.
FileStatus CreateTemporary(const fs::path& target, fs::path& temp_path, int& fd) {
  constexpr int kAttempts = 16;
  // Room for the dot, suffix and extension within the 255-byte name limit.
  constexpr size_t kMaxStem = 200;
  fs::path folder = target.parent_path();
  if (folder.empty())
    folder = ".";
  const std::string stem = target.filename().string().substr(0, kMaxStem);
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    temp_path = folder / ("." + stem + "." + RandomSuffix() + ".tmp");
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

// The file a write to `path` should replace: the end of a symbolic link.
fs::path ResolveTarget(const fs::path& path) {
  std::error_code error;
  if (!fs::is_symlink(path, error))
    return path;
  fs::path resolved = fs::weakly_canonical(path, error);
  return error ? path : resolved;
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
  const fs::path target = ResolveTarget(path);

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
