// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/profiles/profile_rows.h"

namespace kelvoran::ui {

namespace fs = std::filesystem;

// E.g. "/p/q/Game.fwc" gives the name "Game" and the folder "/p/q" with the platform's separator
// added, so RowPath can join folder and name directly.
ProfileRow RowForFile(const fs::path& file) {
  ProfileRow row;
  row.name = file.stem().string();
  row.folder = file.parent_path().string();
  if (row.folder.empty() || row.folder.back() != fs::path::preferred_separator) {
    row.folder += fs::path::preferred_separator;
  }
  return row;
}

// The extension is always ".fwc", whatever the file's own was.
std::string RowPath(const ProfileRow& row) {
  return row.folder + row.name + ".fwc";
}

// A count of zero or less leaves no rows; each row shows the same file and stands for the profile
// of its own index, 0 upwards, and the check is cleared.
void ProfileRows::Fill(const fs::path& working_file, int profile_count) {
  rows_.assign(static_cast<size_t>(profile_count > 0 ? profile_count : 0),
               RowForFile(working_file));
  for (size_t i = 0; i < rows_.size(); ++i) {
    rows_[i].profile = static_cast<int>(i);
  }
  checked_ = -1;
}

void ProfileRows::Append(const fs::path& file) {
  rows_.push_back(RowForFile(file));
}

// E.g. of 4 rows, deleting row 1 selects row 1 (the one that followed), deleting row 3 selects row
// 2; the check moves up with its row, or is cleared when its row is deleted.
int ProfileRows::Delete(int row) {
  const int count = static_cast<int>(rows_.size());
  if (row < 0 || row >= count) {
    return -1;
  }
  rows_.erase(rows_.begin() + row);
  if (checked_ == row) {
    checked_ = -1;
  } else if (checked_ > row) {
    --checked_;
  }
  const int left = count - 1;
  if (left == 0) {
    return -1;
  }
  return row < left ? row : left - 1;
}

void ProfileRows::ToggleCheck(int row) {
  SetChecked(checked_ == row ? -1 : row);
}

void ProfileRows::SetChecked(int row) {
  checked_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
}

void ProfileRows::CheckProfile(int profile) {
  checked_ = -1;
  for (size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].profile == profile) {
      checked_ = static_cast<int>(i);
      return;
    }
  }
}

// One path per row, in row order, each as RowPath builds it.
std::vector<std::string> ProfileRows::Paths() const {
  std::vector<std::string> paths;
  paths.reserve(rows_.size());
  for (const ProfileRow& row : rows_) {
    paths.push_back(RowPath(row));
  }
  return paths;
}

// No check gives a target with neither a profile nor out_of_range set; a checked row with no
// profile, or with one at or above `profile_count`, sets only out_of_range.
ActivateTarget ProfileRows::Target(int profile_count) const {
  ActivateTarget target;
  if (checked_ < 0) {
    return target;
  }
  // A deleted row moves the others up: the row knows its profile, not its place.
  const std::optional<int> profile = rows_[static_cast<size_t>(checked_)].profile;
  if (!profile || *profile >= profile_count) {
    target.out_of_range = true;
    return target;
  }
  target.profile = profile;
  return target;
}

}  // namespace kelvoran::ui
