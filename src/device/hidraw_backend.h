// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux HID backend: interfaces are the kernel's hidraw nodes, listed
// from sysfs and opened as /dev/hidrawN. The sysfs root, the device folder
// and the function that opens a node can be replaced, so tests run this code
// on a fake sysfs tree with socket pairs standing in for the nodes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/hid_backend.h"

namespace kelvoran::device {

// Opens a device node as open(2) would (the flags include O_CLOEXEC); returns
// a file descriptor the caller owns, or -1 with errno set.
using NodeOpener = std::function<int(const std::string& path, int flags)>;

struct HidrawBackendOptions {
  std::filesystem::path sysfs_root = "/sys";
  std::filesystem::path dev_root = "/dev";
  NodeOpener opener;  // empty: open(2)
};

class HidrawBackend final : public HidBackend {
 public:
  explicit HidrawBackend(HidrawBackendOptions options = {});

  // Every node under <sysfs>/class/hidraw in number order; a missing class
  // folder means no HID interfaces. An entry whose IDs cannot be read is
  // skipped.
  std::optional<std::vector<HidInterfaceEntry>> ListInterfaces() override;
  // `path` must name a node in the device folder that sysfs lists.
  std::unique_ptr<HidConnection> Open(const std::string& path, HidOpenMode mode,
                                      std::error_code& error) override;
  // inotify on the device folder; nullptr when it cannot be set up.
  std::unique_ptr<HidChangeWatch> WatchChanges() override;

 private:
  HidrawBackendOptions options_;
};

// What sysfs says about one hidraw node (<sysfs>/class/hidraw/<name>).
struct HidrawIds {
  uint16_t bus = 0;
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
};

// From the "HID_ID=bus:vendor:product" line of device/uevent.
std::optional<HidrawIds> ReadHidrawIds(const std::filesystem::path& node_dir);
// The raw bytes of device/report_descriptor; nullopt when unreadable, empty
// or longer than a descriptor can be.
std::optional<std::vector<uint8_t>> ReadHidrawDescriptor(const std::filesystem::path& node_dir);
// Parses one uevent file's contents; exposed for tests.
std::optional<HidrawIds> ParseHidIdLine(const std::string& uevent);

}  // namespace kelvoran::device
