// SPDX-License-Identifier: GPL-3.0-or-later
// The two ways a command ends early. Thrown inside the tool's one thread and
// caught in main, which turns them into the exit status and one stderr line.
#pragma once

#include <stdexcept>
#include <string>

namespace kelvoran::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // keyboard absent, silent, or an operation failed
inline constexpr int kExitUsage = 2;

// The command line is wrong; nothing was sent.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The keyboard or a file let the command down.
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace kelvoran::cli
