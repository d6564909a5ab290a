// SPDX-License-Identifier: GPL-3.0-or-later
// Commands that write the keyboard and per-user files, when one step fails:
// the colour-set file is prepared before anything is sent, so a disk that
// does not take it changes nothing on the keyboard, and a later failure says
// which steps were done and which not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_support.h"
#include "permission_checks.h"

namespace kelvoran::cli::testing {
namespace {

namespace fs = std::filesystem;

// Profile 1..3's colour-set file.
fs::path ColourSetFile(const CliSandbox& box, int profile) {
  return box.UserFolder() / ("UserDengColor_" + std::to_string(profile - 1) + ".userd");
}

// How the disk refuses a file: a folder where it should be (root cannot
// write that either), or a read-only per-user folder.
struct Refusal {
  std::string name;
  bool needs_permission_checks;  // root skips it where they cannot be enforced
  std::function<void(const fs::path& file)> refuse;
};

const std::vector<Refusal> kRefusals = {
    {"FolderInItsPlace", false,
     [](const fs::path& file) {
       fs::remove(file);
       fs::create_directories(file / "inside");
     }},
    {"ReadOnlyFolder", true,
     [](const fs::path& file) {
       fs::permissions(file.parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
     }},
};

void Unrefuse(const fs::path& file) {
  std::error_code ignored;
  fs::permissions(file.parent_path(), fs::perms::owner_all, ignored);
}

TEST(KelvoranctlDiskTrouble, ColourSetSendsNothingWhenItsFileCannotBeSaved) {
  for (const Refusal& refusal : kRefusals) {
    SCOPED_TRACE(refusal.name);
    const test_support::PermissionChecks permissions;
    if (refusal.needs_permission_checks && !permissions.Enforced())
      continue;  // root's permission override cannot be dropped here
    CliSandbox box;
    MustRun(box, {"colour", "show", "--profile", "2"});  // makes the per-user folder
    const fs::path file = ColourSetFile(box, 2);
    ASSERT_TRUE(fs::exists(file));
    const auto before = box.Dump("colours");
    refusal.refuse(file);
    const RunResult failed = box.Run({"colour", "set", "--profile", "2", "esc=112233", "A=445566"});
    Unrefuse(file);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(
        failed.err.rfind("kelvoranctl: cannot save the colour-set file " + file.string() + ": ", 0),
        0u)
        << failed.err;
    EXPECT_EQ(box.Dump("colours"), before);
  }
}

// An import whose steps fail one after the other: the colour-set files
// first (nothing else changes), the keys, the lighting.
struct ImportStep {
  std::string name;
  std::string flip;  // KELVORAN_SIM_FLIP_AFTER_WRITE; empty: the colour-set file is refused
  std::string done;
  std::string not_done;
};

TEST(KelvoranctlDiskTrouble, ImportSaysWhatWasDoneBeforeAStepFailed) {
  const std::vector<ImportStep> steps = {
      {"ColourSetFile", "", "done: nothing",
       "not done: the colour sets saved, the key assignments and macros written to the "
       "keyboard, the lighting written to the keyboard"},
      {"Keys", "matrix1:60", "done: the colour sets saved;",
       "not done: the key assignments and macros written to the keyboard, the lighting written "
       "to the keyboard"},
      {"Lighting", "params:43",
       "done: the colour sets saved, the key assignments and macros written to the keyboard;",
       "not done: the lighting written to the keyboard"},
  };
  for (const ImportStep& step : steps) {
    SCOPED_TRACE(step.name);
    CliSandbox box;
    MustRun(box, {"colour", "set", "--profile", "3", "A=010203"});
    MustRun(box, {"lighting", "--profile", "2", "brightness=1"});
    const fs::path exported = box.Dir() / "keyboard.json";
    MustRun(box, {"export", exported.string()});
    // What the import is to change back.
    MustRun(box, {"assign", "--profile", "1", "ESC", "disabled"});
    MustRun(box, {"lighting", "--profile", "2", "brightness=3"});
    MustRun(box, {"colour", "set", "--profile", "1", "A=aabbcc"});
    const std::string profile_one = MustRun(box, {"colour", "show", "--profile", "1"}).out;
    const auto before = WholeKeyboard(box);

    if (step.flip.empty()) {
      kRefusals[0].refuse(ColourSetFile(box, 3));
    } else {
      box.SetEnvironment("KELVORAN_SIM_FLIP_AFTER_WRITE", step.flip);
    }
    const RunResult failed = box.Run({"import", exported.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_NE(failed.err.find(step.done), std::string::npos) << failed.err;
    EXPECT_NE(failed.err.find(step.not_done), std::string::npos) << failed.err;
    if (step.flip.empty()) {
      EXPECT_NE(failed.err.find("cannot write the colour sets of profile 3"), std::string::npos)
          << failed.err;
      // Profile 1's file, saved before profile 3's failed, has its colours back.
      EXPECT_EQ(MustRun(box, {"colour", "show", "--profile", "1"}).out, profile_one);
      EXPECT_EQ(WholeKeyboard(box), before);
    } else {
      EXPECT_NE(MustRun(box, {"colour", "show", "--profile", "1"}).out, profile_one);
    }
  }
}

}  // namespace
}  // namespace kelvoran::cli::testing
