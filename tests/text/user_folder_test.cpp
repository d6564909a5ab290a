// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/user_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ListFolder;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

enum class Present { kNone, kFolder, kFile };

struct MoveCase {
  const char* name;
  bool old_folder;
  Present fresh;
  bool old_unreadable;
  UserFolderMove outcome;
  const char* used;      // the folder in use afterwards
  const char* old_left;  // the old folder's listing afterwards ("" gone)
};

// The move of the old per-user folder: the files end up in exactly one folder
// that is used, and a folder that cannot be moved stays in use.
TEST(UserFolderTest, MovesTheOldFolderOnceAndNeverLosesAFile) {
  const MoveCase cases[] = {
      {"old only", true, Present::kNone, false, UserFolderMove::kMoved, "kelvoran", ""},
      {"new only", false, Present::kFolder, false, UserFolderMove::kNothingToMove, "kelvoran", ""},
      {"both", true, Present::kFolder, false, UserFolderMove::kBothExist, "kelvoran",
       "$Profile0 wskb.ini"},
      // Renaming reads nothing inside: an unreadable folder moves whole.
      {"old unreadable", true, Present::kNone, true, UserFolderMove::kMoved, "kelvoran", ""},
      {"new name is a file", true, Present::kFile, false, UserFolderMove::kFailed, "Brannox",
       "$Profile0 wskb.ini"},
      {"neither", false, Present::kNone, false, UserFolderMove::kNothingToMove, "kelvoran", ""},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path old = dir / "Brannox";
    const fs::path fresh = dir / "kelvoran";
    if (c.old_folder) {
      fs::create_directory(old);
      WriteBytes(old / "$Profile0", "profile");
      WriteBytes(old / "wskb.ini", "[LIGHT]\n");
    }
    if (c.fresh == Present::kFolder) {
      fs::create_directory(fresh);
      WriteBytes(fresh / "wskb.ini", "new");
    } else if (c.fresh == Present::kFile) {
      WriteBytes(fresh, "in the way");
    }
    if (c.old_unreadable)
      fs::permissions(old, fs::perms::none);

    const UserFolderMoveResult result = MoveOldUserFolder(dir.path());
    if (c.old_unreadable) {
      for (const fs::path& folder : {old, fresh}) {
        if (fs::exists(folder))
          fs::permissions(folder, fs::perms::owner_all);
      }
    }
    EXPECT_EQ(result.outcome, c.outcome) << result.message;
    EXPECT_EQ(result.message.empty(), c.outcome == UserFolderMove::kNothingToMove);
    EXPECT_EQ(result.message.find('\n'), std::string::npos);
    EXPECT_EQ(ChooseUserFolder(dir.path()), dir / c.used);
    EXPECT_EQ(fs::exists(old) ? ListFolder(old) : "", c.old_left);
    if (c.outcome == UserFolderMove::kMoved) {
      EXPECT_EQ(ListFolder(fresh), "$Profile0 wskb.ini");
      EXPECT_EQ(ReadBytes(fresh / "$Profile0"), "profile");
    }
    if (c.fresh == Present::kFolder) {
      EXPECT_EQ(ReadBytes(fresh / "wskb.ini"), "new") << "an existing new folder is kept";
    }
    // Once moved, a second start has nothing to do.
    if (c.outcome == UserFolderMove::kMoved) {
      EXPECT_EQ(MoveOldUserFolder(dir.path()).outcome, UserFolderMove::kNothingToMove);
    }
  }
}

}  // namespace
}  // namespace kelvoran::text
