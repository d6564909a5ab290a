// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/fake_sysfs_support.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kelvoran::device::testing {

namespace fs = std::filesystem;

// The temporary tree is created on construction, and the destructor removes all of it, including
// any files a test wrote inside.
FakeSysfs::FakeSysfs() {
  // mkdtemp needs a writable buffer whose trailing XXXXXX it replaces in place with a unique name,
  // so this string becomes the root's path.
  std::string pattern = (fs::temp_directory_path() / "kelvoran-sysfs-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  root_ = pattern;
  fs::create_directories(SysRoot() / "class" / "hidraw");
  fs::create_directories(DevRoot());
}

FakeSysfs::~FakeSysfs() {
  // Ends already closed by ClosePeer hold -1 and are skipped, so no descriptor is closed twice.
  for (auto& [name, pair] : pairs_) {
    if (pair.host >= 0) {
      ::close(pair.host);
    }
    if (pair.peer >= 0) {
      ::close(pair.peer);
    }
  }
  // The error_code overload keeps the destructor from throwing if removal fails.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

std::string FakeSysfs::Uevent(uint16_t vendor_id, uint16_t product_id) {
  char line[64];
  // Each ID is printed as eight upper-case hex digits after bus 0003; for example, 0x320F and
  // 0x5000 give HID_ID=0003:0000320F:00005000.
  std::snprintf(line, sizeof line, "HID_ID=0003:%08X:%08X\n", vendor_id, product_id);
  return "DRIVER=hid-generic\n" + std::string(line) + "HID_NAME=Test Device\n";
}

fs::path FakeSysfs::AddNode(const std::string& name, std::optional<std::string> uevent,
                            std::optional<std::vector<uint8_t>> descriptor) {
  char hid_name[32];
  // The counter gives every node its own HID device folder: the first lands in 0003:0000:0000.0001
  // and the second in 0003:0000:0000.0002, so two nodes never share a uevent or descriptor.
  std::snprintf(hid_name, sizeof hid_name, "0003:0000:0000.%04X", next_device_++);
  const fs::path hid_dir = SysRoot() / "devices" / "usb1" / hid_name;
  const fs::path node_dir = hid_dir / "hidraw" / name;
  fs::create_directories(node_dir);
  // The relative link climbs out of hidraw/<name> into the HID device folder that holds uevent and
  // report_descriptor.
  fs::create_directory_symlink("../..", node_dir / "device");
  fs::create_directory_symlink(fs::relative(node_dir, SysRoot() / "class" / "hidraw"),
                               SysRoot() / "class" / "hidraw" / name);
  if (uevent) {
    std::ofstream(hid_dir / "uevent") << *uevent;
  }
  if (descriptor) {
    std::ofstream out(hid_dir / "report_descriptor", std::ios::binary);
    out.write(reinterpret_cast<const char*>(descriptor->data()),
              static_cast<std::streamsize>(descriptor->size()));
  }
  int fds[2];
  // SOCK_SEQPACKET keeps message boundaries, so each send arrives whole as one report, as reads
  // from a hidraw node do.
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
    throw std::runtime_error("socketpair failed");
  }
  std::lock_guard lock(mutex_);
  pairs_[name] = Pair{fds[0], fds[1]};
  return node_dir;
}

HidrawBackendOptions FakeSysfs::BackendOptions() {
  HidrawBackendOptions options;
  options.sysfs_root = SysRoot();
  options.dev_root = DevRoot();
  // The opener captures this, so the options and any backend built from them must not outlive this
  // FakeSysfs.
  options.opener = [this](const std::string& path, int flags) { return Open(path, flags); };
  return options;
}

int FakeSysfs::Open(const std::string& path, int flags) {
  std::lock_guard lock(mutex_);
  // Every call is recorded, failed ones included, so tests can inspect the flags the backend
  // passed.
  open_calls_.emplace_back(path, flags);
  const std::string name = fs::path(path).filename().string();
  auto it = pairs_.find(name);
  // After ClosePeer the node looks gone: -1 with errno ENOENT, as open(2) gives for a missing
  // file.
  if (it == pairs_.end() || it->second.host < 0) {
    errno = ENOENT;
    return -1;
  }
  // Each open gets its own duplicate, so a connection closing its descriptor leaves the kept host
  // end open for later opens.
  return ::fcntl(it->second.host, F_DUPFD_CLOEXEC, 0);
}

int FakeSysfs::Peer(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = pairs_.find(name);
  return it == pairs_.end() ? -1 : it->second.peer;
}

void FakeSysfs::ClosePeer(const std::string& name) {
  std::lock_guard lock(mutex_);
  auto it = pairs_.find(name);
  if (it != pairs_.end() && it->second.peer >= 0) {
    ::close(it->second.peer);
    it->second.peer = -1;
    // The host end we keep for further opens would hold the pair open.
    ::close(it->second.host);
    it->second.host = -1;
  }
}

std::vector<std::pair<std::string, int>> FakeSysfs::OpenCalls() const {
  std::lock_guard lock(mutex_);
  return open_calls_;
}

}  // namespace kelvoran::device::testing
