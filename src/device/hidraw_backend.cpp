// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/hidraw_backend.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <stop_token>
#include <string_view>
#include <utility>

#include "device/device_worker.h"
#include "device/report_descriptor.h"
#include "text/unique_fd.h"

namespace kelvoran::device {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

constexpr std::string_view kNodePrefix = "hidraw";
constexpr size_t kMaxUeventBytes = 16384;

std::error_code LastErrno() {
  return std::error_code(errno, std::generic_category());
}

// Reads a whole small file; nullopt when it cannot be read or holds more than
// `max_bytes` bytes. sysfs attributes report a size that is not their length,
// so read to the end instead of trusting stat.
std::optional<std::vector<uint8_t>> ReadSmallFile(const fs::path& path, size_t max_bytes) {
  text::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.Valid()) {
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[1024];
  for (;;) {
    const ssize_t n = ::read(fd.Get(), chunk, sizeof chunk);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (n == 0) {
      return bytes;
    }
    if (bytes.size() + static_cast<size_t>(n) > max_bytes) {
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

std::optional<uint32_t> ParseHex(std::string_view text) {
  if (text.empty() || text.size() > 8) {
    return std::nullopt;
  }
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// hidraw2 before hidraw10: the kernel's numbering is the system's order.
bool NodeOrder(const HidInterfaceEntry& a, const HidInterfaceEntry& b) {
  auto number = [](const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    uint32_t value = UINT32_MAX;
    std::string_view digits = std::string_view(name).substr(kNodePrefix.size());
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
  };
  const uint32_t na = number(a.path);
  const uint32_t nb = number(b.path);
  return na != nb ? na < nb : a.path < b.path;
}

// "/dev/" and "/dev" name the same folder.
fs::path NormalFolder(const fs::path& folder) {
  fs::path normal = folder.lexically_normal();
  if (!normal.has_filename() && normal != normal.root_path()) {
    normal = normal.parent_path();
  }
  return normal;
}

bool IsNodeName(const std::string& name) {
  return name.size() > kNodePrefix.size() && name.starts_with(kNodePrefix) &&
         name.find('/') == std::string::npos;
}

// The descriptor straight from the node, for kernels or sysfs trees without
// the report_descriptor attribute.
std::optional<std::vector<uint8_t>> DescriptorFromNode(int fd) {
  int size = 0;
  if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) < 0 || size <= 0 ||
      static_cast<size_t>(size) > kMaxDescriptorBytes) {
    return std::nullopt;
  }
  hidraw_report_descriptor descriptor{};
  descriptor.size = static_cast<uint32_t>(size);
  if (::ioctl(fd, HIDIOCGRDESC, &descriptor) < 0) {
    return std::nullopt;
  }
  return std::vector<uint8_t>(descriptor.value, descriptor.value + descriptor.size);
}

class HidrawConnection final : public HidConnection {
 public:
  HidrawConnection(text::UniqueFd fd, text::UniqueFd cancel, HidAttributes attributes,
                   std::vector<uint8_t> descriptor)
      : fd_(std::move(fd)),
        cancel_(std::move(cancel)),
        attributes_(attributes),
        descriptor_(std::move(descriptor)) {}

  HidAttributes Attributes() const override { return attributes_; }
  std::vector<uint8_t> ReportDescriptor() const override { return descriptor_; }

  TransferResult Read(std::span<uint8_t> buffer, milliseconds timeout) override {
    const Deadline deadline(timeout);
    for (;;) {
      const TransferStatus wait = Wait(POLLIN, deadline);
      if (wait != TransferStatus::kOk) {
        return {wait, 0};
      }
      const ssize_t n = ::read(fd_.Get(), buffer.data(), buffer.size());
      if (n > 0) {
        return {TransferStatus::kOk, static_cast<size_t>(n)};
      }
      // hidraw never delivers an empty report; 0 is end of file (the node or
      // its stand-in went away).
      if (n == 0) {
        return {TransferStatus::kFailed, 0};
      }
      if (errno != EINTR && errno != EAGAIN) {
        return {TransferStatus::kFailed, 0};  // ENODEV, EIO: unplugged
      }
    }
  }

  // hidraw's write waits inside the kernel until the USB transfer is done or
  // the USB core's own time-out passes, whatever O_NONBLOCK says, and poll
  // always reports the node writable. So the time-out bounds the wait before
  // the write, and a cancel cannot cut a write short.
  TransferResult Write(std::span<const uint8_t> report, milliseconds timeout) override {
    const Deadline deadline(timeout);
    for (;;) {
      const TransferStatus wait = Wait(POLLOUT, deadline);
      if (wait != TransferStatus::kOk) {
        return {wait, 0};
      }
      const ssize_t n = ::write(fd_.Get(), report.data(), report.size());
      if (n >= 0) {
        // hidraw writes a report whole or not at all.
        if (static_cast<size_t>(n) == report.size()) {
          return {TransferStatus::kOk, report.size()};
        }
        return {TransferStatus::kFailed, 0};
      }
      if (errno != EINTR && errno != EAGAIN) {
        return {TransferStatus::kFailed, 0};
      }
    }
  }

  void Cancel() override {
    cancelled_.store(true);
    const uint64_t one = 1;
    // The counter stays set, so every later wait sees it at once; a full
    // counter (EAGAIN) is just as set.
    [[maybe_unused]] const ssize_t n = ::write(cancel_.Get(), &one, sizeof one);
  }

  // Every opener of the node shares its inode, so this flock meets the one
  // of another user's program too. It belongs to this open file: closing
  // the connection lets go of it as well.
  NodeLockResult TryLockNode() override {
    for (;;) {
      if (::flock(fd_.Get(), LOCK_EX | LOCK_NB) == 0) {
        return NodeLockResult::kLocked;
      }
      if (errno == EWOULDBLOCK) {
        return NodeLockResult::kBusy;
      }
      if (errno != EINTR) {
        return NodeLockResult::kUnsupported;
      }
    }
  }

  void UnlockNode() override { ::flock(fd_.Get(), LOCK_UN); }

 private:
  class Deadline {
   public:
    explicit Deadline(milliseconds timeout)
        : forever_(timeout < milliseconds::zero()), end_(steady_clock::now() + timeout) {}
    // Milliseconds left for poll(), rounded up; -1 waits for ever.
    int PollTimeout() const {
      if (forever_) {
        return -1;
      }
      const auto left = end_ - steady_clock::now();
      if (left <= steady_clock::duration::zero()) {
        return 0;
      }
      const auto ms = std::chrono::ceil<milliseconds>(left).count();
      return static_cast<int>(std::min<decltype(ms)>(ms, INT32_MAX));
    }

   private:
    bool forever_;
    steady_clock::time_point end_;
  };

  // Waits until the node is ready for `events`, the cancel counter is set,
  // the node fails or the deadline passes. Hang-up and errors are reported
  // by poll itself; we do not rely on O_NONBLOCK reads to notice a
  // disconnection, as some kernels just keep answering EAGAIN.
  TransferStatus Wait(short events, const Deadline& deadline) {
    if (cancelled_.load()) {
      return TransferStatus::kCancelled;
    }
    for (;;) {
      pollfd fds[2] = {{fd_.Get(), events, 0}, {cancel_.Get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, deadline.PollTimeout());
      if (ready < 0) {
        if (errno == EINTR) {
          continue;
        }
        return TransferStatus::kFailed;
      }
      if (ready == 0) {
        return TransferStatus::kTimedOut;
      }
      if ((fds[1].revents & POLLIN) != 0) {
        return TransferStatus::kCancelled;
      }
      if ((fds[0].revents & events) != 0) {
        return TransferStatus::kOk;
      }
      if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
        return TransferStatus::kFailed;
      }
    }
  }

  text::UniqueFd fd_;
  text::UniqueFd cancel_;
  HidAttributes attributes_;
  std::vector<uint8_t> descriptor_;
  std::atomic<bool> cancelled_{false};
};

// Watches the device folder: udev creates and removes the hidraw nodes there
// and sets their access rights, so every arrival, removal and change of
// rights of an interface passes through it.
class DevFolderWatch final : public HidChangeWatch {
 public:
  explicit DevFolderWatch(text::UniqueFd inotify) : inotify_(std::move(inotify)) {}

  bool Wait(milliseconds timeout, std::stop_token stop) override {
    text::UniqueFd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.Valid()) {
      return PauseAfterError(timeout, stop);
    }
    std::stop_callback on_stop(stop, [&wake] {
      const uint64_t one = 1;
      (void)!::write(wake.Get(), &one, sizeof one);
    });
    const auto end = steady_clock::now() + timeout;
    while (!stop.stop_requested()) {
      pollfd fds[2] = {{inotify_.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
      const int ready = ::poll(fds, 2, PollTimeout(timeout, end));
      if (ready < 0 && errno != EINTR) {
        return PauseAfterError(timeout, stop);
      }
      if (ready == 0) {
        return false;
      }
      if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        return false;
      }
      if (ready > 0 && DrainNodeEvents()) {
        return true;
      }
    }
    return false;
  }

 private:
  static int PollTimeout(milliseconds timeout, steady_clock::time_point end) {
    if (timeout < milliseconds::zero()) {
      return -1;
    }
    const auto left = std::chrono::ceil<milliseconds>(end - steady_clock::now()).count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, INT32_MAX));
  }

  // A broken watch must not spin: wait as a watch-less caller would, then
  // let the caller look.
  static bool PauseAfterError(milliseconds timeout, std::stop_token stop) {
    constexpr milliseconds kErrorPause{1000};
    const milliseconds pause =
        timeout < milliseconds::zero() ? kErrorPause : std::min(timeout, kErrorPause);
    return SleepUnlessStopped(std::move(stop), pause);
  }

  // True when a queued event names a hidraw node or events were lost.
  bool DrainNodeEvents() {
    alignas(inotify_event) char buffer[4096];
    bool relevant = false;
    for (;;) {
      const ssize_t n = ::read(inotify_.Get(), buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return relevant;
      }
      for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if ((event->mask & IN_Q_OVERFLOW) != 0 ||
            (event->len > 0 && IsNodeName(std::string(event->name)))) {
          relevant = true;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  text::UniqueFd inotify_;
};

int OpenFlags(const HidOpenMode& mode) {
  // hidraw has no share modes: `exclusive` cannot be honoured and is ignored.
  int flags = O_CLOEXEC;
  if (mode.read && mode.write) {
    flags |= O_RDWR;
  } else if (mode.read) {
    flags |= O_RDONLY;
  } else if (mode.write) {
    flags |= O_WRONLY;
  } else {
    flags |= O_PATH;  // an existence check: the driver's open is not even called
  }
  return flags;
}

int DefaultOpen(const std::string& path, int flags) {
  for (;;) {
    const int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != EINTR) {
      return fd;
    }
  }
}

}  // namespace

std::optional<HidrawIds> ParseHidIdLine(const std::string& uevent) {
  constexpr std::string_view kKey = "HID_ID=";
  std::string_view rest(uevent);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    if (!line.starts_with(kKey)) {
      continue;
    }
    line.remove_prefix(kKey.size());
    const size_t first = line.find(':');
    const size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) {
      return std::nullopt;
    }
    const auto bus = ParseHex(line.substr(0, first));
    const auto vendor = ParseHex(line.substr(first + 1, second - first - 1));
    const auto product = ParseHex(line.substr(second + 1));
    if (!bus || !vendor || !product || *bus > 0xFFFF) {
      return std::nullopt;
    }
    // The kernel keeps 32 bits; USB and Bluetooth IDs are the low 16.
    return HidrawIds{static_cast<uint16_t>(*bus), static_cast<uint16_t>(*vendor & 0xFFFF),
                     static_cast<uint16_t>(*product & 0xFFFF)};
  }
  return std::nullopt;
}

std::optional<HidrawIds> ReadHidrawIds(const fs::path& node_dir) {
  const auto bytes = ReadSmallFile(node_dir / "device" / "uevent", kMaxUeventBytes);
  if (!bytes) {
    return std::nullopt;
  }
  return ParseHidIdLine(std::string(bytes->begin(), bytes->end()));
}

std::optional<std::vector<uint8_t>> ReadHidrawDescriptor(const fs::path& node_dir) {
  auto bytes = ReadSmallFile(node_dir / "device" / "report_descriptor", kMaxDescriptorBytes);
  if (!bytes || bytes->empty()) {
    return std::nullopt;
  }
  return bytes;
}

HidrawBackend::HidrawBackend(HidrawBackendOptions options) : options_(std::move(options)) {
  if (!options_.opener) {
    options_.opener = DefaultOpen;
  }
}

std::unique_ptr<HidChangeWatch> HidrawBackend::WatchChanges() {
  text::UniqueFd inotify(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
  if (!inotify.Valid()) {
    return nullptr;
  }
  constexpr uint32_t kNodeEvents = IN_CREATE | IN_DELETE | IN_ATTRIB | IN_MOVED_TO | IN_MOVED_FROM;
  if (::inotify_add_watch(inotify.Get(), options_.dev_root.c_str(), kNodeEvents) < 0) {
    return nullptr;
  }
  return std::make_unique<DevFolderWatch>(std::move(inotify));
}

std::optional<std::vector<HidInterfaceEntry>> HidrawBackend::ListInterfaces() {
  const fs::path class_dir = options_.sysfs_root / "class" / "hidraw";
  std::vector<HidInterfaceEntry> entries;
  std::error_code error;
  fs::directory_iterator it(class_dir, error);
  if (error) {
    // The class appears with the first HID device: no folder, no interfaces.
    if (error == std::errc::no_such_file_or_directory) {
      return entries;
    }
    return std::nullopt;
  }
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) {
      return std::nullopt;
    }
    const std::string name = it->path().filename().string();
    if (!IsNodeName(name)) {
      continue;
    }
    const std::optional<HidrawIds> ids = ReadHidrawIds(it->path());
    if (!ids) {
      continue;  // gone or unreadable: not listed
    }
    entries.push_back(
        HidInterfaceEntry{(options_.dev_root / name).string(), ids->vendor_id, ids->product_id});
  }
  if (error) {
    return std::nullopt;
  }
  std::sort(entries.begin(), entries.end(), NodeOrder);
  return entries;
}

std::unique_ptr<HidConnection> HidrawBackend::Open(const std::string& path, HidOpenMode mode,
                                                   std::error_code& error) {
  error.clear();
  const fs::path node(path);
  const std::string name = node.filename().string();
  if (NormalFolder(node.parent_path()) != NormalFolder(options_.dev_root) || !IsNodeName(name)) {
    error = std::make_error_code(std::errc::invalid_argument);
    return nullptr;
  }
  const fs::path node_dir = options_.sysfs_root / "class" / "hidraw" / name;
  const std::optional<HidrawIds> ids = ReadHidrawIds(node_dir);
  if (!ids) {
    error = std::make_error_code(std::errc::no_such_device);
    return nullptr;
  }
  const int flags = OpenFlags(mode);
  text::UniqueFd fd(options_.opener(path, flags));
  if (!fd.Valid()) {
    error = LastErrno();
    return nullptr;
  }
  std::optional<std::vector<uint8_t>> descriptor = ReadHidrawDescriptor(node_dir);
  if (!descriptor && (flags & O_PATH) == 0) {
    descriptor = DescriptorFromNode(fd.Get());
  }
  if (!descriptor) {
    error = std::make_error_code(std::errc::io_error);
    return nullptr;
  }
  if ((flags & O_PATH) == 0) {
    const int status = ::fcntl(fd.Get(), F_GETFL);
    if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status | O_NONBLOCK) < 0) {
      error = LastErrno();
      return nullptr;
    }
  }
  text::UniqueFd cancel(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!cancel.Valid()) {
    error = LastErrno();
    return nullptr;
  }
  // hidraw does not give the device's version number.
  const HidAttributes attributes{ids->vendor_id, ids->product_id, 0};
  return std::make_unique<HidrawConnection>(std::move(fd), std::move(cancel), attributes,
                                            std::move(*descriptor));
}

}  // namespace kelvoran::device
