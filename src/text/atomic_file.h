// SPDX-License-Identifier: GPL-3.0-or-later
// Whole-file reads and atomic whole-file writes. Every file the program writes
// goes through WriteFileAtomically, so a crash, a full disk or a failed write
// leaves either the old file or the new one, never a half-written mix.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kelvoran::text {

// Outcome of a file operation: success, or failure with a readable reason
// ("cannot create /x/.y.tmp: Permission denied").
class [[nodiscard]] FileStatus {
 public:
  FileStatus() = default;  // success
  static FileStatus Failure(std::string message);

  bool ok() const { return message_.empty(); }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

// The program's own files are small; anything larger is refused rather than
// read into memory.
inline constexpr size_t kMaxReadBytes = 16 * 1024 * 1024;

struct FileBytes {
  std::string bytes;
  FileStatus status;
  bool missing = false;  // the file does not exist (status is a failure too)
};

// Reads a regular file whole; anything else (a folder, a FIFO, a device) is
// refused.
FileBytes ReadFileBytes(const std::filesystem::path& path, size_t max_bytes = kMaxReadBytes);

// The system calls the writer makes. Tests replace some of them to inject
// failures (a short write, a full disk, a failed sync or rename).
struct FileSystemCalls {
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> fsync;
  std::function<int(const char* from, const char* to)> rename;

  static FileSystemCalls System();
};

// Writes `bytes` to a new file in the target's folder, syncs it, renames it
// over `path` and syncs the folder. On failure the temporary file is removed
// and the previous file, if any, is left as it was. An existing file keeps its
// permission bits; a new one gets 0666 less the umask.
// Only a regular file is replaced: a FIFO, a device, a folder or a socket in
// its place is refused, untouched. A symbolic link is followed, so the file
// it points to is replaced, not the link, but only a link of this user or of
// root in a folder other users cannot change; in a sticky shared folder such
// as /tmp, only this user's links (or the folder owner's). Other links are
// refused. Temporary files that an earlier write of the same file left
// behind (a crash between write and rename) are removed on the way.
FileStatus WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);
FileStatus WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                               const FileSystemCalls& calls);

// Byte-for-byte copy; the target is replaced atomically, so a failed copy
// leaves the old target.
FileStatus CopyFileAtomically(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates `folder` and any missing parents with mode 0700 (each created
// component only; existing ones are left alone). Success if it already exists
// as a folder.
FileStatus CreatePrivateFolder(const std::filesystem::path& folder);

}  // namespace kelvoran::text
