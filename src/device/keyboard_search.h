// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the keyboard's interfaces among the present HID interfaces. Both
// device threads search the same way, each for its own interface: a cheap
// pre-filter on what the listing says, then open, look at the attributes and
// the top-level collections, and close again unless it is the one.
#pragma once

#include <string_view>

#include "device/hid_backend.h"
#include "device/hid_device.h"

namespace kelvoran::device {

// True when the path, read case-insensitively, carries "vid_" and "pid_"
// tags whose hexadecimal values (low 16 bits) are the keyboard's IDs. A
// missing tag, or one without digits, counts as 0.
bool IsKeyboardPath(std::string_view path);

// The pre-filter of a search: the path tags (paths of the kind that carry
// them) or the IDs the listing reports (hidraw and simulated paths carry no
// tags). Opening the interface decides.
bool IsKeyboardCandidate(const HidInterfaceEntry& entry);

enum class KeyboardInterface {
  kVendor,    // commands: opened for reading and writing
  kConsumer,  // notifications: opened for reading only
};

enum class SearchResult { kFound, kNotFound, kEnumerationFailed };

// Lists the interfaces into `device` and opens each candidate in turn until
// one has the keyboard's IDs and a top-level collection (any of the node's,
// not only the first) with the usage of `which`; every other
// candidate is closed again. On kFound the interface stays open in `device`;
// otherwise `device` is left closed. The path list is freed either way.
SearchResult SearchKeyboardInterface(HidDevice& device, KeyboardInterface which);

}  // namespace kelvoran::device
