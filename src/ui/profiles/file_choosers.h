// SPDX-License-Identifier: GPL-3.0-or-later
// The file choosers of the profile manager and the update launcher, as
// functions so tests answer them instead of a modal box. Window thread only.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace kelvoran::ui {

// Shows a chooser starting at `start` (a proposed file or a folder); the
// chosen file, or nothing when the user cancelled.
using FileChooser = std::function<std::optional<std::filesystem::path>(
    QWidget* parent, const std::filesystem::path& start)>;

// A new profile file (".fwc" added when no suffix is typed); an existing
// file is confirmed before it is replaced.
std::optional<std::filesystem::path> ChooseNewProfileFile(QWidget* parent,
                                                          const std::filesystem::path& proposed);
// An existing profile file in `folder`.
std::optional<std::filesystem::path> ChooseProfileFile(QWidget* parent,
                                                       const std::filesystem::path& folder);
// An existing executable file in `folder`.
std::optional<std::filesystem::path> ChooseProgramFile(QWidget* parent,
                                                       const std::filesystem::path& folder);

}  // namespace kelvoran::ui
