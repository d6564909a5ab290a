// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers shared by the text tests: a private temporary folder and whole-file
// reads and writes that do not go through the code under test.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kelvoran::text::testing {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
std::string ReadBytes(const std::filesystem::path& path);

// UTF-16LE with byte-order mark, from UTF-8.
std::string Utf16File(std::string_view utf8);

// Names in `folder`, sorted.
std::string ListFolder(const std::filesystem::path& folder);

}  // namespace kelvoran::text::testing
