// SPDX-License-Identifier: GPL-3.0-or-later
// The profile manager's list without its widget: the rows, the single check,
// the selection after a delete and what Apply records and activates. Plain
// C++, no Qt, so tests check it directly.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kelvoran::ui {

struct ProfileRow {
  std::string name;    // the file's name without folder and extension
  std::string folder;  // its folder with the trailing separator
  // The keyboard's profile (0..) the row stands for; none for a file the
  // user listed, which cannot become active.
  std::optional<int> profile;
};

// The row that shows `file`.
ProfileRow RowForFile(const std::filesystem::path& file);
// The path a row stands for, as the list records it: folder, name, ".fwc".
std::string RowPath(const ProfileRow& row);

// What Apply is to do with the check.
struct ActivateTarget {
  // The profile to make active; none when no row is checked.
  std::optional<int> profile;
  // A row that is no profile of the keyboard is checked: nothing may happen.
  bool out_of_range = false;
};

class ProfileRows {
 public:
  // The keyboard's profiles, one row each, all showing `working_file` (it
  // holds every profile); nothing checked.
  void Fill(const std::filesystem::path& working_file, int profile_count);
  void Append(const std::filesystem::path& file);
  // Deletes `row` and returns the row to select next: the one that followed
  // it, or the one before when it was the last; -1 when none is left or
  // `row` is not a row.
  int Delete(int row);
  // A click on a row's box: the row becomes the only checked one, or none
  // is checked when it already was.
  void ToggleCheck(int row);
  // Checks `row` alone; any value that is not a row checks none.
  void SetChecked(int row);
  // Checks the row of the keyboard's `profile`; none when no row stands for it.
  void CheckProfile(int profile);
  int Checked() const { return checked_; }

  const std::vector<ProfileRow>& Rows() const { return rows_; }
  std::vector<std::string> Paths() const;
  ActivateTarget Target(int profile_count) const;

 private:
  std::vector<ProfileRow> rows_;
  int checked_ = -1;
};

}  // namespace kelvoran::ui
