// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/settings_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ostream>
#include <string>

#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Members are initialized in declaration order, so dir_ must exist before file_ is built from it
// and file_ before store_; the folders under dir_ do not exist until a write creates them.
class SettingsStoreTest : public ::testing::Test {
 protected:
  TempDir dir_;
  fs::path file_ = dir_ / "config" / "kelvoran" / "user.ini";
  SettingsStore store_{file_};
};

// A dword is written as "dword:" and eight upper-case hex digits (1033 gives 00000409); value
// names match without regard to case, and a dword never reads back as a string.
TEST_F(SettingsStoreTest, DwordKeepsItsTypeInTheFile) {
  ASSERT_TRUE(store_.WriteDword(kUserKeySection, kLanguageIdValue, 1033));
  EXPECT_EQ(ReadBytes(file_), "[User]\ndwLanguageId=dword:00000409\n");
  EXPECT_EQ(store_.ReadDword(kUserKeySection, "DWLANGUAGEID"), 1033u);
  EXPECT_EQ(store_.ReadString(kUserKeySection, kLanguageIdValue), std::nullopt);

  // The largest 32-bit value round-trips.
  ASSERT_TRUE(store_.WriteDword(kUserKeySection, kLanguageIdValue, 0xFFFFFFFF));
  EXPECT_EQ(store_.ReadDword(kUserKeySection, kLanguageIdValue), 0xFFFFFFFFu);
}

// Values that look like numbers, dwords or type prefixes, padded or empty, must come back as
// exactly the same string and never as a dword, so the writer has to mark them so they cannot be
// mistaken.
TEST_F(SettingsStoreTest, StringsComeBackAsStringsWhateverTheyLookLike) {
  for (const char* value : {"0", "1033", " padded ", "dword:00000409", "DWORD:1", "string:x",
                            "/home/u/.local/share/Brannox/New profile.fwc", ""}) {
    ASSERT_TRUE(store_.WriteString("PROFILES", "PROFILE01", value)) << value;
    EXPECT_EQ(store_.ReadString("PROFILES", "PROFILE01"), value);
    EXPECT_EQ(store_.ReadDword("PROFILES", "PROFILE01"), std::nullopt) << value;
  }
}

// Read reports nothing alike for a missing file, a missing section and a missing value in an
// existing section.
TEST_F(SettingsStoreTest, MissingFileSectionOrValueReadsAsNothing) {
  EXPECT_EQ(store_.Read(kUserKeySection, kLanguageIdValue), std::nullopt);
  ASSERT_TRUE(store_.WriteString("Other", "x", "1"));
  EXPECT_EQ(store_.Read(kUserKeySection, kLanguageIdValue), std::nullopt);
  EXPECT_EQ(store_.Read("Other", "y"), std::nullopt);
}

// The first write creates the missing folders; the file's own folder gets permissions 0700,
// checked on the low nine mode bits.
TEST_F(SettingsStoreTest, FirstWriteCreatesAPrivateFolder) {
  ASSERT_TRUE(store_.WriteString("S", "k", "v"));
  struct stat info {};
  ASSERT_EQ(::stat(file_.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// A trusting copy spares looking at the file, but never misses a write made
// through the store it was copied from.
TEST_F(SettingsStoreTest, TrustingCopySeesWritesOfItsStoreAtOnce) {
  // The copy may answer from contents it already read for an hour, but writes through store_ or
  // through any copy of it are seen at once.
  const SettingsStore trusting = store_.TrustingReadsFor(std::chrono::hours(1));
  ASSERT_TRUE(store_.WriteDword(kUserKeySection, kLanguageIdValue, 0x0407));
  EXPECT_EQ(trusting.ReadDword(kUserKeySection, kLanguageIdValue), 0x0407u);
  ASSERT_TRUE(SettingsStore(store_).WriteDword(kUserKeySection, kLanguageIdValue, 0x0409));
  EXPECT_EQ(trusting.ReadDword(kUserKeySection, kLanguageIdValue), 0x0409u);
  // Another program's write waits for the time to pass; a plain read sees it.
  WriteBytes(file_, "[User]\ndwLanguageId=dword:00000411\n");
  // A direct write to the file is not yet seen by the trusting copy, while store_ itself reads the
  // file afresh.
  EXPECT_EQ(trusting.ReadDword(kUserKeySection, kLanguageIdValue), 0x0409u);
  EXPECT_EQ(store_.ReadDword(kUserKeySection, kLanguageIdValue), 0x0411u);
}

// A store without a file refuses every write and finds nothing to read.
TEST(SettingsStoreNoFileTest, WritesFailAndReadsFindNothing) {
  SettingsStore store;
  EXPECT_FALSE(store.WriteDword(kUserKeySection, kLanguageIdValue, 0));
  EXPECT_EQ(store.Read(kUserKeySection, kLanguageIdValue), std::nullopt);
}

struct DecodeCase {
  const char* text;
  SettingValue value;
};

class DecodeSettingValueTest : public ::testing::TestWithParam<DecodeCase> {};

// "dword:", in any case, followed by exactly eight hex digits gives a number; fewer, more or
// non-hex digits keep the whole text as a string; a "string:" prefix is dropped and the rest stays
// a string even if it looks like a dword.
TEST_P(DecodeSettingValueTest, Decodes) {
  EXPECT_EQ(DecodeSettingValue(GetParam().text), GetParam().value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, DecodeSettingValueTest, ::testing::Values(
    DecodeCase{"dword:00000409",      SettingValue(uint32_t{0x409})},
    DecodeCase{"DWORD:0000040A",      SettingValue(uint32_t{0x40A})},
    DecodeCase{"dword:ffffffff",      SettingValue(uint32_t{0xFFFFFFFF})},
    DecodeCase{"dword:409",           SettingValue(std::string("dword:409"))},
    DecodeCase{"dword:0000040g",      SettingValue(std::string("dword:0000040g"))},
    DecodeCase{"dword:000004090",     SettingValue(std::string("dword:000004090"))},
    DecodeCase{"string:dword:00000001", SettingValue(std::string("dword:00000001"))},
    DecodeCase{"1033",                SettingValue(std::string("1033"))}));
// clang-format on

TEST(SettingsFilesTest, FollowTheConfigurationFolder) {
  // The configuration folder comes from xdg_config_home only when that is absolute, otherwise from
  // home plus ".config"; both files live in its kelvoran folder, and with no home and no usable
  // xdg_config_home the path is empty.
  Environment env;
  env.home = "/home/ann";
  EXPECT_EQ(ResolveSettingsFiles(env).user_key, "/home/ann/.config/kelvoran/user.ini");
  EXPECT_EQ(ResolveSettingsFiles(env).application, "/home/ann/.config/kelvoran/application.ini");
  env.xdg_config_home = "/tmp/cfg";
  EXPECT_EQ(ResolveSettingsFiles(env).user_key, "/tmp/cfg/kelvoran/user.ini");
  env.xdg_config_home = "relative/cfg";  // ignored, as if unset
  EXPECT_EQ(ResolveSettingsFiles(env).user_key, "/home/ann/.config/kelvoran/user.ini");
  env.home.clear();
  EXPECT_TRUE(ResolveSettingsFiles(env).user_key.empty());
}

// Indexes are zero-padded to two digits and longer ones are written in full.
TEST(ProfileListValueNameTest, TwoDigitsAtLeast) {
  EXPECT_EQ(ProfileListValueName(0), "PROFILE00");
  EXPECT_EQ(ProfileListValueName(7), "PROFILE07");
  EXPECT_EQ(ProfileListValueName(123), "PROFILE123");
}

struct SwitchCase {
  const char* name;
  // Value written as Flip in [PROFILES]; nullptr writes the section without it.
  const char* stored;  // nullptr: no value
  int read;
  // The exact file expected after ReadFlip, showing whether it was repaired.
  const char* file_after;
  friend void PrintTo(const SwitchCase& c, std::ostream* os) { *os << c.name; }
};

class SwitchSettingTest : public ::testing::TestWithParam<SwitchCase> {};

// A missing value reads as 0 without writing; 0, 1 or a dword 1 are read as they are and left
// alone; any other text reads as 0 and is rewritten to 0.
TEST_P(SwitchSettingTest, ReadsZeroOrOneAndRepairsAnythingElse) {
  TempDir dir;
  const fs::path file = dir / "application.ini";
  SettingsStore application(file);
  std::string before = GetParam().stored
                           ? std::string("[PROFILES]\nFlip=") + GetParam().stored + "\n"
                           : std::string("[PROFILES]\n");
  WriteBytes(file, before);
  EXPECT_EQ(ReadFlip(application), GetParam().read);
  EXPECT_EQ(ReadBytes(file), GetParam().file_after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, SwitchSettingTest, ::testing::Values(
    SwitchCase{"Missing",  nullptr,          0, "[PROFILES]\n"},
    SwitchCase{"Zero",     "0",              0, "[PROFILES]\nFlip=0\n"},
    SwitchCase{"One",      "1",              1, "[PROFILES]\nFlip=1\n"},
    SwitchCase{"OneAsDword", "dword:00000001", 1, "[PROFILES]\nFlip=dword:00000001\n"},
    SwitchCase{"Two",      "2",              0, "[PROFILES]\nFlip=0\n"},
    SwitchCase{"Text",     "yes",            0, "[PROFILES]\nFlip=0\n"},
    SwitchCase{"Empty",    "",               0, "[PROFILES]\nFlip=0\n"}),
    [](const ::testing::TestParamInfo<SwitchCase>& param_info) { return param_info.param.name; });
// clang-format on

TEST(ApplicationSettingsTest, ProfileListAndOptionsRoundTrip) {
  TempDir dir;
  SettingsStore application(dir / "application.ini");
  ASSERT_TRUE(WriteProfileList(application, {"/data/a.fwc", "/data/b c.fwc"}));
  ASSERT_TRUE(WriteFlip(application, true));
  ASSERT_TRUE(WriteRecordDelay(application, "RecordDelay", true));
  // The list is written as PROFILE01 onward with its count stored last as PROFILE00, followed by
  // the two options as 1.
  EXPECT_EQ(ReadBytes(dir / "application.ini"),
            "[PROFILES]\nPROFILE01=/data/a.fwc\nPROFILE02=/data/b c.fwc\nPROFILE00=2\n"
            "Flip=1\nRecordDelay=1\n");
  EXPECT_EQ(ReadProfileList(application),
            (std::vector<std::string>{"/data/a.fwc", "/data/b c.fwc"}));
  EXPECT_EQ(ReadFlip(application), 1);
  EXPECT_EQ(ReadRecordDelay(application, "RecordDelay"), 1);
  // The option follows its name: another language text means another value.
  EXPECT_EQ(ReadRecordDelay(application, "Aufnahmeverz\xC3\xB6gerung"), 0);
}

// A huge count does not make reading run on: only entries present are returned, skipping the
// absent PROFILE02; a negative count gives an empty list.
TEST(ApplicationSettingsTest, ProfileListCountIsBounded) {
  TempDir dir;
  WriteBytes(dir / "application.ini",
             "[PROFILES]\nPROFILE00=99999999999\nPROFILE01=/a\nPROFILE03=/c\n");
  EXPECT_EQ(ReadProfileList(SettingsStore(dir / "application.ini")),
            (std::vector<std::string>{"/a", "/c"}));
  WriteBytes(dir / "application.ini", "[PROFILES]\nPROFILE00=-4\nPROFILE01=/a\n");
  EXPECT_TRUE(ReadProfileList(SettingsStore(dir / "application.ini")).empty());
}

}  // namespace
}  // namespace kelvoran::text
