// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's on-screen keyboard, which the key editor only starts: the
// first one installed on PATH, started detached unless one already runs.
#pragma once

#include <QString>

#include <functional>

namespace kelvoran::ui {

struct OnScreenKeyboard {
  // The program's full path; empty when none is installed.
  std::function<QString()> find;
  // Whether a program of this file name runs already.
  std::function<bool(const QString& program)> running;
  // Starts it without a shell; false when it could not start.
  std::function<bool(const QString& program)> start;

  // The programs of this desktop (onboard, florence), looked up on PATH and
  // in /proc.
  static OnScreenKeyboard System();
};

}  // namespace kelvoran::ui
