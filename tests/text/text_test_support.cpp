// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/text_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "text/unicode.h"

namespace kelvoran::text::testing {

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so it needs the writable buffer of `pattern`;
  // `path_` is set only once the folder exists, and a failure throws before the object is made.
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvoran-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Every filesystem call here takes `error`, so the destructor never throws; a failed step is
  // skipped and the next one still runs.
  std::error_code error;
  // Folders a test made read-only must become writable again to be removed.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, error);
  // The permissions of an entry are added in the body, before increment() tries to descend into
  // it, so the walk can enter folders a test made unreadable.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, error);
       it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
    // Symbolic links are left alone so that no folder outside this one has its permissions
    // changed.
    if (it->is_directory(error) && !it->is_symlink(error)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, error);
    }
  }
  std::filesystem::remove_all(path_, error);
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  // Binary mode writes the bytes unchanged, and trunc replaces any earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state also catches a file that could not be opened, because a write to a closed
  // stream fails.
  if (!out)
    throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A readable marker instead of an exception lets a test's comparison fail with a clear message.
  if (!in)
    return "<missing>";
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Utf16File(std::string_view utf8) {
  return "\xFF\xFE" + Utf8ToUtf16LeBytes(utf8);
}

std::string ListFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  // With `error`, a missing folder gives no entries, so the listing is "".
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    names.push_back(entry.path().filename().string());
  }
  // The sort makes the result independent of directory order: "wskb.ini" and "$Profile0" give
  // "$Profile0 wskb.ini".
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names)
    out += (out.empty() ? "" : " ") + name;
  return out;
}

}  // namespace kelvoran::text::testing
