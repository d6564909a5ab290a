// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/sim_support.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace kelvoran::sim::testing {

// Adds bytes 3 through 63 in an unsigned accumulator and keeps the low 16 bits. At most 61 × 255 =
// 15555, so the sum always fits. Bytes 1 and 2, which hold the checksum, lie outside the range, so
// the sum can be taken before they are filled.
uint16_t SumOfBytes3To63(std::span<const uint8_t, 64> report) {
  unsigned sum = 0;
  for (size_t i = 3; i < 64; ++i) {
    sum += report[i];
  }
  return static_cast<uint16_t>(sum);
}

// Fills the header and payload first and sums last, because the checksum covers the command,
// length, offset, status and payload. Changing any of those after the sum would break it. The
// offset is stored little-endian: 0x0138 gives byte 5 = 0x38 and byte 6 = 0x01. `length` is
// written as given and is not derived from `payload`.
Report64 BuildRequest(uint8_t command, uint8_t length, uint16_t offset,
                      std::span<const uint8_t> payload) {
  Report64 report{};
  report[0] = 4;
  report[3] = command;
  report[4] = length;
  report[5] = static_cast<uint8_t>(offset & 0xFF);
  report[6] = static_cast<uint8_t>(offset >> 8);
  report[7] = 0;
  // Copies at most 56 bytes, because bytes 8..63 hold exactly 56. A longer payload is cut rather
  // than written past the 64-byte report.
  std::copy_n(payload.begin(), std::min<size_t>(payload.size(), 56), report.begin() + 8);
  uint16_t sum = SumOfBytes3To63(report);
  report[1] = static_cast<uint8_t>(sum & 0xFF);
  report[2] = static_cast<uint8_t>(sum >> 8);
  return report;
}

// Bytes 1 and 2 stay zero, so no checksum is carried, and every byte after 4 stays zero too.
Report64 BuildBootLoaderRequest() {
  Report64 report{};
  report[0] = 4;
  report[3] = kCmdBootLoader;
  report[4] = kCmdBootLoader;
  return report;
}

// Opens the vendor path for reading and writing. On failure it throws with the system error text,
// so a test stops here instead of later using an empty connection_.
VendorLink::VendorLink(SimulatedHidBackend& backend) {
  std::error_code error;
  connection_ = backend.Open(backend.PathOf(SimInterface::kVendor),
                             device::HidOpenMode{.read = true, .write = true}, error);
  if (!connection_) {
    throw std::runtime_error("cannot open the vendor interface: " + error.message());
  }
}

// The write always uses kTransferTimeout; only the read uses the caller's `timeout`. A read
// shorter than 64 bytes counts as no answer, so a returned report is always complete.
std::optional<Report64> VendorLink::Transact(const Report64& request,
                                             std::chrono::milliseconds timeout) {
  if (!connection_->Write(request, kTransferTimeout).ok()) {
    return std::nullopt;
  }
  Report64 answer{};
  device::TransferResult read = connection_->Read(answer, timeout);
  if (!read.ok() || read.bytes != answer.size()) {
    return std::nullopt;
  }
  return answer;
}

// -1 cannot be mistaken for a status, because StatusOf yields a uint8_t in 0..255.
int VendorLink::Status(const Report64& request) {
  std::optional<Report64> answer = Transact(request);
  return answer ? StatusOf(*answer) : -1;
}

// `out` is resized and zeroed first. After a failure, chunks before the failing one stay filled
// and the rest stay zero. Example: total 130 at base 0 sends offsets 0, 56 and 112 with lengths
// 56, 56 and 18. The offset is cast to 16 bits, so base + position wraps above 65535.
bool VendorLink::ReadChunked(uint8_t command, uint16_t base, size_t total, Bytes& out,
                             std::vector<uint16_t>* offsets) {
  out.assign(total, 0);
  for (size_t position = 0; position < total; position += 56) {
    auto length = static_cast<uint8_t>(std::min<size_t>(56, total - position));
    auto offset = static_cast<uint16_t>(base + position);
    if (offsets != nullptr) {
      offsets->push_back(offset);
    }
    std::optional<Report64> answer = Transact(BuildRequest(command, length, offset));
    // Only statuses 0xFE and 0xFF count as errors; every other status is accepted and its payload
    // copied.
    if (!answer || StatusOf(*answer) == 0xFE || StatusOf(*answer) == 0xFF) {
      return false;
    }
    // Takes only `length` bytes from the answer's payload at byte 8, so padding in the last,
    // shorter chunk never reaches `out`.
    std::copy_n(answer->begin() + 8, length, out.begin() + static_cast<std::ptrdiff_t>(position));
  }
  return true;
}

// Chunks the same way as ReadChunked. An empty span sends nothing and returns true. It stops at
// the first failing chunk, and chunks already acknowledged stay written in the keyboard's memory.
bool VendorLink::WriteChunked(uint8_t command, uint16_t base, std::span<const uint8_t> bytes) {
  for (size_t position = 0; position < bytes.size(); position += 56) {
    auto length = static_cast<uint8_t>(std::min<size_t>(56, bytes.size() - position));
    int status = Status(BuildRequest(command, length, static_cast<uint16_t>(base + position),
                                     bytes.subspan(position, length)));
    if (status < 0 || status == 0xFE || status == 0xFF) {
      return false;
    }
  }
  return true;
}

// Opened read-only, because this interface is only read for notifications.
std::unique_ptr<device::HidConnection> OpenConsumer(SimulatedHidBackend& backend) {
  std::error_code error;
  auto connection = backend.Open(backend.PathOf(SimInterface::kConsumer),
                                 device::HidOpenMode{.read = true}, error);
  if (!connection) {
    throw std::runtime_error("cannot open the consumer interface: " + error.message());
  }
  return connection;
}

// Accepts only a read of exactly 3 bytes whose first byte is 3; any other read counts as no
// notification. The value is little-endian from bytes 1 and 2, so 03 E9 00 gives 0x00E9.
std::optional<uint16_t> NextNotification(device::HidConnection& consumer,
                                         std::chrono::milliseconds timeout) {
  std::array<uint8_t, 64> buffer{};
  device::TransferResult read = consumer.Read(buffer, timeout);
  if (!read.ok() || read.bytes != 3 || buffer[0] != 3) {
    return std::nullopt;
  }
  return static_cast<uint16_t>(buffer[1] | (buffer[2] << 8));
}

// Follows kAllAreas order, so two snapshots compare area by area with ==.
std::vector<Bytes> SnapshotAreas(const SimulatedKeyboard& keyboard) {
  std::vector<Bytes> areas;
  for (Area area : kAllAreas) {
    areas.push_back(keyboard.AreaBytes(area));
  }
  return areas;
}

// Polls WaitingTransfers with yield rather than sleeping. It returns true at once if `count` is
// already reached, and false once kHangGuard (5 s) has passed.
bool AwaitWaitingTransfers(const SimulatedHidBackend& backend, size_t count) {
  auto give_up = std::chrono::steady_clock::now() + kHangGuard;
  while (backend.WaitingTransfers() < count) {
    if (std::chrono::steady_clock::now() > give_up) {
      return false;
    }
    std::this_thread::yield();
  }
  return true;
}

// mkdtemp replaces the trailing XXXXXX inside the string's own buffer and creates the folder with
// mode 0700. That is why pattern.data() is passed and path_ is taken from `pattern` afterwards. On
// failure errno is thrown as a system_error.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvoran-sim-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

// Uses the error_code overload so the destructor never throws; a failed removal is ignored.
TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace kelvoran::sim::testing
