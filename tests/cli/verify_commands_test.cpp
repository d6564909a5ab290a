// SPDX-License-Identifier: GPL-3.0-or-later
// Verification from the command line: a write the keyboard did not keep
// fails with exit status 1 and one line; --no-verify skips the read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace kelvoran::cli::testing {
namespace {

// Counts newline characters, so a one-line message ending in '\n' gives 1, while "a\nb" also gives
// 1 because the last line has no newline.
size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// One command that writes to the keyboard, the area and offset the simulator spoils after the
// write, words the error line must contain, and a follow-up command.
struct FlipCase {
  std::vector<std::string> command;
  std::string flip;                // AREA:OFFSET
  std::string names;               // what the line says
  std::vector<std::string> again;  // run afterwards with --no-verify
};

TEST(KelvoranctlVerify, AByteTheKeyboardDidNotKeepFailsWithOneLine) {
  const std::vector<FlipCase> cases = {
      {{"assign", "A", "disabled"}, "matrix1:60", "profile 1", {"assign", "B", "disabled"}},
      {{"macro", "add", "M", "A down 10, A up 10"},
       "macros:20",
       "macro area",
       {"macro", "add", "N", "B down 10, B up 10"}},
      {{"reset", "--yes"}, "matrix2:30", "profile 2", {"reset", "--yes"}},
  };
  for (const FlipCase& c : cases) {
    SCOPED_TRACE(c.command.front());
    CliSandbox box;
    // A plain info run first shows the sandbox's keyboard answers before any fault is set.
    ASSERT_EQ(box.Run({"info"}).status, 0);
    // Nothing here clears this variable before the --no-verify run below.
    box.SetEnvironment("KELVORAN_SIM_FLIP_AFTER_WRITE", c.flip);
    const RunResult failed = box.Run(c.command);
    EXPECT_EQ(failed.status, 1) << failed.err;
    EXPECT_EQ(LineCount(failed.err), 1u) << failed.err;
    EXPECT_NE(failed.err.find(c.names), std::string::npos) << failed.err;

    // The flag goes before the command's words, e.g. {"--no-verify", "assign", "B", "disabled"}.
    std::vector<std::string> unverified = {"--no-verify"};
    unverified.insert(unverified.end(), c.again.begin(), c.again.end());
    const RunResult passed = box.Run(unverified);
    EXPECT_EQ(passed.status, 0) << passed.err;
  }
}

// A fault naming matrix9, an area none of the cases above use, fails even the read-only info
// command with status 1.
TEST(KelvoranctlVerify, AMalformedFaultIsRefused) {
  CliSandbox box;
  box.SetEnvironment("KELVORAN_SIM_FLIP_AFTER_WRITE", "matrix9:1");
  const RunResult result = box.Run({"info"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
}

}  // namespace
}  // namespace kelvoran::cli::testing
