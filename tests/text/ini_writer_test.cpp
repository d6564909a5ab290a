// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ini_writer.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "text/ini_file.h"
#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::Utf16File;
using testing::WriteBytes;

// Each case holds the input bytes, the section, key and value to set, and the exact bytes
// expected. PrintTo makes gtest name a failing case by its name alone.
struct EditCase {
  const char* name;
  const char* before;
  const char* section;
  const char* key;
  const char* value;
  const char* after;
  friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

class SetIniValueTest : public ::testing::TestWithParam<EditCase> {};

TEST_P(SetIniValueTest, ChangesOnlyWhatItMust) {
  const EditCase& c = GetParam();
  // SetIniValue works on bytes in memory and touches no file; the result carries both a status and
  // the new bytes.
  IniEdit edit = SetIniValue(c.before, c.section, c.key, c.value);
  ASSERT_TRUE(edit.status) << edit.status.message();
  EXPECT_EQ(edit.bytes, c.after);
  // As well as matching the exact bytes, the edit must read back through IniFile::Parse as the
  // value written, which ties the writer to the reader.
  EXPECT_EQ(IniFile::Parse(edit.bytes).Get(c.section, c.key, "#missing"), c.value);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SetIniValueTest, ::testing::Values(
    EditCase{"ReplacesValueKeepingOtherLines",
             "; lighting\n[KEYCOLOR]\nDengCheck=0\nOther = x \n",
             "KEYCOLOR", "DengCheck", "1",
             "; lighting\n[KEYCOLOR]\nDengCheck=1\nOther = x \n"},
    EditCase{"KeepsCrLfAndTheKeyAsWritten",
             "[Mode2]\r\ntool = 0\r\n64 =  1,2,3,1\r\n",
             "mode2", "64", "12,34,56,0",
             "[Mode2]\r\ntool = 0\r\n64 =  12,34,56,0\r\n"},
    EditCase{"AddsMissingKeyAfterTheSectionsLastLine",
             "[MODENAME]\n0=Ice\n\n[Mode0]\ntool=0\n",
             "MODENAME", "1", "Gaming",
             "[MODENAME]\n0=Ice\n1=Gaming\n\n[Mode0]\ntool=0\n"},
    EditCase{"AddsKeyToSectionAtEndWithoutLineBreak",
             "[PRESENTMODE]", "PRESENTMODE", "mode", "2",
             "[PRESENTMODE]\nmode=2"},
    EditCase{"AppendsMissingSectionAfterABlankLine",
             "[A]\r\nx=1", "B", "y", "2",
             "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
    EditCase{"StartsAnEmptyFile", "", "KEYCOLOR", "DengCheck", "0",
             "[KEYCOLOR]\nDengCheck=0\n"},
    EditCase{"CommentedKeyIsNotTheKey",
             "[S]\n;k=old\n", "S", "k", "new",
             "[S]\n;k=old\nk=new\n"},
    EditCase{"SameKeyInAnotherSectionIsLeftAlone",
             "[T]\nk=t\n[S]\nj=1\n", "S", "k", "s",
             "[T]\nk=t\n[S]\nj=1\nk=s\n"},
    EditCase{"FirstSectionWithKeysIsTheOneRead",
             "[S]\n[S]\nk=old\n", "S", "k", "new",
             "[S]\n[S]\nk=new\n"},
    EditCase{"OuterBlanksAreQuoted", "[S]\nk=v\n", "S", "k", "  Macro ",
             "[S]\nk=\"  Macro \"\n"},
    EditCase{"OuterQuotesAreQuoted", "[S]\n", "S", "k", "'x'",
             "[S]\nk=\"'x'\"\n"},
    EditCase{"EmptyValue", "[S]\nk=v\n", "S", "k", "", "[S]\nk=\n"},
    EditCase{"Utf8BomStays", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "w",
             "\xEF\xBB\xBF[S]\nk=w\n"}),
    [](const ::testing::TestParamInfo<EditCase>& param_info) { return param_info.param.name; });
// clang-format on

TEST(SetIniValueTest, AnyValueReadsBackAsWritten) {
  // These values look like INI syntax: an equals sign, a comment marker, brackets, lone or mixed
  // quotes, a tab, a multi-byte character and the fallback text itself. Each must be stored so
  // that parsing returns it unchanged.
  for (const char* value : {"", " ", "a=b", "; not a comment", "[not a section]", "\"", "'a\"",
                            "\"quoted\"", "x\ty", "caf\xC3\xA9", "#Error", "dword:00000409"}) {
    IniEdit edit = SetIniValue("[S]\nk=old\n", "S", "k", value);
    ASSERT_TRUE(edit.status) << value;
    EXPECT_EQ(IniFile::Parse(edit.bytes).Get("S", "k", "#missing"), value);
  }
}

TEST(SetIniValueTest, RefusesWhatWouldBreakTheFile) {
  struct Bad {
    const char* section;
    const char* key;
    std::string value;
  };
  // The line breaks, CR and NUL in values would split or cut the line. The keys are empty, hold an
  // equals sign, start with a blank, or start with [ or ;. The sections are empty, hold ] or hold
  // a line break. Each is refused.
  for (const Bad& bad :
       {Bad{"S", "k", "two\nlines"}, Bad{"S", "k", "cr\r"}, Bad{"S", "k", std::string("nul\0", 4)},
        Bad{"S", "a=b", "v"}, Bad{"S", "", "v"}, Bad{"S", " k", "v"}, Bad{"S", "[k", "v"},
        Bad{"S", ";k", "v"}, Bad{"S]", "k", "v"}, Bad{"", "k", "v"}, Bad{"S\n[T", "k", "v"}}) {
    // The input already has [S], so a refusal can come only from the arguments given.
    EXPECT_FALSE(SetIniValue("[S]\n", bad.section, bad.key, bad.value).status)
        << bad.section << "/" << bad.key;
  }
}

TEST(SetIniValueTest, Utf16FileStaysUtf16) {
  std::string before = Utf16File(
      "[MODENAME]\r\n0=Stra\xC3\x9F"
      "e\r\n1=Eis\r\n");
  // The new value is a three-byte UTF-8 character. The file is UTF-16 with CRLF line ends, and the
  // edit must keep both.
  IniEdit edit = SetIniValue(before, "MODENAME", "1", "\xE6\xB5\xB7");
  ASSERT_TRUE(edit.status);
  // The whole result is compared with bytes built by the same helper, so the encoding, the line
  // ends and the untouched line all stay as they were.
  EXPECT_EQ(edit.bytes, Utf16File("[MODENAME]\r\n0=Stra\xC3\x9F"
                                  "e\r\n1=\xE6\xB5\xB7\r\n"));
  IniFile ini = IniFile::Parse(edit.bytes);
  EXPECT_EQ(ini.Get("MODENAME", "0", ""),
            "Stra\xC3\x9F"
            "e");
  EXPECT_EQ(ini.Get("MODENAME", "1", ""), "\xE6\xB5\xB7");
}

TEST(WriteIniValueTest, CreatesTheFileAndEditsItInPlace) {
  TempDir dir;
  const fs::path file = dir / "wskb.ini";
  // The first write creates the file with plain newlines. The second replaces the value in place,
  // and the third appends a new section after a blank line.
  ASSERT_TRUE(WriteIniValue(file, "KEYCOLOR", "DengCheck", "1"));
  ASSERT_TRUE(WriteIniValue(file, "KEYCOLOR", "DengCheck", "0"));
  ASSERT_TRUE(WriteIniValue(file, "Other", "k", "v"));
  EXPECT_EQ(ReadBytes(file), "[KEYCOLOR]\nDengCheck=0\n\n[Other]\nk=v\n");
}

TEST(WriteIniValueTest, UnreadableFileIsNotReplaced) {
  TempDir dir;
  // A folder in place of the file cannot be read, so the write fails and the folder is not
  // replaced.
  fs::create_directory(dir / "wskb.ini");  // exists, cannot be read as a file
  EXPECT_FALSE(WriteIniValue(dir / "wskb.ini", "KEYCOLOR", "DengCheck", "1"));
  EXPECT_TRUE(fs::is_directory(dir / "wskb.ini"));

  WriteBytes(dir / "kept.ini", "[S]\nk=v\n");
  // A refused value leaves the existing file byte for byte as it was.
  EXPECT_FALSE(WriteIniValue(dir / "kept.ini", "S", "k", "bad\nvalue"));
  EXPECT_EQ(ReadBytes(dir / "kept.ini"), "[S]\nk=v\n");
}

}  // namespace
}  // namespace kelvoran::text
