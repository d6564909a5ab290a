// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoran-hidraw-class SYSFS-PATH
//
// Run by udev (IMPORT{program}) with the sysfs folder of one hidraw node.
// Prints KELVORAN_ACCESS=1 when the logged-in user may open the node, else
// KELVORAN_ACCESS=0 (so a stale value from an earlier event never stays).
#include <cstdio>
#include <filesystem>
#include <string>

#include "device/hidraw_access.h"

int main(int argc, char** argv) {
  if (argc != 2 || argv[1][0] != '/') {
    std::fprintf(stderr, "usage: kelvoran-hidraw-class /sys/<path of a hidraw node>\n");
    return 2;
  }
  const auto access = kelvoran::device::DecideHidrawAccess(std::filesystem::path(argv[1]));
  const bool allowed = access == kelvoran::device::HidrawAccess::kAllowed;
  std::printf("KELVORAN_ACCESS=%d\n", allowed ? 1 : 0);
  std::fprintf(stderr, "kelvoran-hidraw-class: %s: %s\n", argv[1],
               std::string(kelvoran::device::HidrawAccessText(access)).c_str());
  return 0;
}
