// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/autostart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "text/text_test_support.h"

namespace kelvoran::text {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Only home is set here, so the entry path comes from home's .config/autostart folder. Nothing has
// been written yet, so autostart reads as off.
TEST(AutostartTest, OnWritesTheEntryOffRemovesIt) {
  TempDir dir;
  Environment env;
  env.home = dir.path().string();
  const auto entry = dir / ".config/autostart/kelvoran.desktop";
  EXPECT_EQ(AutostartEntryPath(env), entry);
  EXPECT_FALSE(AutostartEnabled(env));

  // The program path holds a space, so it checks that the Exec line quotes the whole path as one
  // argument and puts --start after it.
  ASSERT_TRUE(SetAutostart(env, true, "/opt/kel voran/bin/kelvoran"));
  EXPECT_TRUE(AutostartEnabled(env));
  const std::string text = ReadBytes(entry);
  EXPECT_NE(text.find("\nExec=\"/opt/kel voran/bin/kelvoran\" --start\n"), std::string::npos)
      << text;

  // Turning autostart off removes the entry, so it reads as off again.
  ASSERT_TRUE(SetAutostart(env, false, "/opt/kel voran/bin/kelvoran"));
  EXPECT_FALSE(AutostartEnabled(env));
  // A second off finds no entry to remove and still reports success. The program path passed here
  // does not have to match the one used to turn it on.
  EXPECT_TRUE(SetAutostart(env, false, "/x")) << "removing twice is no failure";
}

// TryExec lets the session skip the entry once the program is gone; it is a
// plain string, so only a backslash is escaped there.
TEST(AutostartTest, ExecAndTryExecLinesQuoteWhatTheDesktopWouldReadOtherwise) {
  struct Case {
    const char* path;
    const char* exec;
    const char* try_exec;
  };
  // These are C literals. In the file, a dollar sign or a double quote inside the quoted Exec path
  // gets two backslashes in front of it. A backslash becomes four backslashes and a percent sign
  // becomes %%. The TryExec line doubles only a backslash, so /home/a\b/k becomes
  // TryExec=/home/a\\b/k.
  const Case cases[] = {
      {"/usr/bin/kelvoran", "Exec=\"/usr/bin/kelvoran\" --start", "TryExec=/usr/bin/kelvoran"},
      {"/home/a$b/k", "Exec=\"/home/a\\\\$b/k\" --start", "TryExec=/home/a$b/k"},
      {"/home/100%/k", "Exec=\"/home/100%%/k\" --start", "TryExec=/home/100%/k"},
      {"/home/a\"b/k", "Exec=\"/home/a\\\\\"b/k\" --start", "TryExec=/home/a\"b/k"},
      {"/home/a\\b/k", "Exec=\"/home/a\\\\\\\\b/k\" --start", "TryExec=/home/a\\\\b/k"},
  };
  for (const Case& c : cases) {
    const std::string text = AutostartEntryText(c.path);
    // Each line is searched with a newline on both sides, so it must be a whole line of the entry
    // and not part of a longer one.
    for (const char* line : {c.exec, c.try_exec, "StartupWMClass=kelvoran"}) {
      EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << c.path << "\n"
                                                                               << text;
    }
  }
  // A newline in the path would split the entry into extra lines, so no text is produced at all.
  EXPECT_EQ(AutostartEntryText("/bad\npath"), "");
}

TEST(AutostartTest, EntryPassesTheDesktopValidatorWhereInstalled) {
  // The shell's command -v fails when the validator is missing, so std::system returns nonzero and
  // the test is skipped, not failed.
  if (std::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "desktop-file-validate is not installed";
  TempDir dir;
  Environment env;
  // Only the XDG config folder is set this time, so the entry goes under that folder instead of
  // under home.
  env.xdg_config_home = dir.path().string();
  // The path has a space, a dollar sign and a percent sign, so the validator sees every kind of
  // escape at once.
  ASSERT_TRUE(SetAutostart(env, true, "/opt/my $tools/100%/kelvoran"));
  const std::string command =
      "desktop-file-validate '" + AutostartEntryPath(env).string() + "' >&2";
  EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST(AutostartTest, HiddenEntryAndMissingFolderAreNotOn) {
  TempDir dir;
  Environment env;
  env.xdg_config_home = (dir / "cfg").string();
  std::filesystem::create_directories(dir / "cfg/autostart");
  // The entry file exists but says Hidden=true, and that still counts as off.
  WriteBytes(dir / "cfg/autostart/kelvoran.desktop", "[Desktop Entry]\nHidden=true\n");
  EXPECT_FALSE(AutostartEnabled(env));

  Environment nowhere;
  // An Environment with neither folder has no place for an entry, so autostart reads as off and
  // cannot be turned on.
  EXPECT_FALSE(AutostartEnabled(nowhere));
  EXPECT_FALSE(SetAutostart(nowhere, true, "/usr/bin/kelvoran"));
  // This env has a usable folder, so here the failure comes only from the newline in the path.
  EXPECT_FALSE(SetAutostart(env, true, "/bad\npath"));
}

}  // namespace
}  // namespace kelvoran::text
