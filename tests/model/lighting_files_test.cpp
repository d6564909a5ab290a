// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/lighting_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "device/keyboard_facts.h"
#include "model/key_buttons.h"
#include "text/app_paths.h"
#include "text/environment.h"
#include "text/ini_file.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    // mkdtemp replaces the trailing six X characters in place, so the pattern is kept in a
    // writable std::string and passed through data().
    std::string pattern = (fs::temp_directory_path() / "kelvoran-light-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
      throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // Copying is deleted because two copies would both remove the same directory in their
  // destructors.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code error;
    // The error_code overload of remove_all is used so a failed removal cannot throw out of the
    // destructor.
    fs::remove_all(path_, error);
  }
  fs::path operator/(std::string_view name) const { return path_ / name; }

 private:
  fs::path path_;
};

void WriteBytes(const fs::path& path, std::string_view bytes) {
  // Binary mode and truncation make the file hold exactly the given bytes, with no line-ending
  // translation and nothing left from earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing file yields a marker text instead of an empty string, so it never equals an expected
  // empty or real file content.
  if (!in)
    return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Splits text into a multiset of lines so two files can be compared regardless of line order,
// while duplicate lines still count.
std::multiset<std::string> Lines(const std::string& text) {
  std::multiset<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.insert(line);
  return lines;
}

// KELVORAN_SOURCE_DIR is a string literal joined to the relative path at compile time, so this
// points at the template in the source tree.
const fs::path kShippedTemplate = KELVORAN_SOURCE_DIR "/data/Skins/UserDengColor_3.userd";

// Key numbers of the keyboard picture's buttons: the ordinary keys, then Fn
// and the entry the G keys share.
// clang-format off
constexpr int kButtonKeyNumbers[] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16,
    21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41,
    42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62,
    63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 76, 80, 81, 82,
    84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 99, 101, 102, 103, 104,
    105, 106, 107, 108, 109, 111, 112, 113, 119, 120, 121, 123, 124,
    110, 125};
// clang-format on

class LightingFilesTest : public ::testing::Test {
 protected:
  // dir_ must stay declared first: members are built in declaration order, and template_ and
  // files_ both take paths inside it.
  TempDir dir_;
  // No file exists at this path until a test copies the shipped template in, so resets fail until
  // then.
  fs::path template_ = dir_ / "UserDengColor_3.userd";
  // Colour set files are named from this prefix plus the profile number and ".userd", as the test
  // that reads UserDengColor_1.userd shows.
  LightingFiles files_{dir_ / "wskb.ini", dir_ / "UserDengColor_", template_};
};

TEST_F(LightingFilesTest, MissingFilesReadAsDefaults) {
  EXPECT_FALSE(files_.ReadPanelOn());
  EXPECT_EQ(files_.ReadPresentSet(0), 0);
  EXPECT_EQ(files_.ReadSetName(0, 1), "0");
  EXPECT_EQ(files_.ReadSetTools(0, 1), ColourSetTools{});
  EXPECT_EQ(files_.ReadKeyEntry(0, 1, 64), (KeyColourEntry{{255, 0, 0}, true}));
  // The second argument is a count, so three default names come back for profile 2.
  EXPECT_EQ(files_.ReadSetNames(2, 3), (std::vector<std::string>{"0", "0", "0"}));
}

TEST_F(LightingFilesTest, ListedSetsAreTheNamedOnes) {
  struct Case {
    const char* name;
    const char* file;  // nullptr: no file
    int at_least;
    std::vector<std::string> listed;
  };
  // The cases show the listed length is the largest of at_least, one past the last named set and
  // one past the present set, capped at ten entries; a name of "0" counts as a real name here.
  const std::vector<Case> cases = {
      {"no file: one unnamed set", nullptr, 1, {""}},
      {"the template's three",
       "[MODENAME]\n0=Ice\n1=Gaming\n2=Rainbow\n",
       1,
       {"Ice", "Gaming", "Rainbow"}},
      {"after a keyboard reset: ten",
       "[MODENAME]\n0=Ice\n1=Gaming\n2=Rainbow\n",
       10,
       {"Ice", "Gaming", "Rainbow", "", "", "", "", "", "", ""}},
      {"a gap keeps its place", "[MODENAME]\n0=A\n4=E\n", 1, {"A", "", "", "", "E"}},
      {"the present set is listed",
       "[PRESENTMODE]\nmode=3\n[MODENAME]\n0=A\n",
       1,
       {"A", "", "", ""}},
      {"a name called 0 is a name", "[MODENAME]\n0=0\n", 1, {"0"}},
      {"names past the last set are not", "[MODENAME]\n0=A\n10=K\n", 1, {"A"}},
      {"too many asked for", "[MODENAME]\n0=A\n", 99, {"A", "", "", "", "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // Each case starts from a removed file, so no case inherits the previous case's file.
    fs::remove(files_.ColourSetFile(1));
    if (c.file != nullptr)
      WriteBytes(files_.ColourSetFile(1), c.file);
    EXPECT_EQ(files_.ListedSetNames(1, c.at_least), c.listed) << c.name;
  }
  // Profile 3 is out of range, so nothing is listed.
  EXPECT_TRUE(files_.ListedSetNames(3, 1).empty());
}

TEST_F(LightingFilesTest, SetWithoutASectionIsAllRedAndBaseFlagged) {
  // The present set is 1 but only Mode0 has a section, so Mode0's tool, jcolor and key 64 entry
  // must all be ignored for set 1.
  WriteBytes(files_.ColourSetFile(0),
             "[PRESENTMODE]\nmode=1\n[Mode0]\ntool=1\njcolor=1,2,3\n64=9,9,9,0\n");
  int keys[] = {0, 64, 110, 125};
  // Reads the present set's tools and only the keys asked for, one entry per requested key number.
  SelectedColourSet selected = files_.ReadSelectedColourSet(0, keys);
  EXPECT_EQ(selected.set, 1);
  EXPECT_EQ(selected.tools, ColourSetTools{});
  ASSERT_EQ(selected.keys.size(), 4u);
  for (const auto& [key_number, entry] : selected.keys) {
    EXPECT_EQ(entry, (KeyColourEntry{{255, 0, 0}, true})) << key_number;
  }
}

TEST_F(LightingFilesTest, PaintingAKeyWritesItsEntryIntoTheSetSection) {
  ASSERT_TRUE(files_.SaveKeyEntry(1, 2, 64, Rgb{12, 34, 56}, false));
  // Writing into a missing file creates it holding only this section and key; no template content
  // is copied in.
  EXPECT_EQ(ReadBytes(dir_ / "UserDengColor_1.userd"), "[Mode2]\n64=12,34,56,0\n");
  EXPECT_EQ(files_.ReadKeyEntry(1, 2, 64), (KeyColourEntry{{12, 34, 56}, false}));
  // The file now exists but has no Mode1 section, so set 1 reads its default entry.
  EXPECT_EQ(files_.ReadKeyEntry(1, 1, 64), KeyColourEntry{});  // other sets untouched
  EXPECT_EQ(files_.ReadKeyEntry(0, 2, 64), KeyColourEntry{});  // other profiles too
}

// Two programs painting different sets of one file at once: each write is
// a read, a change and a replacement of the whole file, done under its lock,
// so neither writes back a copy that lacks the other's keys.
TEST_F(LightingFilesTest, TwoWritersOfOneFileKeepBothChanges) {
  constexpr int kKeys = 40;
  {
    // std::jthread joins in its destructor, so leaving this block waits for both writers before
    // the checks below run.
    std::vector<std::jthread> programs;
    for (const int set : {1, 2}) {
      // set is copied into the lambda because the loop variable does not outlive its iteration.
      programs.emplace_back([&, set] {
        // Each thread builds its own LightingFiles, so the only thing the threads share is the
        // file on disk.
        const LightingFiles own{dir_ / "wskb.ini", dir_ / "UserDengColor_", template_};
        for (int key = 0; key < kKeys; ++key) {
          EXPECT_TRUE(own.SaveKeyEntry(0, set, key, Rgb{static_cast<uint8_t>(set), 0, 0}, false));
        }
        EXPECT_TRUE(own.SaveSetName(0, set, "set " + std::to_string(set)));
      });
    }
  }
  // Every key and both names must be present: a writer that replaced the file from a stale copy
  // would have dropped the other set's entries.
  for (const int set : {1, 2}) {
    EXPECT_EQ(files_.ReadSetName(0, set), "set " + std::to_string(set));
    for (int key = 0; key < kKeys; ++key) {
      EXPECT_EQ(files_.ReadKeyEntry(0, set, key),
                (KeyColourEntry{{static_cast<uint8_t>(set), 0, 0}, false}))
          << "set " << set << " key " << key;
    }
  }
}

TEST_F(LightingFilesTest, PanelSwitchLeavesZeroAfterOnThenOff) {
  ASSERT_TRUE(files_.SavePanelOn(true));
  EXPECT_TRUE(files_.ReadPanelOn());
  ASSERT_TRUE(files_.SavePanelOn(false));
  EXPECT_FALSE(files_.ReadPanelOn());
  // Turning the panel off rewrites the value to 0 rather than removing it, so the file holds
  // exactly this one section and key.
  EXPECT_EQ(ReadBytes(dir_ / "wskb.ini"), "[KEYCOLOR]\nDengCheck=0\n");
  // None of these texts counts as on, not even 2 or 01.
  for (const char* not_on : {"2", "yes", "01", ""}) {
    WriteBytes(dir_ / "wskb.ini", std::string("[KEYCOLOR]\nDengCheck=") + not_on + "\n");
    EXPECT_FALSE(files_.ReadPanelOn()) << not_on;
  }
}

TEST_F(LightingFilesTest, NamesToolsAndSelectionRoundTrip) {
  // Reset copies the template, and the template file does not exist yet, so it fails.
  EXPECT_FALSE(files_.ResetColourSetFile(0));  // no template yet
  WriteBytes(template_, ReadBytes(kShippedTemplate));
  ASSERT_TRUE(files_.ResetColourSetFile(0));

  const ColourSetTools tools{1, Rgb{1, 2, 3}, Rgb{250, 128, 0}};
  ASSERT_TRUE(files_.SaveSetTools(0, 1, tools));
  ASSERT_TRUE(files_.SavePresentSet(0, 1));
  // Names with outer blanks, quotes, UTF-8 bytes, an equals sign and the empty name must each read
  // back unchanged.
  for (const char* name : {"  Night  ", "\"Quoted\"", "Gr\xC3\xBCn", "a=b", ""}) {
    ASSERT_TRUE(files_.SaveSetName(0, 0, name));
    EXPECT_EQ(files_.ReadSetName(0, 0), name);
  }

  EXPECT_EQ(files_.ReadSetTools(0, 1), tools);
  EXPECT_EQ(files_.ReadPresentSet(0), 1);
  // Asking for every button key number returns an entry for each, since the reset file is the
  // shipped template.
  SelectedColourSet selected = files_.ReadSelectedColourSet(0, kButtonKeyNumbers);
  EXPECT_EQ(selected.set, 1);
  EXPECT_EQ(selected.tools, tools);
  EXPECT_EQ(selected.keys.size(), std::size(kButtonKeyNumbers));
}

TEST_F(LightingFilesTest, EditsKeepTheRestOfTheFile) {
  WriteBytes(template_, ReadBytes(kShippedTemplate));
  ASSERT_TRUE(files_.ResetColourSetFile(2));
  const std::string before = ReadBytes(files_.ColourSetFile(2));
  ASSERT_TRUE(files_.SaveKeyEntry(2, 0, 64, Rgb{1, 2, 3}, false));
  // Removing the one changed line from each multiset and comparing the rest shows only key 64's
  // value line changed, with every other line, blank or duplicate, kept as it was.
  std::multiset<std::string> old_lines = Lines(before);
  std::multiset<std::string> new_lines = Lines(ReadBytes(files_.ColourSetFile(2)));
  // Sizes are checked first so a dropped or added line fails here instead of being hidden by the
  // erasures.
  ASSERT_EQ(old_lines.size(), new_lines.size());
  // This is the shipped template's set 0 line for key 64; the save replaced it with the new colour
  // and a cleared flag.
  old_lines.erase(old_lines.find("64=170,220,255,1"));
  new_lines.erase(new_lines.find("64=1,2,3,0"));
  EXPECT_EQ(old_lines, new_lines);

  // A reset brings the template back byte for byte.
  ASSERT_TRUE(files_.ResetColourSetFile(2));
  EXPECT_EQ(ReadBytes(files_.ColourSetFile(2)), before);
}

TEST_F(LightingFilesTest, WholeFileWritesOnlyWhatDiffersAndReadsBack) {
  WriteBytes(template_, ReadBytes(kShippedTemplate));
  ASSERT_TRUE(files_.ResetColourSetFile(1));
  const std::string before = ReadBytes(files_.ColourSetFile(1));
  // Reads every set of the profile's file into one structure that SaveColourSets can write back.
  ColourSetFileContents contents = files_.ReadColourSets(1);
  EXPECT_EQ(contents.sets[0].keys[64], (KeyColourEntry{{170, 220, 255}, true}));

  // Written back unchanged, the file keeps its bytes.
  ASSERT_TRUE(files_.SaveColourSets(1, contents));
  EXPECT_EQ(ReadBytes(files_.ColourSetFile(1)), before);

  // Changes the selection, a name and the tools of a set the template has, and a key of set 9,
  // which has no section in the template.
  contents.selected = 2;
  contents.sets[2].name = "Evening";
  contents.sets[2].tools = {1, {1, 2, 3}, {4, 5, 6}};
  contents.sets[9].keys[169] = {{7, 8, 9}, false};
  ASSERT_TRUE(files_.SaveColourSets(1, contents));
  EXPECT_EQ(files_.ReadColourSets(1), contents);
  std::multiset<std::string> old_lines = Lines(before);
  std::multiset<std::string> new_lines = Lines(ReadBytes(files_.ColourSetFile(1)));
  // Values were replaced in place; set 9 had no section yet (it comes after
  // a blank line).
  EXPECT_EQ(new_lines.size(), old_lines.size() + 3);
  EXPECT_EQ(new_lines.count("[Mode9]"), 1u);
  EXPECT_EQ(new_lines.count("169=7,8,9,0"), 1u);

  // A name that cannot be stored writes nothing at all.
  const std::string written = ReadBytes(files_.ColourSetFile(1));
  // A line break cannot be stored as an ini value, so the whole save must be refused, including
  // the tool change made alongside it.
  contents.sets[0].name = "two\nlines";
  // Flips tool between 0 and 1 so the contents also differ from the file in a field that could be
  // stored.
  contents.sets[0].tools.tool = 1 - contents.sets[0].tools.tool;
  EXPECT_FALSE(files_.SaveColourSets(1, contents));
  EXPECT_EQ(ReadBytes(files_.ColourSetFile(1)), written);
}

TEST_F(LightingFilesTest, FailedResetLeavesTheOldFile) {
  // No template exists here, so the reset must fail without first removing or truncating the
  // existing file.
  WriteBytes(files_.ColourSetFile(1), "[PRESENTMODE]\nmode=2\n");
  EXPECT_FALSE(files_.ResetColourSetFile(1));
  EXPECT_EQ(files_.ReadPresentSet(1), 2);
}

TEST_F(LightingFilesTest, Utf16ColourSetFileStaysUtf16) {
  // FF FE is the UTF-16 little-endian byte order mark; the rest is the text in UTF-16LE with CRLF
  // line ends.
  std::string utf16 = "\xFF\xFE" + text::Utf8ToUtf16LeBytes("[MODENAME]\r\n0=Gr\xC3\xBCn\r\n");
  WriteBytes(files_.ColourSetFile(0), utf16);
  ASSERT_TRUE(files_.SaveSetName(0, 1, "Blau"));
  ASSERT_TRUE(files_.SaveKeyEntry(0, 0, 110, Rgb{0, 0, 255}, true));
  std::string after = ReadBytes(files_.ColourSetFile(0));
  // The original bytes must remain a prefix of the file, so new entries were appended in the same
  // encoding.
  EXPECT_EQ(after.substr(0, utf16.size()), utf16);  // added to, never re-encoded
  EXPECT_EQ(files_.ReadSetNames(0, 2), (std::vector<std::string>{"Gr\xC3\xBCn", "Blau"}));
  EXPECT_EQ(files_.ReadKeyEntry(0, 0, 110), (KeyColourEntry{{0, 0, 255}, true}));
}

TEST_F(LightingFilesTest, OutOfRangeWritesFailAndReadsGiveDefaults) {
  // Profiles 3 and -1 are refused, as are set kColourSetCount, set -1, set 10 and key
  // kColourSetFileKeyCount.
  EXPECT_FALSE(files_.SavePresentSet(3, 0));
  EXPECT_FALSE(files_.SavePresentSet(-1, 0));
  EXPECT_FALSE(files_.SavePresentSet(0, kColourSetCount));
  EXPECT_FALSE(files_.SaveSetName(0, -1, "x"));
  EXPECT_FALSE(files_.SaveKeyEntry(0, 0, kColourSetFileKeyCount, Rgb{}, true));
  EXPECT_FALSE(files_.SaveSetTools(0, 10, ColourSetTools{}));
  EXPECT_FALSE(files_.ResetColourSetFile(3));
  EXPECT_EQ(files_.ReadKeyEntry(0, 0, -1), KeyColourEntry{});
  EXPECT_EQ(files_.ReadSetName(5, 0), "0");
  // A present set that is out of range, overflows, is not a number or has a fraction reads as set
  // 0.
  for (const char* mode : {"10", "-1", "99999999999999999999", "x", "2.5"}) {
    WriteBytes(files_.ColourSetFile(0), std::string("[PRESENTMODE]\nmode=") + mode + "\n");
    EXPECT_EQ(files_.ReadPresentSet(0), 0) << mode;
  }
}

struct ParseCase {
  const char* text;
  // nullopt marks a text that must be rejected.
  std::optional<KeyColourEntry> entry;
};

class ParseKeyEntryTest : public ::testing::TestWithParam<ParseCase> {};

// Each number is cut to its low byte: 256 gives 0, -1 gives 255, 511 gives 255; the flag is true
// when its low byte is non-zero, so 7 gives true and 256 gives false.
TEST_P(ParseKeyEntryTest, TakesTheLowByteOfEachNumber) {
  EXPECT_EQ(ParseKeyEntry(GetParam().text), GetParam().entry) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, ParseKeyEntryTest, ::testing::Values(
    ParseCase{"12,34,56,0",      KeyColourEntry{{12, 34, 56}, false}},
    ParseCase{"255,0,0,1",       KeyColourEntry{{255, 0, 0}, true}},
    ParseCase{"256,-1,511,7",    KeyColourEntry{{0, 255, 255}, true}},
    ParseCase{"1,2,3,256",       KeyColourEntry{{1, 2, 3}, false}},
    ParseCase{" 1, 2 ,3 ,0",     KeyColourEntry{{1, 2, 3}, false}},
    ParseCase{"1,2,3",           std::nullopt},
    ParseCase{"1,2,3,4,5",       std::nullopt},
    ParseCase{"1,,3,0",          std::nullopt},
    ParseCase{"a,b,c,d",         std::nullopt},
    ParseCase{"",                std::nullopt}));
// clang-format on

TEST(RgbTextTest, FormatsAndParsesThreeBytes) {
  // RGB text has exactly three comma-separated numbers, so a fourth field makes ParseRgb fail,
  // unlike ParseKeyEntry, which needs four.
  EXPECT_EQ(FormatRgb(Rgb{12, 34, 56}), "12,34,56");
  EXPECT_EQ(FormatKeyEntry(KeyColourEntry{{0, 0, 0}, true}), "0,0,0,1");
  EXPECT_EQ(ParseRgb("12,34,56"), (Rgb{12, 34, 56}));
  EXPECT_EQ(ParseRgb("12,34,56,1"), std::nullopt);
}

TEST(ShippedTemplateTest, ButtonKeyNumbersMatchTheKeyButtons) {
  // Comparing whole sets catches both a button missing from the list and a listed number with no
  // button.
  std::set<int> expected(std::begin(kButtonKeyNumbers), std::end(kButtonKeyNumbers));
  std::set<int> buttons;
  for (const KeyButton& button : PaintableButtons())
    buttons.insert(button.key_number);
  EXPECT_EQ(buttons, expected);
}

TEST(ShippedTemplateTest, HasThreeNamedSetsCoveringEveryButton) {
  std::optional<text::IniFile> ini = text::IniFile::Load(kShippedTemplate);
  ASSERT_TRUE(ini.has_value());
  EXPECT_EQ(ini->Get("PRESENTMODE", "mode", ""), "0");
  for (int set = 0; set < 3; ++set) {
    const std::string section = "Mode" + std::to_string(set);
    // A missing name reads as the fallback "0", so any other value proves the set is named.
    EXPECT_NE(ini->Get("MODENAME", std::to_string(set), "0"), "0") << set;
    EXPECT_TRUE(ParseRgb(ini->Get(section, "jcolor", "")).has_value()) << set;
    EXPECT_TRUE(ParseRgb(ini->Get(section, "color", "")).has_value()) << set;
    // Every button key needs a parsable four-field entry in each of the three sets.
    for (int key_number : kButtonKeyNumbers) {
      EXPECT_TRUE(ParseKeyEntry(ini->Get(section, std::to_string(key_number), "")).has_value())
          << section << " key " << key_number;
    }
  }
}

// ---- The per-user folder ----

class UserFolderCreationTest : public ::testing::Test {
 protected:
  // Gives the program folder its own small template and points the XDG data home inside the temp
  // dir, so the user folder is created there and not under the real home.
  void SetUp() override {
    fs::create_directories(dir_ / "program" / "Skins");
    WriteBytes(dir_ / "program" / "Skins" / "UserDengColor_3.userd", "[PRESENTMODE]\nmode=0\n");
    text::Environment env;
    env.xdg_data_home = (dir_ / "data").string();
    // BuildUserPaths fills in the user parts of paths_, which the member initializer built from
    // the program folder alone.
    ASSERT_TRUE(text::BuildUserPaths(paths_, env));
  }

  // dir_ is declared before paths_ because paths_ is initialized from it.
  TempDir dir_;
  text::AppPaths paths_ = text::BuildProgramPaths(dir_ / "program", "kelvoran");
};

TEST_F(UserFolderCreationTest, FirstRunCreatesAPrivateFolderWithColourSets) {
  const UserFolderResult result = EnsureUserFolder(paths_);
  ASSERT_TRUE(result.status) << result.status.message();
  EXPECT_TRUE(result.created);
  struct stat info {};
  ASSERT_EQ(::stat(paths_.user_folder.c_str(), &info), 0);
  // Only the owner may read, write or enter the folder.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Each profile gets a byte-for-byte copy of the program's template, and no file exists past the
  // last profile.
  for (int profile = 0; profile < device::kProfileCount; ++profile) {
    EXPECT_EQ(ReadBytes(paths_.UserColourSetFile(profile)), "[PRESENTMODE]\nmode=0\n");
  }
  EXPECT_FALSE(fs::exists(paths_.UserColourSetFile(device::kProfileCount)));
}

TEST_F(UserFolderCreationTest, LaterRunsLeaveTheFolderAlone) {
  ASSERT_TRUE(EnsureUserFolder(paths_).status);
  // Edits one copy and deletes another to see whether a later run restores either.
  WriteBytes(paths_.UserColourSetFile(0), "edited");
  fs::remove(paths_.UserColourSetFile(1));

  const UserFolderResult again = EnsureUserFolder(paths_);
  EXPECT_TRUE(again.status);
  // created is false because the folder already existed; the edited file stays and the deleted one
  // is not recreated.
  EXPECT_FALSE(again.created);
  EXPECT_EQ(ReadBytes(paths_.UserColourSetFile(0)), "edited");
  EXPECT_FALSE(fs::exists(paths_.UserColourSetFile(1)));
}

TEST_F(UserFolderCreationTest, MissingTemplateIsReportedButTheFolderExists) {
  // With the template gone the folder is still made, but copying fails and status reports it.
  fs::remove(dir_ / "program" / "Skins" / "UserDengColor_3.userd");
  const UserFolderResult result = EnsureUserFolder(paths_);
  EXPECT_FALSE(result.status);
  EXPECT_TRUE(result.created);
  EXPECT_TRUE(fs::is_directory(paths_.user_folder));
}

TEST_F(UserFolderCreationTest, NoUserFolderKnownIsAnError) {
  // These paths never went through BuildUserPaths, so no user folder is known.
  text::AppPaths unnamed = text::BuildProgramPaths(dir_ / "program", "kelvoran");
  EXPECT_FALSE(EnsureUserFolder(unnamed).status);
}

}  // namespace
}  // namespace kelvoran::model
