// SPDX-License-Identifier: GPL-3.0-or-later
// Key buttons of the main window by the names a user types ("ESC", "SPACE",
// "G3"), so a test says which key it means.
#pragma once

#include <string_view>

#include "model/key_table.h"
#include "ui/main/main_window.h"

inline kelvoran::ui::SkinButton* KeyButtonNamed(kelvoran::ui::MainWindow& window,
                                                std::string_view name) {
  const auto code = kelvoran::model::FindKeyByName(name, {});
  return code ? window.KeyButtonOf(*code) : nullptr;
}
