// SPDX-License-Identifier: GPL-3.0-or-later
// pending and diff driven as a user would: the tray's unapplied edits in the
// working file and a changed export, listed in the words of 'keys', with
// nothing written to the keyboard or the files.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "model/assignment_text.h"
#include "model/profile_file.h"

namespace kelvoran::cli::testing {
namespace {

namespace fs = std::filesystem;

// Returns an empty text for every name it is asked about. The model calls below take such a
// lookup, and these tests need none of its texts.
std::string MissingText(std::string_view) {
  return "";
}

// A keyboard with the macro "Copy" and Esc sending F1 in profile 1, with a
// backup and an export of it.
class PendingCommandsTest : public SavedKeyboardTest {
 protected:
  // Esc in profile 1 is changed from its default before the fixture's backup and export exist. The
  // export therefore holds an assignment that the diff test can remove.
  void PrepareKeyboard() override { MustRun(box_, {"assign", "--profile", "1", "ESC", "key:F1"}); }

  // The tray's unapplied edits: Caps Lock sends Left Ctrl in profile 2 and
  // the macro is renamed.
  void MarkTrayEdits() {
    // These edits go only to the working file as the tray's unapplied edits. The keyboard keeps
    // the state PrepareKeyboard left.
    MarkTrayEdit([](model::StoreData& data) {
      // Both lookups are dereferenced without a check, so CAPS must resolve to a key that has a
      // matrix row.
      const uint16_t caps = *model::KeyCodeToRow(*model::ResolveKeyName("CAPS", MissingText));
      const auto parsed = model::ParseAssignmentAction("key:LCTRL", caps, data.macros, MissingText);
      ASSERT_TRUE(parsed.ok());
      // Profiles count from zero here: index 1 is profile 2, as the pending output below shows.
      model::StoreAssignment(data, 1, caps, parsed);
      // The rename is the macro change that pending must list as "changed", with both the old and
      // new name.
      data.macros[0].SetName(u"Paste");
    });
  }
};

TEST_F(PendingCommandsTest, PendingWithoutEditsSaysSo) {
  const RunResult text = MustRun(box_, {"pending"});
  // With nothing pending, the JSON form still carries every field: false, empty lists and zero
  // reports.
  EXPECT_EQ(text.out, "nothing pending: the keyboard holds every edit of the working file\n");
  const auto json = nlohmann::json::parse(MustRun(box_, {"--json", "pending"}).out);
  EXPECT_FALSE(json["pending"]);
  EXPECT_TRUE(json["keys"].empty());
  EXPECT_TRUE(json["macros"].empty());
  EXPECT_EQ(json["reports"], 0);
}

TEST_F(PendingCommandsTest, PendingListsTheTraysEditsAndChangesNothing) {
  MarkTrayEdits();
  // The working file and the keyboard's keys and macros are saved first. The end of the test then
  // shows that neither the plain nor the JSON pending run changed them.
  const std::string file = ReadBytes(box_.WorkingFile());
  const auto memory = KeysAndMacros(box_);

  const RunResult text = MustRun(box_, {"pending"});
  // A matrix (10 reports, 512 bytes), the macro area (48 bytes in one
  // report), the begin and end commands.
  EXPECT_EQ(text.out,
            "profile 2:\n"
            "  Caps Lock: Caps Lock \u2192 Left Ctrl\n"
            "macros:\n"
            "  Macro \"Copy\": changed \u2192 \"Paste\"\n"
            "Apply writes 13 reports (560 bytes) to the keyboard.\n");
  EXPECT_EQ(text.err, "");

  const auto json = nlohmann::json::parse(MustRun(box_, {"--json", "pending"}).out);
  EXPECT_TRUE(json["pending"]);
  ASSERT_EQ(json["keys"].size(), 1u);
  EXPECT_EQ(json["keys"][0]["profile"], 2);
  EXPECT_EQ(json["keys"][0]["key_name"], "CAPS");
  EXPECT_EQ(json["keys"][0]["before"]["action"], "default");
  EXPECT_EQ(json["keys"][0]["after"]["action"], "key:LCTRL");
  EXPECT_EQ(json["keys"][0]["after"]["description"], "Left Ctrl");
  ASSERT_EQ(json["macros"].size(), 1u);
  EXPECT_EQ(json["macros"][0]["change"], "changed");
  EXPECT_EQ(json["macros"][0]["name"], "Paste");
  EXPECT_EQ(json["macros"][0]["before_name"], "Copy");
  // The JSON byte count matches the 560 of the plain line.
  EXPECT_EQ(json["bytes"], 560);

  EXPECT_EQ(ReadBytes(box_.WorkingFile()), file);
  EXPECT_EQ(KeysAndMacros(box_), memory);
}

TEST_F(PendingCommandsTest, DiffListsWhatImportingAChangedExportWouldDo) {
  // ordered_json keeps the export's key order, so the rewritten file differs from the export only
  // by the three edits.
  auto document = nlohmann::ordered_json::parse(ReadBytes(Exported()));
  // profiles[0] is profile 1, and removing its ESC entry makes an import set Esc back to its
  // default, shown as F1 → Esc. profiles[2] is profile 3.
  document["profiles"][0]["keys"].erase("ESC");
  document["profiles"][2]["keys"]["CAPS"] = "disabled";
  document["macros"][0]["cycles"] = 2;
  WriteBytes(Exported(), document.dump(2) + "\n");
  const auto memory = KeysAndMacros(box_);

  const RunResult text = MustRun(box_, {"diff", Exported().string()});
  // Two profiles change, so two matrices of 10 reports and 512 bytes each give 20 reports and 1024
  // bytes. Adding one macro report and the begin and end commands makes 23 reports, which leaves
  // 46 of the 1070 bytes to the macro area.
  EXPECT_EQ(text.out,
            "profile 1:\n"
            "  Esc: F1 \u2192 Esc\n"
            "profile 3:\n"
            "  Caps Lock: Caps Lock \u2192 disabled\n"
            "macros:\n"
            "  Macro \"Copy\": changed\n"
            "Apply writes 23 reports (1070 bytes) to the keyboard.\n");
  const auto json =
      nlohmann::json::parse(MustRun(box_, {"--json", "diff", Exported().string()}).out);
  ASSERT_EQ(json["keys"].size(), 2u);
  EXPECT_EQ(json["keys"][0]["text"], "Esc: F1 \u2192 Esc");
  EXPECT_EQ(json["keys"][1]["after"]["action"], "disabled");
  EXPECT_EQ(KeysAndMacros(box_), memory);
}

TEST_F(PendingCommandsTest, DiffOfTheUnchangedExportFindsNothing) {
  EXPECT_EQ(MustRun(box_, {"diff", Exported().string()}).out,
            "no change: the keyboard holds the file's key assignments and macros\n");
}

struct BadDiffCase {
  std::string name;
  std::string contents;  // written to the file; empty: no file at all
  std::vector<std::string> extra;
  int status;
};

class BadDiffTest : public PendingCommandsTest,
                    public ::testing::WithParamInterface<BadDiffCase> {};

TEST_P(BadDiffTest, FailsInOneLineAndChangesNothing) {
  // With empty contents nothing is written, so the diff names a file that does not exist.
  const fs::path file = box_.Dir() / "bad.json";
  if (!GetParam().contents.empty())
    WriteBytes(file, GetParam().contents);
  const auto memory = KeysAndMacros(box_);
  std::vector<std::string> args = {"diff", file.string()};
  args.insert(args.end(), GetParam().extra.begin(), GetParam().extra.end());
  const RunResult result = box_.Run(args);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.out, "");
  // Each failure is one stderr line led by the program name, with an empty stdout.
  EXPECT_TRUE(result.err.starts_with("kelvoranctl: ")) << result.err;
  EXPECT_EQ(LineCount(result.err), 1u) << result.err;
  EXPECT_EQ(KeysAndMacros(box_), memory);
}

// A bad or missing file is a failure, exit 1. A second file operand is a usage error, exit 2.
INSTANTIATE_TEST_SUITE_P(
    Files, BadDiffTest,
    ::testing::Values(BadDiffCase{"NotJson", "{ \"format\": ", {}, 1},
                      BadDiffCase{"WrongFormat", R"({"format": "other", "version": 1})", {}, 1},
                      BadDiffCase{"Missing", "", {}, 1},
                      BadDiffCase{"TwoFiles", "{}", {"more.json"}, 2}),
    [](const auto& test) { return test.param.name; });

TEST_F(PendingCommandsTest, PendingTakesNoArguments) {
  const RunResult result = box_.Run({"pending", "extra"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "kelvoranctl: pending takes no arguments\n");
}

}  // namespace
}  // namespace kelvoran::cli::testing
