// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/user_folder.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;

// kUnknown stands for an lstat failure other than ENOENT, such as a permission error; EntryAt
// passes that errno back so the caller's message can name it.
enum class Entry { kAbsent, kFolder, kOther, kUnknown };

// What `path` names, without following a final symbolic link.
Entry EntryAt(const fs::path& path, int& error) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) {
    // lstat describes a symbolic link itself, so a link, even one pointing to a folder, counts as
    // kOther: it is never chosen as the folder to use and never moved.
    return S_ISDIR(info.st_mode) ? Entry::kFolder : Entry::kOther;
  }
  error = errno;
  return error == ENOENT ? Entry::kAbsent : Entry::kUnknown;
}

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

}  // namespace

// The new folder is chosen whenever it is a real folder. The old one is chosen only when the new
// name is anything else (absent, a file, a link or unreadable) and the old one is a real folder.
// For example, when both exist the result is the new one. The error filled in by EntryAt is not
// read here.
fs::path ChooseUserFolder(const fs::path& data_home) {
  const fs::path fresh = data_home / kUserFolderName;
  const fs::path old = data_home / kOldUserFolderName;
  int error = 0;
  if (EntryAt(fresh, error) != Entry::kFolder && EntryAt(old, error) == Entry::kFolder) {
    return old;
  }
  return fresh;
}

UserFolderMoveResult MoveOldUserFolder(const fs::path& data_home) {
  const fs::path fresh = data_home / kUserFolderName;
  const fs::path old = data_home / kOldUserFolderName;
  int error = 0;
  // An old name that is absent or is not a folder returns the default result: kNothingToMove with
  // an empty message.
  switch (EntryAt(old, error)) {
    case Entry::kAbsent:
    case Entry::kOther:
      return {};
    case Entry::kFolder:
      break;
    case Entry::kUnknown:
      return {UserFolderMove::kFailed,
              "cannot look at " + Quoted(old) + ": " + std::strerror(error) + "; it is not moved"};
  }
  // The rename goes ahead only when nothing at all exists at the new name; a file or link there,
  // or a failed lstat, leaves the old folder in place.
  switch (EntryAt(fresh, error)) {
    case Entry::kAbsent:
      break;
    case Entry::kFolder:
      return {UserFolderMove::kBothExist,
              Quoted(old) + " is left as it is: " + Quoted(fresh) + " exists already and is used"};
    case Entry::kOther:
    case Entry::kUnknown:
      return {UserFolderMove::kFailed,
              Quoted(fresh) + " is in the way (not a folder); " + Quoted(old) + " stays in use"};
  }
  // RENAME_NOREPLACE: a folder made meanwhile by another start is not replaced
  // (a plain rename would replace an empty one).
  if (::renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, fresh.c_str(), RENAME_NOREPLACE) != 0) {
    // errno is saved first because the message building below makes further library calls.
    const int rename_error = errno;
    // EEXIST means the new name appeared between the lstat check and the rename. The result is
    // then the same as finding it already there.
    if (rename_error == EEXIST) {
      return {UserFolderMove::kBothExist,
              Quoted(old) + " is left as it is: " + Quoted(fresh) + " exists already and is used"};
    }
    return {UserFolderMove::kFailed, "cannot move " + Quoted(old) + " to " + Quoted(fresh) + ": " +
                                         std::strerror(rename_error) + "; it stays in use"};
  }
  return {UserFolderMove::kMoved, "moved " + Quoted(old) + " to " + Quoted(fresh)};
}

}  // namespace kelvoran::text
