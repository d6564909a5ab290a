// SPDX-License-Identifier: GPL-3.0-or-later
// devices, info, profile: what is there and which profile is active.
#include <array>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "device/keyboard_search.h"
#include "model/keyboard_access.h"
#include "model/keyboard_mirror.h"
#include "model/profile_params.h"

namespace kelvoran::cli {
namespace {

void NoOperands(const CommandArgs& parsed, std::string_view command) {
  if (!parsed.operands.empty()) {
    throw UsageError(std::string(command) + " takes no arguments");
  }
}

// The vendor and product IDs from the list entry stay as a fallback. They are replaced by the
// device's own attributes whenever either open below succeeds.
DeviceEntry DescribeInterface(device::HidBackend& backend, const device::HidInterfaceEntry& entry) {
  DeviceEntry out;
  out.path = entry.path;
  out.vendor_id = entry.vendor_id;
  out.product_id = entry.product_id;
  device::HidDevice probe(backend);
  // `can_open` records only whether a read-write open succeeded.
  if (probe.OpenHidInterface(entry.path, {.read = true, .write = true})) {
    out.can_open = true;
  } else {
    out.error = probe.LastError().message();
    // Without access rights the node still shows its collection.
    probe.OpenHidInterface(entry.path, {});
  }
  if (probe.IsOpen()) {
    out.vendor_id = probe.Attributes().vendor_id;
    out.product_id = probe.Attributes().product_id;
    out.usage_page = probe.Capabilities().usage_page;
    out.usage = probe.Capabilities().usage;
  }
  // Close is called whether or not either open succeeded.
  probe.CloseHidInterface();
  return out;
}

model::DeviceInfo ReadInfo(device::CommandProtocol& protocol) {
  model::DeviceInfo info;
  Check(protocol.ReadDeviceInfo(info.bytes), "reading the information block");
  return info;
}

}  // namespace

void Check(device::CommandResult result, std::string_view what) {
  // No answer and a busy device get their own wording. Any other non-success value is reported
  // with its numeric code, such as "the keyboard refused X (result 5)".
  switch (result) {
    case device::CommandResult::kSuccess:
      return;
    case device::CommandResult::kNoAnswer:
      throw Failure("the keyboard did not answer while " + std::string(what));
    case device::CommandResult::kDeviceBusy:
      throw Failure("another program is using the keyboard (" + std::string(what) + ")");
    default:
      throw Failure("the keyboard refused " + std::string(what) + " (result " +
                    std::to_string(static_cast<int>(result)) + ")");
  }
}

int ReadActiveProfile(device::CommandProtocol& protocol) {
  const model::ActiveProfileRead read = model::ReadActiveProfile(protocol);
  Check(read.result, "reading the information block");
  // A negative profile from the read becomes a Failure, so callers only ever get a profile of 0 or
  // more.
  if (read.profile < 0) {
    throw Failure("the keyboard reports an unknown active profile");
  }
  return read.profile;
}

void RunDevices(const Args& args, Context& ctx) {
  NoOperands(SplitCommandArgs(args, {}, {}), "devices");
  auto& backend = ctx.session.Backend();
  const auto listed = backend.ListInterfaces();
  if (!listed) {
    throw Failure("cannot list the HID interfaces (is /sys/class/hidraw readable?)");
  }
  std::vector<DeviceEntry> devices;
  for (const auto& entry : *listed) {
    // Only candidate interfaces are probed. An empty result is a Failure, which gives exit status
    // 1 and the hint to run doctor.
    if (device::IsKeyboardCandidate(entry)) {
      devices.push_back(DescribeInterface(backend, entry));
    }
  }
  if (devices.empty()) {
    throw Failure(
        "keyboard not found: no hidraw interface with ID 320f:5000 ('kelvoranctl "
        "doctor' says why)");
  }
  ctx.out += FormatDevices(devices, ctx.globals.json);
}

void RunInfo(const Args& args, Context& ctx) {
  NoOperands(SplitCommandArgs(args, {}, {}), "info");
  const auto info = ReadInfo(ctx.session.Protocol());
  InfoResult result;
  // The keyboard counts profiles from 0; the output counts them from 1.
  result.active_profile = info.CurrentProfile() + 1;
  result.macro_capacity = info.MacroCapacity();
  const auto slots = info.EffectSlots();
  // Each effect the slots offer is named in the current language's mode text.
  for (const uint8_t effect : model::EffectList(slots)) {
    result.effects.push_back({effect, ctx.texts.ModeText(effect, ctx.texts.CurrentLanguageSlot())});
  }
  ctx.out += FormatInfo(result, ctx.globals.json);
}

void RunProfile(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {}, {});
  // No operand shows the active profile; one operand switches to it; more is a usage error.
  if (parsed.operands.size() > 1) {
    throw UsageError("profile takes at most one number");
  }
  std::optional<int> wanted;
  if (!parsed.operands.empty()) {
    // The number is parsed before the protocol is fetched, so a bad number fails without keyboard
    // traffic.
    wanted = ParseProfile(parsed.operands[0]);
  }
  auto& protocol = ctx.session.Protocol();
  if (!wanted) {
    ctx.out += FormatProfile(ReadInfo(protocol).CurrentProfile() + 1, ctx.globals.json);
    return;
  }
  // The information block is read, changed and written back in one frame,
  // as the window's switch does: no other program's write comes between.
  model::DirectKeyboard keyboard(protocol);
  const model::ActiveProfileSwitch switched = model::SwitchActiveProfile(keyboard, *wanted);
  // The read is checked first, so a failed read is reported rather than the write's result.
  Check(switched.read, "reading the information block");
  Check(switched.write, "switching the profile");
}

}  // namespace kelvoran::cli
