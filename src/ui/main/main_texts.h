// SPDX-License-Identifier: GPL-3.0-or-later
// The language texts the main window and its panel read: one lookup per
// section of the language file, each for the language in use.
#pragma once

#include <QString>

#include <string_view>

#include "model/key_table.h"

namespace kelvoran::ui {

struct MainTexts {
  model::TextLookup text;   // section "TEXT"
  model::TextLookup light;  // section "LIGHT"
  model::TextLookup mode;   // section "MODE"
};

// The text of `key` ("#Error" when the lookup is missing).
inline QString TextOf(const model::TextLookup& lookup, std::string_view key) {
  if (!lookup) {
    return QString::fromLatin1(model::kMissingText.data(),
                               static_cast<qsizetype>(model::kMissingText.size()));
  }
  return QString::fromStdString(lookup(key));
}

}  // namespace kelvoran::ui
