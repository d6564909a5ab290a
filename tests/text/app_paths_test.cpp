// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/app_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ListFolder;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Every path is a fixed subfolder or name joined to the program folder. ColourSetTemplate appends
// 3 to the prefix, giving "UserDengColor_3.userd". No environment is given, so user_folder stays
// empty.
TEST(AppPathsTest, ProgramPathsHangOffTheProgramFolder) {
  AppPaths paths = BuildProgramPaths("/opt/k", "kelvoran");
  EXPECT_EQ(paths.own_file_name, "kelvoran");
  EXPECT_EQ(paths.skin_folder, "/opt/k/Skins");
  EXPECT_EQ(paths.colour_set_template_prefix, "/opt/k/Skins/UserDengColor_");
  EXPECT_EQ(paths.ColourSetTemplate(), "/opt/k/Skins/UserDengColor_3.userd");
  EXPECT_EQ(paths.package_folder, "/opt/k/Package");
  EXPECT_EQ(paths.HelpPage(), "/opt/k/Help/index.html");
  EXPECT_EQ(paths.LanguageFile(0x0409), "/opt/k/Lang0409.ini");
  EXPECT_TRUE(paths.user_folder.empty());
}

// The id is printed as four zero-padded, upper-case hex digits: 0x0c0a becomes "0C0A" and 0
// becomes "0000".
TEST(AppPathsTest, LanguageFileNameHasFourUpperCaseHexDigits) {
  EXPECT_EQ(LanguageFilePath("/p", 0x0409).filename(), "Lang0409.ini");
  EXPECT_EQ(LanguageFilePath("/p", 0x0c0a).filename(), "Lang0C0A.ini");
  EXPECT_EQ(LanguageFilePath("/p", 0).filename(), "Lang0000.ini");
}

// Only build/bin holds a Skins folder, so only that executable's own folder is chosen. The usr/bin
// executable falls back to the installed folder passed in.
TEST(AppPathsTest, ProgramFolderIsBesideTheExecutableOnlyWithASkin) {
  TempDir dir;
  fs::create_directories(dir / "build" / "bin" / "Skins");
  fs::create_directories(dir / "usr" / "bin");
  EXPECT_EQ(FindProgramFolder(dir / "build" / "bin" / "kelvoran", "/usr/share/kelvoran"),
            dir / "build" / "bin");
  EXPECT_EQ(FindProgramFolder(dir / "usr" / "bin" / "kelvoran", "/usr/share/kelvoran"),
            "/usr/share/kelvoran");
  EXPECT_EQ(InstalledDataFolder().filename(), "kelvoran");
}

// The relative place is searched before the configured one; with nothing found anywhere, the
// configured folder is still returned, with found false.
TEST(AppPathsTest, DataFolderIsFoundRelativeToTheProgramFirst) {
  TempDir dir;
  struct Case {
    const char* name;
    std::vector<std::string> holding_data;  // folders given a language file
    std::string executable;
    std::string expected;
  };
  // In "moved install" both places hold data and the relative one wins. In "nothing anywhere" no
  // file is written at all.
  const Case cases[] = {
      {"moved install",
       {"moved/share/kelvoran", "configured"},
       "moved/bin/kelvoran",
       "moved/share/kelvoran"},
      {"configured install", {"configured"}, "usr/bin/kelvoran", "configured"},
      {"build tree", {"build/bin"}, "build/bin/kelvoran", "build/bin"},
      {"nothing anywhere", {}, "lost/bin/kelvoran", "configured"},
  };
  for (const Case& c : cases) {
    const fs::path root = dir / c.name;
    const fs::path configured = root / "configured";
    for (const std::string& folder : c.holding_data) {
      fs::create_directories(root / folder);
      // Only the file's presence matters to these cases; its contents are a minimal section
      // header.
      std::ofstream(root / folder / kEnglishLanguageFile) << "[X]\n";
    }
    const DataFolderSearch search = FindDataFolder(root / c.executable, configured);
    EXPECT_EQ(search.folder, root / c.expected) << c.name;
    EXPECT_EQ(search.found, !c.holding_data.empty()) << c.name;
    // Three candidates are always reported, and the configured folder is always the second.
    ASSERT_EQ(search.candidates.size(), 3u);
    EXPECT_EQ(search.candidates[1], configured);

    // Empty when the language file exists. Otherwise it names the path it could not read and lists
    // the candidates, the first included.
    const std::string problem =
        DataFileProblem(search.folder / kEnglishLanguageFile, search.candidates);
    if (c.holding_data.empty()) {
      EXPECT_NE(problem.find("cannot read " + (configured / kEnglishLanguageFile).string()),
                std::string::npos)
          << problem;
      EXPECT_NE(problem.find(search.candidates[0].string()), std::string::npos) << problem;
    } else {
      EXPECT_EQ(problem, "") << c.name;
    }
  }
}

// The program folder is checked only when the build folder has Skins, since otherwise the
// installed folder is chosen instead. canonical on both sides ignores links and relative
// spellings.
TEST(AppPathsTest, ProcessPathsFindTheBuildFolder) {
  AppPaths paths = BuildProcessPaths();
  if (fs::is_directory(fs::path(KELVORAN_BIN_DIR) / "Skins")) {
    EXPECT_EQ(fs::canonical(paths.program_folder), fs::canonical(KELVORAN_BIN_DIR));
  }
  EXPECT_FALSE(paths.own_file_name.empty());
}

// Builds a program folder with a colour template, and an environment whose home and data folders
// lie inside dir_. Members start in declaration order, so dir_ exists before program_ and paths_
// use it.
class UserPathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(program_ / "Skins");
    WriteBytes(program_ / "Skins" / "UserDengColor_3.userd", "[PRESENTMODE]\nmode=0\n");
    env_.home = (dir_ / "home").string();
    env_.xdg_data_home = (dir_ / "data").string();
  }

  TempDir dir_;
  fs::path program_ = dir_ / "program";
  Environment env_;
  AppPaths paths_ = BuildProgramPaths(program_, "kelvoran");
};

// The user folder is the data folder joined with "kelvoran". Settings and colour-set files are
// named inside it, with the colour-set number in the file name.
TEST_F(UserPathsTest, TheDataFolderNamesTheUserFiles) {
  ASSERT_TRUE(BuildUserPaths(paths_, env_));
  EXPECT_EQ(paths_.user_folder, dir_ / "data" / "kelvoran");
  EXPECT_EQ(paths_.user_settings_file, dir_ / "data" / "kelvoran" / "wskb.ini");
  EXPECT_EQ(paths_.UserColourSetFile(2), dir_ / "data" / "kelvoran" / "UserDengColor_2.userd");
  // Naming is all it does: the folder is made by the model.
  EXPECT_FALSE(fs::exists(paths_.user_folder));
}

// Until the tray program has moved it, the folder of earlier versions is used.
TEST_F(UserPathsTest, TheOldFolderIsUsedUntilMoved) {
  // While only the old-named folder exists, it is used. Once the new folder exists, the new one
  // wins even though the old one is still there.
  fs::create_directories(dir_ / "data" / "Brannox");
  ASSERT_TRUE(BuildUserPaths(paths_, env_));
  EXPECT_EQ(paths_.user_folder, dir_ / "data" / "Brannox");
  fs::create_directories(dir_ / "data" / "kelvoran");
  ASSERT_TRUE(BuildUserPaths(paths_, env_));
  EXPECT_EQ(paths_.user_folder, dir_ / "data" / "kelvoran");
}

// With no data folder set, the user folder falls back to home/.local/share.
TEST_F(UserPathsTest, HomeIsTheFallbackForTheDataFolder) {
  env_.xdg_data_home.clear();
  ASSERT_TRUE(BuildUserPaths(paths_, env_));
  EXPECT_EQ(paths_.user_folder, dir_ / "home" / ".local" / "share" / "kelvoran");
}

// A default Environment has neither home nor data folder, so the build fails and leaves
// user_folder empty.
TEST_F(UserPathsTest, NoHomeAtAllIsAnError) {
  Environment empty;
  EXPECT_FALSE(BuildUserPaths(paths_, empty));
  EXPECT_TRUE(paths_.user_folder.empty());
}

}  // namespace
}  // namespace kelvoran::text
