// SPDX-License-Identifier: GPL-3.0-or-later
// Root passes every file permission check, so a read-only folder stops no
// test run as root (CI's case). A test of one sets PermissionChecks for its
// scope: as root it drops the capabilities that override the checks from
// this thread, and programs the thread starts drop them too (see
// DropPermissionOverridesBeforeExec), so the refusal is met as a user
// meets it.
#pragma once

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>

namespace kelvoran::test_support {

// CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH and CAP_FOWNER: the bits of the
// first capability word that make root ignore modes and ownership.
inline constexpr __u32 kPermissionOverrides =
    (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

using CapabilityWords = std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3>;

inline bool ThreadCapabilities(CapabilityWords& words) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capget, &header, words.data()) == 0;
}

inline bool SetThreadCapabilities(CapabilityWords& words) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return ::syscall(SYS_capset, &header, words.data()) == 0;
}

class PermissionChecks {
 public:
  PermissionChecks() {
    if (::geteuid() != 0) {
      enforced_ = true;
      return;
    }
    if (!ThreadCapabilities(saved_))
      return;
    CapabilityWords dropped = saved_;
    dropped[0].effective &= ~kPermissionOverrides;
    enforced_ = SetThreadCapabilities(dropped);
    restore_ = enforced_;
  }
  ~PermissionChecks() {
    if (restore_)
      (void)SetThreadCapabilities(saved_);
  }
  PermissionChecks(const PermissionChecks&) = delete;
  PermissionChecks& operator=(const PermissionChecks&) = delete;

  // False: running as root and the overrides could not be dropped; a test
  // of a refusal skips then.
  bool Enforced() const { return enforced_; }

 private:
  CapabilityWords saved_{};
  bool enforced_ = false;
  bool restore_ = false;
};

// In a child between fork and exec (async-signal-safe): when the thread that
// forked had dropped the overrides, the program started keeps without them
// (root's exec would otherwise give them back from the bounding set).
inline void DropPermissionOverridesBeforeExec() {
  CapabilityWords words{};
  if (::geteuid() != 0 || !ThreadCapabilities(words) ||
      (words[0].effective & kPermissionOverrides) == kPermissionOverrides) {
    return;
  }
  for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
    (void)::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
}

}  // namespace kelvoran::test_support
