// SPDX-License-Identifier: GPL-3.0-or-later
// The tool's --json documents. Built as ordered JSON values so members come
// out in the order they are added, which scripts and the README rely on.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kelvoran::cli {

using Json = nlohmann::ordered_json;

// One compact line with its newline. Bytes that are not UTF-8 (a name read
// from the keyboard, a path) become U+FFFD: the document stays valid JSON
// instead of the run failing after the keyboard was already changed.
std::string JsonText(const Json& document);

}  // namespace kelvoran::cli
