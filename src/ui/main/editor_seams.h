// SPDX-License-Identifier: GPL-3.0-or-later
// The windows the main window opens but does not own the insides of: the key
// editor, the profile manager and the firmware update launcher. Each is an
// interface; until a window exists its stand-in opens nothing.
#pragma once

#include <cstdint>

namespace kelvoran::ui {

// The key editor. Everything runs on the window thread.
class KeyEditorLauncher {
 public:
  virtual ~KeyEditorLauncher() = default;
  // Opens the editor for the key button `control_id` of the current profile
  // (a G-key id or 1143 for the macro button included). An id the editor
  // has no key for opens nothing.
  virtual void Open(uint16_t control_id) = 0;
  virtual bool IsOpen() const = 0;
  // Closes it as Cancel does.
  virtual void CloseIfOpen() = 0;
  virtual void ApplyLanguage(int slot) = 0;
};

// The profile manager.
class ProfileManagerLauncher {
 public:
  virtual ~ProfileManagerLauncher() = default;
  virtual void Open() = 0;
  virtual bool IsOpen() const = 0;
  virtual bool HasUnappliedChanges() const = 0;
  // The keyboard switched to `profile` without a question: show it as the
  // active row and drop the manager's own pending apply.
  virtual void SelectProfile(int profile) = 0;
  virtual void CloseIfOpen() = 0;
  virtual void ApplyLanguage(int slot) = 0;
};

// The firmware update launcher, opened modally.
class UpdateLauncher {
 public:
  virtual ~UpdateLauncher() = default;
  virtual void OpenModal() = 0;
};

// Stand-ins that open nothing.
class NoKeyEditor final : public KeyEditorLauncher {
 public:
  void Open(uint16_t control_id) override { last_request_ = control_id; }
  bool IsOpen() const override { return false; }
  void CloseIfOpen() override {}
  void ApplyLanguage(int /*slot*/) override {}
  // The last button a click asked the editor for; 0 before the first.
  uint16_t LastRequest() const { return last_request_; }

 private:
  uint16_t last_request_ = 0;
};

class NoProfileManager final : public ProfileManagerLauncher {
 public:
  void Open() override {}
  bool IsOpen() const override { return false; }
  bool HasUnappliedChanges() const override { return false; }
  void SelectProfile(int /*profile*/) override {}
  void CloseIfOpen() override {}
  void ApplyLanguage(int /*slot*/) override {}
};

class NoUpdateLauncher final : public UpdateLauncher {
 public:
  void OpenModal() override {}
};

}  // namespace kelvoran::ui
