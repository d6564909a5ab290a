// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/simulated_keyboard.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

#include "text/atomic_file.h"

namespace kelvoran::sim {
namespace {

using device::Command;
using device::kPayloadSize;
using device::kReportSize;

// Byte positions in a 64-byte report: byte 0 is the report ID, the checksum sits little-endian in
// bytes 1 and 2, then come the command, the length, the offset (little-endian in bytes 5 and 6),
// the status and the payload from byte 8.
constexpr size_t kChecksumAt = 1;
constexpr size_t kCommandAt = 3;
constexpr size_t kLengthAt = 4;
constexpr size_t kOffsetAt = 5;
constexpr size_t kStatusAt = 7;
constexpr size_t kPayloadAt = 8;
// The boot-loader request carries this byte twice and no checksum.
constexpr uint8_t kBootLoader = static_cast<uint8_t>(Command::kEnterBootLoader);

constexpr uint8_t Byte(Command command) {
  return static_cast<uint8_t>(command);
}

// Shorter input is zero-padded to a full report and longer input is cut off, so later code can
// index any report byte.
Report ToReport(std::span<const uint8_t> bytes) {
  Report report{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), report.size()), report.begin());
  return report;
}

// Little-endian: bytes 0x34 at kOffsetAt and 0x12 after it give offset 0x1234.
uint16_t OffsetOf(const Report& report) {
  return static_cast<uint16_t>(report[kOffsetAt] | (report[kOffsetAt + 1] << 8));
}

// An answer echoing the request's fields, with the status and an empty
// payload; the checksum is added by Seal once the payload is in place.
Report EchoFields(const Report& request, uint8_t status) {
  // Byte 0 always gets the command report ID, whatever the request carried there.
  Report answer{};
  answer[0] = device::kCommandReportId;
  answer[kCommandAt] = request[kCommandAt];
  answer[kLengthAt] = request[kLengthAt];
  answer[kOffsetAt] = request[kOffsetAt];
  answer[kOffsetAt + 1] = request[kOffsetAt + 1];
  answer[kStatusAt] = status;
  return answer;
}

// Sealing must come last: ReportChecksum starts at byte 3, so writing the sum into bytes 1 and 2
// leaves it valid. A sum of 0x0A3C puts 0x3C in byte 1 and 0x0A in byte 2.
Report Seal(Report answer) {
  uint16_t sum = ReportChecksum(answer);
  answer[kChecksumAt] = static_cast<uint8_t>(sum & 0xFF);
  answer[kChecksumAt + 1] = static_cast<uint8_t>(sum >> 8);
  return answer;
}

// Only these five commands store data; every other command that AreaOfCommand maps is read, so the
// default matrix can only be read over the protocol.
bool IsWriteCommand(uint8_t command) {
  switch (static_cast<Command>(command)) {
    case Command::kWriteDeviceInfo:
    case Command::kWriteParams:
    case Command::kWriteKeyMatrix:
    case Command::kWriteMacroArea:
    case Command::kWriteColours:
      return true;
    default:
      return false;
  }
}

// The sum is taken as size_t so a large offset cannot wrap. For a 44-byte area, offset 40 with
// length 4 fits and length 5 does not.
bool FitsArea(size_t area_size, uint16_t offset, uint8_t length) {
  return length <= kPayloadSize && size_t{offset} + length <= area_size;
}

uint8_t ReadArea(std::span<const uint8_t> area, uint16_t offset, uint8_t length, Report& answer) {
  if (!FitsArea(area.size(), offset, length)) {
    return device::kStatusOutOfRange;
  }
  // The answer's payload stays zero on failure because nothing is copied.
  std::copy_n(area.begin() + offset, length, answer.begin() + kPayloadAt);
  return device::kStatusOk;
}

// The bytes an area name shows, for a const or a mutable memory.
template <typename Memory>
auto AreaSpanOf(Memory& memory, Area area) {
  using Byte = std::conditional_t<std::is_const_v<Memory>, const uint8_t, uint8_t>;
  // The matrix cases rely on kMatrix1..kMatrix3 being consecutive. kMatrix2 gives profile 1, the
  // second kMatrixSize bytes of the matrices. Params shows only its first kParamBlockSize ×
  // kProfileCount bytes.
  switch (area) {
    case Area::kInfo:
      return std::span<Byte>(memory.info);
    case Area::kParams:
      return std::span<Byte>(memory.params).first(kParamBlockSize * kProfileCount);
    case Area::kMatrix1:
    case Area::kMatrix2:
    case Area::kMatrix3: {
      size_t profile = static_cast<size_t>(area) - static_cast<size_t>(Area::kMatrix1);
      return std::span<Byte>(memory.matrices).subspan(profile * kMatrixSize, kMatrixSize);
    }
    case Area::kDefaultMatrix:
      return std::span<Byte>(memory.default_matrix);
    case Area::kMacros:
      return std::span<Byte>(memory.macros);
    case Area::kColours:
      return std::span<Byte>(memory.colours);
  }
  // Reached only for a value outside the enum; it gives an empty span.
  return std::span<Byte>();
}

}  // namespace

// The 16-bit sum wraps modulo 65536. Bytes 0 to 2, the report ID and the checksum itself, are left
// out.
uint16_t ReportChecksum(std::span<const uint8_t, device::kReportSize> report) {
  uint16_t sum = 0;
  for (size_t i = kCommandAt; i < report.size(); ++i) {
    sum = static_cast<uint16_t>(sum + report[i]);
  }
  return sum;
}

std::string_view AreaName(Area area) {
  switch (area) {
    case Area::kInfo:
      return "info";
    case Area::kParams:
      return "params";
    case Area::kMatrix1:
      return "matrix1";
    case Area::kMatrix2:
      return "matrix2";
    case Area::kMatrix3:
      return "matrix3";
    case Area::kDefaultMatrix:
      return "default-matrix";
    case Area::kMacros:
      return "macros";
    case Area::kColours:
      return "colours";
  }
  // A value outside the enum gets an empty name, and AreaFromName never matches it back to an
  // area.
  return "";
}

// Exact, case-sensitive match over kAllAreas; an unknown name gives nullopt.
std::optional<Area> AreaFromName(std::string_view name) {
  for (Area area : kAllAreas) {
    if (AreaName(area) == name) {
      return area;
    }
  }
  return std::nullopt;
}

SimulatedKeyboard::SimulatedKeyboard(KeyboardOptions options)
    : memory_(KeyboardMemory::Factory(options.macro_capacity_units)) {}

// The request is counted under the lock before any check, so stats_.requests also includes
// boot-loader requests and requests with a bad checksum.
RequestOutcome SimulatedKeyboard::HandleRequest(std::span<const uint8_t> request) {
  Report report = ToReport(request);
  uint8_t command = report[kCommandAt];
  std::lock_guard lock(memory_mutex_);
  ++stats_.requests[command];
  // The boot-loader request is recognised by its command and length bytes alone, before the
  // checksum test. It closes any open frame, gets no answer and takes the keyboard off the bus.
  if (command == kBootLoader && report[kLengthAt] == kBootLoader) {
    frame_open_ = false;
    return RequestOutcome{std::nullopt, true};
  }
  // The sent checksum is read little-endian from bytes 1 and 2. On a mismatch the request is
  // rejected and memory is not touched.
  uint16_t sent_sum = static_cast<uint16_t>(report[kChecksumAt] | (report[kChecksumAt + 1] << 8));
  if (sent_sum != ReportChecksum(report)) {
    ++stats_.bad_checksums;
    return RequestOutcome{Seal(EchoFields(report, device::kStatusRejected)), false};
  }
  return RequestOutcome{Execute(report), false};
}

// Static: it takes no lock and changes no counter or memory; it only echoes the request's fields
// with the given status.
Report SimulatedKeyboard::RejectRequest(std::span<const uint8_t> request, uint8_t status) {
  return Seal(EchoFields(ToReport(request), status));
}

// Runs with memory_mutex_ held by HandleRequest. The frame commands only open or close
// frame_open_, and an end with no open frame counts as unmatched. The four commands after them are
// answered OK and do nothing else.
Report SimulatedKeyboard::Execute(const Report& request) {
  uint8_t command = request[kCommandAt];
  uint8_t length = request[kLengthAt];
  uint16_t offset = OffsetOf(request);
  Report answer = EchoFields(request, device::kStatusOk);
  switch (static_cast<Command>(command)) {
    case Command::kBeginWrite:
      frame_open_ = true;
      return Seal(answer);
    case Command::kEndWrite:
      stats_.unmatched_ends += frame_open_ ? 0 : 1;
      frame_open_ = false;
      return Seal(answer);
    case Command::kUnnamed11:
    case Command::kUnnamed12:
    case Command::kTestCommand:
    case Command::kUnnamed14:
      return Seal(answer);
    default:
      break;
  }
  // A command that is not one of those above and has no area is answered kStatusRejected.
  std::optional<std::span<uint8_t>> area = AreaOfCommand(command);
  if (!area) {
    answer[kStatusAt] = device::kStatusRejected;
    return Seal(answer);
  }
  uint8_t status = IsWriteCommand(command) ? WriteArea(command, *area, offset, length, request)
                                           : ReadArea(*area, offset, length, answer);
  // On an out-of-range result the answer is rebuilt from the echoed fields, so its payload is
  // empty.
  if (status == device::kStatusOutOfRange) {
    ++stats_.out_of_range;
    answer = EchoFields(request, status);
  }
  answer[kStatusAt] = status;
  return Seal(answer);
}

// The key-matrix commands address all profiles' matrices as one span, and params is not cut to the
// profile blocks here, so the offset reaches the whole array.
std::optional<std::span<uint8_t>> SimulatedKeyboard::AreaOfCommand(uint8_t command) {
  switch (static_cast<Command>(command)) {
    case Command::kReadDeviceInfo:
    case Command::kWriteDeviceInfo:
      return memory_.info;
    case Command::kReadParams:
    case Command::kWriteParams:
      return memory_.params;
    case Command::kReadKeyMatrix:
    case Command::kWriteKeyMatrix:
      return memory_.matrices;
    case Command::kReadMacroArea:
    case Command::kWriteMacroArea:
      return memory_.macros;
    case Command::kReadDefaultMatrix:
      return memory_.default_matrix;
    case Command::kReadColours:
    case Command::kWriteColours:
      return memory_.colours;
    default:
      return std::nullopt;
  }
}

// For the info block only bytes up to and including kInfoActiveProfile are stored; later bytes are
// dropped and the answer is still OK. Example: offset kInfoActiveProfile−2 and length 5 keeps
// three bytes. An active-profile byte of kProfileCount or more stores nothing and answers out of
// range.
uint8_t SimulatedKeyboard::WriteArea(uint8_t command, std::span<uint8_t> area, uint16_t offset,
                                     uint8_t length, const Report& request) {
  if (!FitsArea(area.size(), offset, length)) {
    return device::kStatusOutOfRange;
  }
  std::span<const uint8_t> payload(request.begin() + kPayloadAt, length);
  if (command == Byte(Command::kWriteDeviceInfo)) {
    // The keyboard takes the active profile from this block; the capacity
    // and the effect list describe its firmware and stay as they are.
    size_t profile_at = kInfoActiveProfile - offset;
    // The offset test runs first because profile_at is an unsigned difference that wraps when the
    // offset lies past kInfoActiveProfile.
    if (offset <= kInfoActiveProfile && profile_at < length &&
        payload[profile_at] >= kProfileCount) {
      return device::kStatusOutOfRange;
    }
    size_t writable_end = std::min<size_t>(size_t{offset} + length, kInfoActiveProfile + 1);
    payload = payload.first(writable_end > offset ? writable_end - offset : 0);
  }
  // A write counts as unframed once it passes the range checks, even if the info trim leaves no
  // bytes to store.
  stats_.unframed_writes += frame_open_ ? 0 : 1;
  std::copy(payload.begin(), payload.end(), area.begin() + offset);
  // Only the bytes actually stored can fire an armed flip.
  FlipIfArmed(area.subspan(offset, payload.size()));
  return device::kStatusOk;
}

// Memory, counters and an armed flip all survive.
void SimulatedKeyboard::PowerCycle() {
  std::lock_guard lock(memory_mutex_);
  frame_open_ = false;
}

std::vector<uint8_t> SimulatedKeyboard::AreaBytes(Area area) const {
  std::lock_guard lock(memory_mutex_);
  std::span<const uint8_t> bytes = AreaSpanOf(memory_, area);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> SimulatedKeyboard::AreaBytes(std::string_view name) const {
  std::optional<Area> area = AreaFromName(name);
  if (!area) {
    return std::nullopt;
  }
  return AreaBytes(*area);
}

// offset > size is tested first so size − offset cannot wrap. Unlike WriteArea, a poke can set the
// info bytes after the active profile, but the capacity byte must equal its present value. Pokes
// change no counter, fire no flip and send no notification.
bool SimulatedKeyboard::PokeArea(Area area, size_t offset, std::span<const uint8_t> bytes) {
  std::lock_guard lock(memory_mutex_);
  std::span<uint8_t> target = AreaSpanOf(memory_, area);
  if (offset > target.size() || bytes.size() > target.size() - offset) {
    return false;
  }
  if (area == Area::kInfo && offset <= kInfoActiveProfile &&
      kInfoActiveProfile - offset < bytes.size() &&
      bytes[kInfoActiveProfile - offset] >= kProfileCount) {
    return false;
  }
  if (area == Area::kInfo && offset <= kInfoMacroCapacity &&
      kInfoMacroCapacity - offset < bytes.size() &&
      bytes[kInfoMacroCapacity - offset] != memory_.info[kInfoMacroCapacity]) {
    return false;  // the capacity is fixed when the keyboard is made
  }
  std::copy(bytes.begin(), bytes.end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
  return true;
}

// Arming replaces any earlier armed byte. The offset is checked now, against the area's current
// size.
bool SimulatedKeyboard::FlipByteAfterWrite(Area area, size_t offset) {
  std::lock_guard lock(memory_mutex_);
  if (offset >= AreaSpanOf(memory_, area).size()) {
    return false;
  }
  flip_after_write_ = ArmedFlip{area, offset};
  return true;
}

// Runs under the memory lock, from WriteArea. The armed byte is inverted after the copy (0x5A
// becomes 0xA5) and disarmed only when a write covers it.
void SimulatedKeyboard::FlipIfArmed(std::span<uint8_t> written) {
  if (!flip_after_write_) {
    return;
  }
  const std::span<uint8_t> target = AreaSpanOf(memory_, flip_after_write_->area);
  if (flip_after_write_->offset >= target.size()) {
    return;
  }
  uint8_t* byte = target.data() + flip_after_write_->offset;
  // Compared as addresses: several areas share one command's memory.
  const auto address = reinterpret_cast<uintptr_t>(byte);
  const auto first = reinterpret_cast<uintptr_t>(written.data());
  // A kWriteKeyMatrix write spans all three matrices, so a flip armed on kMatrix2 fires when the
  // written range covers that byte's address.
  if (address >= first && address - first < written.size()) {
    *byte = static_cast<uint8_t>(~*byte);
    flip_after_write_.reset();
  }
}

int SimulatedKeyboard::ActiveProfile() const {
  std::lock_guard lock(memory_mutex_);
  return memory_.info[kInfoActiveProfile];
}

// Capacity in bytes, taken from the macro area's size, not from the info byte.
size_t SimulatedKeyboard::MacroCapacity() const {
  std::lock_guard lock(memory_mutex_);
  return memory_.macros.size();
}

bool SimulatedKeyboard::FrameOpen() const {
  std::lock_guard lock(memory_mutex_);
  return frame_open_;
}

CommandStats SimulatedKeyboard::Stats() const {
  std::lock_guard lock(memory_mutex_);
  return stats_;
}

void SimulatedKeyboard::ResetStats() {
  std::lock_guard lock(memory_mutex_);
  stats_ = CommandStats{};
}

bool SimulatedKeyboard::PressProfileSwitch(int profile) {
  if (profile < 0 || profile >= static_cast<int>(kProfileCount)) {
    return false;
  }
  {
    std::lock_guard lock(memory_mutex_);
    memory_.info[kInfoActiveProfile] = static_cast<uint8_t>(profile);
  }
  // The notification is sent after the memory lock is released, as the lock order requires.
  Notify(kNotifySettingsChanged);
  return true;
}

void SimulatedKeyboard::PressNextProfile() {
  // From the last profile it wraps back to 0.
  PressProfileSwitch((ActiveProfile() + 1) % static_cast<int>(kProfileCount));
}

void SimulatedKeyboard::PressLightingChange(LightingChange change) {
  {
    std::lock_guard lock(memory_mutex_);
    // The active profile's param block holds the effect in its first byte and the brightness in
    // its second.
    size_t block = memory_.info[kInfoActiveProfile] * kParamBlockSize;
    uint8_t& effect = memory_.params[block];
    uint8_t& brightness = memory_.params[block + 1];
    switch (change) {
      case LightingChange::kNextEffect: {
        auto slots = std::span<const uint8_t>(memory_.info).subspan(kInfoEffectSlots);
        std::vector<uint8_t> offered;
        // The offered effects are the non-zero bytes from kInfoEffectSlots to the end of info.
        // With offered {3, 7, 9}: 7 becomes 9, 9 wraps to 3, and an effect not in the list (5)
        // becomes 3. With none offered, the effect stays.
        std::copy_if(slots.begin(), slots.end(), std::back_inserter(offered),
                     [](uint8_t e) { return e != 0; });
        if (!offered.empty()) {
          auto at = std::find(offered.begin(), offered.end(), effect);
          effect = (at == offered.end() || at + 1 == offered.end()) ? offered.front() : *(at + 1);
        }
        break;
      }
      case LightingChange::kBrightnessUp:
        // Brightness stays within 0..4: 4 stays 4 when raised, 0 stays 0 when lowered, and 6
        // lowered becomes 4.
        brightness = static_cast<uint8_t>(std::min(brightness + 1, 4));
        break;
      case LightingChange::kBrightnessDown:
        brightness = static_cast<uint8_t>(brightness == 0 ? 0 : std::min(brightness - 1, 4));
        break;
    }
  }
  Notify(kNotifySettingsChanged);
}

void SimulatedKeyboard::PressFactoryReset() {
  {
    std::lock_guard lock(memory_mutex_);
    // The factory image is built with the current capacity byte, so the macro area keeps its size.
    // The three profile matrices are refilled from the current default matrix, which is itself
    // kept.
    KeyboardMemory factory = KeyboardMemory::Factory(memory_.info[kInfoMacroCapacity]);
    // The bytes a host can write; capacity and effect list describe the firmware.
    std::copy_n(factory.info.begin(), kInfoActiveProfile + 1, memory_.info.begin());
    memory_.params = factory.params;
    for (size_t profile = 0; profile < kProfileCount; ++profile) {
      std::copy(memory_.default_matrix.begin(), memory_.default_matrix.end(),
                memory_.matrices.begin() + static_cast<std::ptrdiff_t>(profile * kMatrixSize));
    }
    memory_.macros = std::move(factory.macros);
    memory_.colours = factory.colours;
  }
  Notify(kNotifyFactoryReset);
}

void SimulatedKeyboard::SendNotification(uint16_t value) {
  Notify(value);
}

void SimulatedKeyboard::SetNotificationSink(NotificationSink sink) {
  // The sink is swapped under the same lock Notify holds while it runs, so a sink being replaced
  // is never mid-call.
  std::lock_guard lock(sink_mutex_);
  sink_ = std::move(sink);
}

// sink_mutex_ stays held while the sink runs, which is why the sink must not call
// SetNotificationSink.
void SimulatedKeyboard::Notify(uint16_t value) {
  std::lock_guard lock(sink_mutex_);
  if (sink_) {
    sink_(value);
  }
}

StateFileResult SimulatedKeyboard::SaveState(const std::filesystem::path& path) const {
  std::vector<uint8_t> image;
  {
    std::lock_guard lock(memory_mutex_);
    // The memory is encoded under the lock, and the file is written after the lock is released.
    image = EncodeState(memory_);
  }
  StateFileResult result;
  const text::FileStatus written = text::WriteFileAtomically(
      path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
  result.ok = written.ok();
  result.error = written.message();
  return result;
}

StateFileResult SimulatedKeyboard::LoadState(const std::filesystem::path& path) {
  StateFileResult result;
  // A read failure returns the reader's message as it is. A decode failure gets the path
  // prepended. In both cases memory is untouched.
  const text::FileBytes file = text::ReadFileBytes(path, MaxStateFileSize());
  const std::span<const uint8_t> image(reinterpret_cast<const uint8_t*>(file.bytes.data()),
                                       file.bytes.size());
  KeyboardMemory loaded;
  if (!file.status.ok()) {
    result.error = file.status.message();
    return result;
  }
  if (!DecodeState(image, loaded, result.error)) {
    result.error = path.string() + ": " + result.error;
    return result;
  }
  {
    std::lock_guard lock(memory_mutex_);
    // The memory is replaced only once the file has been fully decoded.
    memory_ = std::move(loaded);
  }
  result.ok = true;
  return result;
}

KeyboardMemory SimulatedKeyboard::Memory() const {
  std::lock_guard lock(memory_mutex_);
  return memory_;
}

// The macro capacity comes with the new memory, since MacroCapacity reads the macro area's size.
void SimulatedKeyboard::ReplaceMemory(KeyboardMemory memory) {
  std::lock_guard lock(memory_mutex_);
  memory_ = std::move(memory);
}

}  // namespace kelvoran::sim
