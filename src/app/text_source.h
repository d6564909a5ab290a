// SPDX-License-Identifier: GPL-3.0-or-later
// Where the shell's windows get their language texts: one function from a
// text key to its text. The program passes the language lookup; tests pass a
// table.
#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "text/language.h"

namespace kelvoran::app {

using TextSource = std::function<std::string(std::string_view key)>;

// What a lookup gives for a missing file or key.
using text::kMissingText;

// Reads `key` from section "TEXT" of `language_file` afresh on every call, with
// "#Error" for a missing file or key.
TextSource IniTextSource(std::filesystem::path language_file);

// The text of `key` as a QString ("#Error" when `source` is empty).
QString Text(const TextSource& source, std::string_view key);

}  // namespace kelvoran::app
