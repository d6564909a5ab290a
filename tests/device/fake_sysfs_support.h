// SPDX-License-Identifier: GPL-3.0-or-later
// A fake sysfs tree in a temporary folder, laid out as the kernel does it
// (class/hidraw/<node> -> devices/.../hidraw/<node>, whose "device" link
// leads to the HID device with its uevent and report_descriptor), and
// socket pairs standing in for the /dev/hidrawN nodes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "device/hidraw_backend.h"

namespace kelvoran::device::testing {

class FakeSysfs {
 public:
  FakeSysfs();
  ~FakeSysfs();
  FakeSysfs(const FakeSysfs&) = delete;
  FakeSysfs& operator=(const FakeSysfs&) = delete;

  static std::string Uevent(uint16_t vendor_id, uint16_t product_id);

  // Adds node `name`; a missing uevent or descriptor leaves that file out.
  // Returns the node's folder as udev names it (under devices/).
  std::filesystem::path AddNode(const std::string& name, std::optional<std::string> uevent,
                                std::optional<std::vector<uint8_t>> descriptor);

  std::filesystem::path Root() const { return root_; }
  std::filesystem::path SysRoot() const { return root_ / "sys"; }
  std::filesystem::path DevRoot() const { return root_ / "dev"; }
  std::string DevPath(const std::string& name) const { return (DevRoot() / name).string(); }

  // Options for a backend on this tree whose opener hands out one end of
  // the node's socket pair (a fresh duplicate per open).
  HidrawBackendOptions BackendOptions();
  // The device's end of the node's socket pair; -1 once closed.
  int Peer(const std::string& name);
  void ClosePeer(const std::string& name);
  std::vector<std::pair<std::string, int>> OpenCalls() const;

 private:
  struct Pair {
    int host = -1;
    int peer = -1;
  };
  int Open(const std::string& path, int flags);

  std::filesystem::path root_;
  mutable std::mutex mutex_;
  std::map<std::string, Pair> pairs_;
  std::vector<std::pair<std::string, int>> open_calls_;
  int next_device_ = 1;
};

}  // namespace kelvoran::device::testing
