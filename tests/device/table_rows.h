// SPDX-License-Identifier: GPL-3.0-or-later
// Rows of case tables print as their names in test output.
#pragma once

#include <concepts>
#include <ostream>
#include <string>

namespace kelvoran::device::testing {

template <typename Row>
requires requires(const Row& row) {
  { row.name } -> std::convertible_to<std::string>;
}
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

}  // namespace kelvoran::device::testing
