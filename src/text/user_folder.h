// SPDX-License-Identifier: GPL-3.0-or-later
// The per-user data folder: $XDG_DATA_HOME/kelvoran. Earlier versions kept it
// in $XDG_DATA_HOME/Brannox; the tray program moves that folder over once, in
// one rename, and until it has, every program goes on using the old one, so no
// file seems lost.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvoran::text {

inline constexpr std::string_view kUserFolderName = "kelvoran";
inline constexpr std::string_view kOldUserFolderName = "Brannox";

// The folder to use in `data_home`: the new one when it is a folder, else the
// old one when that is, else the new one (to be made).
std::filesystem::path ChooseUserFolder(const std::filesystem::path& data_home);

enum class UserFolderMove {
  kNothingToMove,  // no old folder
  kMoved,          // renamed to the new name
  kBothExist,      // the new one is used, the old one left alone
  kFailed,         // left where it is and still used; `message` says why
};

struct UserFolderMoveResult {
  UserFolderMove outcome = UserFolderMove::kNothingToMove;
  std::string message;  // one line for the user; empty for kNothingToMove
};

// Renames the old folder in `data_home` to the new name when only the old one
// exists. Atomic: the new name appears with every file at once or not at all,
// and an existing new folder is never replaced.
UserFolderMoveResult MoveOldUserFolder(const std::filesystem::path& data_home);

}  // namespace kelvoran::text
