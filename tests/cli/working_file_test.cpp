// SPDX-License-Identifier: GPL-3.0-or-later
// The working profile file as kelvoranctl leaves it: the tray program's
// unapplied edits (the file marked) are never overwritten, commands that only
// read never write it, and a working file that cannot be written does not
// stop reading or a write to the keyboard.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "model/profile_file.h"
#include "permission_checks.h"

namespace kelvoran::cli::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRefusal =
    "the working profile file holds edits the tray has not applied";

// Takes the write permission away from a folder for the life of the object.
class ReadOnlyFolder {
 public:
  explicit ReadOnlyFolder(fs::path folder) : folder_(std::move(folder)) {
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
  }
  ~ReadOnlyFolder() {
    std::error_code ignored;
    fs::permissions(folder_, fs::perms::owner_all, ignored);
  }
  ReadOnlyFolder(const ReadOnlyFolder&) = delete;
  ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

 private:
  fs::path folder_;
};

// The working file after the tray changed one key and has not applied it.
class WorkingFileTest : public SavedKeyboardTest {
 protected:
  void MarkTrayEdit() {
    SavedKeyboardTest::MarkTrayEdit([](model::StoreData& data) { data.profiles[0][5].value ^= 1; });
  }
};

// Each run's words; "%B", "%E" and "%O" stand for the backup, the export and
// a fresh output file.
struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  friend void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }
};

std::vector<std::string> Expand(const std::vector<std::string>& args, const fs::path& backup,
                                const fs::path& exported, const fs::path& output) {
  std::vector<std::string> words;
  for (const std::string& word : args) {
    words.push_back(word == "%B"   ? backup.string()
                    : word == "%E" ? exported.string()
                    : word == "%O" ? output.string()
                                   : word);
  }
  return words;
}

class ReadingCommandTest : public WorkingFileTest,
                           public ::testing::WithParamInterface<CommandCase> {
 protected:
  std::vector<std::string> Args() const {
    return Expand(GetParam().args, Backup(), Exported(), box_.Dir() / "out.file");
  }
};

const std::vector<CommandCase> kReadingCommands = {
    {"Keys", {"keys"}},
    {"KeysOfProfileTwo", {"keys", "--profile", "2"}},
    {"MacroList", {"macro", "list"}},
    {"MacroShow", {"macro", "show", "Copy"}},
    {"ExportToFile", {"export", "%O"}},
    {"ExportToStdout", {"export", "-"}},
    {"BackupToFile", {"backup", "%O"}},
    {"BackupToStdout", {"backup", "-"}},
    {"Info", {"info"}},
};

TEST_P(ReadingCommandTest, LeavesTheTraysEditsByteForByte) {
  MarkTrayEdit();
  const std::string before = ReadBytes(box_.WorkingFile());
  MustRun(box_, Args());
  EXPECT_EQ(ReadBytes(box_.WorkingFile()), before);
}

// As the tray's next start finds it: none there yet.
TEST_P(ReadingCommandTest, CreatesNoWorkingFile) {
  fs::remove(box_.WorkingFile());
  MustRun(box_, Args());
  EXPECT_FALSE(fs::exists(box_.WorkingFile()));
}

// A working file that cannot be replaced (a folder in its place stands in for
// a read-only or full disk, which root does not get).
TEST_P(ReadingCommandTest, WorksWhenTheWorkingFileCannotBeWritten) {
  fs::remove(box_.WorkingFile());
  fs::create_directories(box_.WorkingFile() / "inside");
  MustRun(box_, Args());
}

// A real read-only folder.
TEST_P(ReadingCommandTest, WorksInAReadOnlyUserFolder) {
  const test_support::PermissionChecks permissions;
  if (!permissions.Enforced()) {
    GTEST_SKIP() << "root's permission override cannot be dropped here";
  }
  MarkTrayEdit();
  const std::string before = ReadBytes(box_.WorkingFile());
  const ReadOnlyFolder read_only(box_.UserFolder());
  MustRun(box_, Args());
  EXPECT_EQ(ReadBytes(box_.WorkingFile()), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, ReadingCommandTest, ::testing::ValuesIn(kReadingCommands),
                         [](const auto& param_info) { return param_info.param.name; });

class WritingCommandTest : public WorkingFileTest,
                           public ::testing::WithParamInterface<CommandCase> {
 protected:
  std::vector<std::string> Args() const {
    return Expand(GetParam().args, Backup(), Exported(), box_.Dir() / "out.file");
  }
};

const std::vector<CommandCase> kWritingCommands = {
    {"Assign", {"assign", "CAPS", "key:LCTRL"}},
    {"AssignOtherProfile", {"assign", "--profile", "3", "ESC", "disabled"}},
    {"MacroAdd", {"macro", "add", "Undo", "LCTRL down, Z down, Z up, LCTRL up"}},
    {"MacroDelete", {"macro", "delete", "Copy"}},
    {"MacroRename", {"macro", "rename", "Copy", "Paste"}},
    {"Import", {"import", "%E"}},
    {"Restore", {"restore", "%B"}},
    {"RestoreOfAMissingFile", {"restore", "%O"}},
    {"Reset", {"reset", "--yes"}},
};

TEST_P(WritingCommandTest, RefusesOverTheTraysEditsAndSendsNothing) {
  MarkTrayEdit();
  const std::string before = ReadBytes(box_.WorkingFile());
  const KeyboardAreas memory = KeysAndMacros(box_);
  const RunResult result = box_.Run(Args());
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find(kRefusal), std::string::npos) << result.err;
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_EQ(ReadBytes(box_.WorkingFile()), before);
  EXPECT_EQ(KeysAndMacros(box_), memory);
}

INSTANTIATE_TEST_SUITE_P(Commands, WritingCommandTest, ::testing::ValuesIn(kWritingCommands),
                         [](const auto& param_info) { return param_info.param.name; });

// The working file's disk trouble is a warning: the keyboard has the change.
TEST_F(WorkingFileTest, WriteThatCannotUpdateTheWorkingFileWarnsAndSucceeds) {
  fs::remove(box_.WorkingFile());
  fs::create_directories(box_.WorkingFile() / "inside");
  const KeyboardAreas before = KeysAndMacros(box_);
  const RunResult result = box_.Run({"assign", "CAPS", "key:LCTRL"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(KeysAndMacros(box_), before);
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find(box_.WorkingFile().string()), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("it is a folder"), std::string::npos) << result.err;
  EXPECT_NE(MustRun(box_, {"keys"}).out.find("Caps Lock: key:LCTRL"), std::string::npos);
}

TEST_F(WorkingFileTest, WriteInAReadOnlyUserFolderWarnsAndSucceeds) {
  const test_support::PermissionChecks permissions;
  if (!permissions.Enforced()) {
    GTEST_SKIP() << "root's permission override cannot be dropped here";
  }
  const KeyboardAreas before = KeysAndMacros(box_);
  const ReadOnlyFolder read_only(box_.UserFolder());
  const RunResult result = box_.Run({"assign", "CAPS", "key:LCTRL"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(KeysAndMacros(box_), before);
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find(box_.WorkingFile().string()), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
}

// Without the tray's mark, a write leaves the working file as the keyboard
// now is, unmarked, for the tray's next start.
TEST_F(WorkingFileTest, WriteLeavesTheWorkingFileAsTheKeyboardIs) {
  MustRun(box_, {"assign", "CAPS", "key:LCTRL"});
  MustRun(box_, {"backup", (box_.Dir() / "after.fwc").string()});
  const std::string file = ReadBytes(box_.WorkingFile());
  EXPECT_EQ(file, ReadBytes(box_.Dir() / "after.fwc"));
  EXPECT_FALSE(model::MarksEditsPending(
      std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size())));
}

}  // namespace
}  // namespace kelvoran::cli::testing
