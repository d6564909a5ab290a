// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/json_output.h"

namespace kelvoran::cli {

std::string JsonText(const Json& document) {
  return document.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
}

}  // namespace kelvoran::cli
