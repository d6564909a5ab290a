// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/text_source.h"

#include "text/ini_file.h"

namespace kelvoran::app {

TextSource IniTextSource(std::filesystem::path language_file) {
  // The lambda owns the path and rereads the file on each call, so a changed language file shows
  // at the next lookup.
  return [file = std::move(language_file)](std::string_view key) {
    return text::ReadIniValue(file, "TEXT", key, kMissingText);
  };
}

QString Text(const TextSource& source, std::string_view key) {
  // Calling an empty std::function would throw, so an empty source gives kMissingText instead.
  if (!source) {
    return QString::fromUtf8(kMissingText.data(), static_cast<qsizetype>(kMissingText.size()));
  }
  const std::string value = source(key);
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

}  // namespace kelvoran::app
