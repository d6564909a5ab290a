// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers for running the device threads against the simulated keyboard: a
// backend wrapper that records every open and listing, and an application
// fake that records what the device link asks of it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "device/hid_backend.h"

namespace kelvoran::device::testing {

// Generous bounds: a safety net against hanging, never a speed check.
inline constexpr std::chrono::seconds kLinkHangGuard{10};

// Waits until `condition` holds, polling; false when the guard ran out.
bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds guard = kLinkHangGuard);

// Runs `work` on its own thread; aborts the test program with a message when
// it does not return within `guard` (a hung thread cannot be recovered).
void MustReturnWithin(const std::function<void()>& work, const char* what,
                      std::chrono::milliseconds guard = kLinkHangGuard);

struct OpenRecord {
  std::string path;
  HidOpenMode mode;
  bool opened = false;
};

// Forwards to another backend and remembers every call.
class RecordingBackend final : public HidBackend {
 public:
  explicit RecordingBackend(HidBackend& inner) : inner_(inner) {}

  std::optional<std::vector<HidInterfaceEntry>> ListInterfaces() override;
  std::unique_ptr<HidConnection> Open(const std::string& path, HidOpenMode mode,
                                      std::error_code& error) override;

  // Hands on the inner backend's change watch; without, the threads poll.
  std::unique_ptr<HidChangeWatch> WatchChanges() override;
  void SetForwardWatch(bool forward) { forward_watch_ = forward; }

  std::vector<OpenRecord> Opens() const;
  // Opens of `path` with exactly this access (read, write).
  size_t OpenCount(const std::string& path, bool read, bool write) const;
  size_t ListingCount() const;

 private:
  HidBackend& inner_;
  mutable std::mutex mutex_;
  std::vector<OpenRecord> opens_;
  size_t listings_ = 0;
  bool forward_watch_ = false;
};

// Records each call as a short word: "prompt", "reload", "close-editors",
// "hide", "connected", "disconnected", "searched: found", "searched: none",
// "override on", "override off",
// "lighting", "reset". Blocking calls can be made to wait until the link is
// stopped, to show that a stop does not hang on them.
class RecordingEvents final : public DeviceLinkEvents {
 public:
  void DefaultMatrixUnreadable(std::stop_token stop) override;
  void ReloadProfileStore(std::stop_token stop) override;
  void CloseEditors(std::stop_token stop) override;
  void HideMainWindow() override;
  void ShowConnection(bool connected) override;
  void FirstSearchDone(bool found) override;
  void TrayNotificationOverride(bool on) override;
  void LightingChanged() override;
  void KeyboardReset() override;

  // Runs inside ReloadProfileStore, on the monitor thread.
  void SetOnReload(std::function<void()> hook);
  // ReloadProfileStore waits for the stop token instead of returning.
  void SetBlockReload(bool block);

  std::vector<std::string> Calls() const;
  size_t Count(const std::string& call) const;
  // Waits until `call` has been recorded at least `times` times.
  bool WaitForCount(const std::string& call, size_t times,
                    std::chrono::milliseconds guard = kLinkHangGuard) const;
  void Clear();

 private:
  void Record(std::string call);

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<std::string> calls_;
  std::function<void()> on_reload_;
  bool block_reload_ = false;
};

}  // namespace kelvoran::device::testing
