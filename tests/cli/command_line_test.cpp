// The --json documents, driven as a user would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_support.h"

namespace kelvoran::cli::testing {
namespace {

using Words = std::vector<std::string>;

// ---- --json: text from the keyboard comes out as valid JSON strings ----

TEST(JsonOutput, NamesAreEscaped) {
  CliSandbox box;
  ASSERT_EQ(box.Run({"macro", "add", "say \"hi\" \\ \u00e9", "A down"}).status, 0);
  EXPECT_EQ(box.Run({"--json", "macro", "show", "1"}).out,
            "{\"id\":1,\"name\":\"say \\\"hi\\\" \\\\ \u00e9\",\"cycles\":1,"
            "\"actions\":[\"A down\"],\"played_by\":[]}\n");
}

TEST(JsonOutput, OneDocumentPerCommand) {
  CliSandbox box;
  const std::vector<std::pair<Words, std::string>> cases = {
      {{"--json", "profile", "2"}, ""},
      {{"--json", "profile"}, "{\"active_profile\":2}\n"},
      {{"--json", "macro", "list"}, "[]\n"},
      {{"--json", "keys"}, "{\"profile\":2,\"keys\":[]}\n"},
  };
  for (const auto& [args, expected] : cases) {
    const RunResult result = box.Run(args);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, expected) << args[1];
  }
  const std::string dump = box.Run({"--json", "sim", "dump", "info"}).out;
  EXPECT_EQ(dump.rfind("{\"area\":\"info\",\"size\":44,\"hex\":[\"", 0), 0u) << dump;
  EXPECT_TRUE(dump.ends_with("\"]}\n")) << dump;
}

}  // namespace
}  // namespace kelvoran::cli::testing
