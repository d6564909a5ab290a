// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ini_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "text/text_test_support.h"
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

TEST(IniFileTest, SectionsAndKeysIgnoreCaseAndFirstMatchWins) {
  // The input has a key repeated within one section, a second section whose name differs only in
  // case, and values in matching quotes, mismatched quotes and no value.
  IniFile ini = IniFile::Parse(
      "; comment line\n"
      "[Text]\n"
      "Caption = First \n"
      "caption=Second\n"
      "[TEXT]\n"
      "Other=hidden by the first section\n"
      "[light]\n"
      "Usb=\"  quoted  \"\n"
      "Deng='single'\n"
      "Mixed=\"open'\n"
      "Empty=\n");
  // Outer blanks are trimmed and the name case is ignored. The later caption line in the same
  // section does not replace the first.
  EXPECT_EQ(ini.Get("TEXT", "CAPTION", "#Error"), "First");
  // The second [TEXT] header names the same section ignoring case, and lookups stop at the first
  // one. A key found only in the later block falls back.
  EXPECT_EQ(ini.Get("text", "other", "#Error"), "#Error");
  // A matching pair of outer quotes is removed, and the blanks inside the quotes are kept.
  EXPECT_EQ(ini.Get("LIGHT", "usb", "#Error"), "  quoted  ");
  EXPECT_EQ(ini.Get("LIGHT", "Deng", "#Error"), "single");
  // A double quote and a single quote do not pair up, so both stay in the value.
  EXPECT_EQ(ini.Get("LIGHT", "Mixed", "#Error"), "\"open'");
  // An empty value is found and returned as empty, not replaced by the fallback; only a missing
  // key gives the fallback.
  EXPECT_EQ(ini.Get("LIGHT", "Empty", "#Error"), "");
  EXPECT_EQ(ini.Get("LIGHT", "Missing", "#Error"), "#Error");
}

TEST(IniFileTest, KeysOutsideSectionsAndLinesWithoutEqualsAreIgnored) {
  // The lines end in CRLF. The key before any section and the line with no equals sign are both
  // dropped, which leaves exactly one entry.
  IniFile ini = IniFile::Parse("orphan=1\r\n[S]\r\nnot a key line\r\nk=v\r\n");
  EXPECT_FALSE(ini.Find("", "orphan").has_value());
  ASSERT_EQ(ini.Entries().size(), 1u);
  EXPECT_EQ(ini.Get("s", "K", ""), "v");
}

TEST(IniFileTest, LongValuesAreCutTo259Characters) {
  std::string long_value(300, 'x');
  IniFile ini = IniFile::Parse("[S]\nk=" + long_value + "\n");
  // 300 one-byte characters are cut to 259 characters, which is 259 bytes.
  EXPECT_EQ(ini.Get("S", "k", "").size(), 259u);
  // The cut counts characters, never splitting a multi-byte one.
  std::string wide;
  for (int i = 0; i < 300; ++i)
    wide += "\xC3\xA9";
  ini = IniFile::Parse("[S]\nk=" + wide + "\n");
  EXPECT_EQ(CodePointCount(ini.Get("S", "k", "")), 259u);
  EXPECT_EQ(ini.Get("S", "k", "").size(), 518u);
}

TEST(IniFileTest, Utf16WithByteOrderMarkIsDecoded) {
  std::string utf8 = "[TEXT]\r\nMAIN_CAPTION=Tastatur \xC3\xBC\r\n";
  std::u16string units = Utf8ToUtf16(utf8);
  // FF FE is the little-endian UTF-16 byte order mark, so each unit below is written low byte
  // first.
  std::string bytes = "\xFF\xFE";
  for (char16_t u : units) {
    bytes.push_back(static_cast<char>(u & 0xFF));
    bytes.push_back(static_cast<char>(u >> 8));
  }
  IniFile ini = IniFile::Parse(bytes);
  // The value comes back as the same UTF-8 that went in, with section and key found ignoring case.
  EXPECT_EQ(ini.Get("text", "main_caption", ""), "Tastatur \xC3\xBC");
}

TEST(IniFileTest, MissingFileGivesFallback) {
  EXPECT_EQ(ReadIniValue("/nonexistent/Lang0409.ini", "TEXT", "X", "#Error"), "#Error");
}

// The cache must answer as a fresh read would, whatever happens to the file.
TEST(IniFileCacheTest, FollowsTheFileThroughEditsRemovalAndReturn) {
  testing::TempDir dir;
  const std::filesystem::path file = dir / "Lang0409.ini";
  IniFileCache cache;
  // The file does not exist yet, so the fallback is returned. The next read must notice that the
  // file has appeared.
  EXPECT_EQ(cache.Value(file, "TEXT", "A", "#Error"), "#Error");
  testing::WriteBytes(file, "[TEXT]\nA=first\n");
  EXPECT_EQ(cache.Value(file, "TEXT", "A", "#Error"), "first");
  EXPECT_EQ(cache.Value(file, "text", "a", "#Error"), "first");
  // The file is rewritten with new content of a different length, so the cache must not serve
  // "first" again.
  testing::WriteBytes(file, "[TEXT]\nA=second one\nB=\n");
  EXPECT_EQ(cache.Value(file, "TEXT", "A", "#Error"), "second one");
  EXPECT_EQ(cache.Value(file, "TEXT", "B", "#Error"), "");
  // After removal the cache answers with the fallback, not with the last content it saw.
  std::filesystem::remove(file);
  EXPECT_EQ(cache.Value(file, "TEXT", "A", "#Error"), "#Error");
  testing::WriteBytes(file, "[TEXT]\nA=back\n");
  EXPECT_EQ(cache.Value(file, "TEXT", "A", "#Error"), "back");
}

// Trusted, the cache answers from its last look without looking again,
// until the time is up or the file is forgotten (a write of this process).
TEST(IniFileCacheTest, TrustedAnswersLastUntilForgotten) {
  testing::TempDir dir;
  const std::filesystem::path file = dir / "user.ini";
  constexpr auto kLong = std::chrono::hours(1);
  IniFileCache cache;
  // kLong lets the cache trust its last look for an hour.
  EXPECT_EQ(cache.Find(file, "User", "A", kLong), std::nullopt);
  testing::WriteBytes(file, "[User]\nA=first\n");
  // A missing file was not kept: it is looked for again.
  EXPECT_EQ(cache.Find(file, "User", "A", kLong), "first");
  testing::WriteBytes(file, "[User]\nA=second\n");
  // Within the trust time the rewrite is not seen: both Find and Value still answer from the look
  // that returned "first".
  EXPECT_EQ(cache.Find(file, "User", "A", kLong), "first");
  EXPECT_EQ(cache.Value(file, "User", "A", "#Error", kLong), "first");
  // With no trust time given, the cache checks the file again and sees the rewrite.
  EXPECT_EQ(cache.Find(file, "User", "A"), "second");
  testing::WriteBytes(file, "[User]\nA=third\n");
  // Forget drops what the cache kept, so the next trusted Find reads the file and gets "third".
  cache.Forget(file);
  EXPECT_EQ(cache.Find(file, "User", "A", kLong), "third");
  // Find reports a missing key as nullopt and has no fallback.
  EXPECT_EQ(cache.Find(file, "User", "B", kLong), std::nullopt);
}

TEST(UnicodeTest, MalformedUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(Utf8ToUtf16("a\xFF"
                        "b"),
            u"a\uFFFDb");
  // The first two bytes of a three-byte sequence become two replacement characters, one for each
  // byte.
  EXPECT_EQ(Utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");  // truncated sequence
  // A lone high surrogate becomes EF BF BD, the UTF-8 form of U+FFFD, and the character after it
  // is kept.
  EXPECT_EQ(Utf16ToUtf8(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
  // A four-byte character goes through UTF-16 as a surrogate pair and comes back unchanged.
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("\xF0\x9F\x8E\xB9")), "\xF0\x9F\x8E\xB9");
}

}  // namespace
}  // namespace kelvoran::text
