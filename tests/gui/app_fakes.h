// SPDX-License-Identifier: GPL-3.0-or-later
// Fakes for the application shell's tests: a main window that records what the
// shell asks of it, a prompter that records message boxes, and a text table.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window_controller.h"
#include "app/text_source.h"
#include "model/prompter.h"

namespace kelvoran::app::testing {

class FakeController final : public MainWindowController {
 public:
  void SetCommandSink(CommandSink sink) override { sink_ = std::move(sink); }
  QWidget* Window() override { return &window_; }
  bool IsKeyboardConnected() const override { return connected_; }
  void SetKeyboardConnected(bool connected) override { connected_ = connected; }
  void ShowMainWindow() override {
    Log("show");
    ++shown_;
    visible_ = true;
    minimized_ = false;
  }
  void HideMainWindow() override {
    Log("hide");
    visible_ = false;
  }
  void MinimizeMainWindow() override {
    Log("minimize");
    minimized_ = true;
  }
  bool IsMainWindowVisible() const override { return visible_; }
  void ReloadFromDevice() override { Log("reload"); }
  void ShowKeyboardState() override { Log("state"); }
  void RefreshGKeyButtons() override { Log("gkeys"); }
  void ApplyLanguage(uint32_t slot) override { Log("language" + std::to_string(slot)); }
  void CloseEditors() override { Log("close-editors"); }
  bool ApplyChanges() override {
    Log("apply");
    return true;
  }
  void SetApplyEnabled(bool enabled) override {
    Log(enabled ? "apply-on" : "apply-off");
    apply_enabled_ = enabled;
  }
  void FreeStores() override { Log("free-stores"); }
  bool HasUnappliedEdits() const override { return unapplied_; }
  // Held until RunIdle(), as a real Apply runs on the device worker.
  void WhenDeviceIdle(std::function<void()> callback) override {
    Log("when-idle");
    idle_callbacks_.push_back(std::move(callback));
  }
  void RunIdle() {
    auto callbacks = std::move(idle_callbacks_);
    idle_callbacks_.clear();
    for (auto& callback : callbacks) {
      callback();
    }
  }
  bool KeepUnappliedEdits(std::string& error) override {
    Log("keep-edits");
    if (!keep_ok_) {
      error = "disk full";
    }
    return keep_ok_;
  }

  // A command as the window's own buttons send it.
  void Click(WindowCommand command) { sink_(command); }

  void Log(const std::string& entry) { calls.push_back(entry); }
  int Count(const std::string& entry) const {
    int count = 0;
    for (const auto& call : calls) {
      count += call == entry ? 1 : 0;
    }
    return count;
  }

  std::vector<std::string> calls;
  bool connected_ = false;
  bool visible_ = false;
  bool minimized_ = false;
  bool apply_enabled_ = true;
  int shown_ = 0;
  bool unapplied_ = false;
  bool keep_ok_ = true;

 private:
  std::vector<std::function<void()>> idle_callbacks_;
  CommandSink sink_;
  QWidget window_;
};

class RecordingPrompter final : public model::Prompter {
 public:
  struct Box {
    std::string kind;
    QString text;
  };
  void Inform(const std::string& text) override {
    boxes.push_back(Box{"inform", QString::fromStdString(text)});
  }
  void Warn(const std::string& text) override {
    boxes.push_back(Box{"warn", QString::fromStdString(text)});
  }
  // No: the shell asks no Yes/No question.
  bool AskYesNo(const std::string& text) override {
    boxes.push_back(Box{"yes/no", QString::fromStdString(text)});
    return false;
  }
  // Answers from `answers` in turn (Cancel when none is left).
  Choice AskYesNoCancel(const std::string& text) override {
    boxes.push_back(Box{"ask", QString::fromStdString(text)});
    if (answers.empty()) {
      return Choice::kCancel;
    }
    const Choice answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  std::vector<Box> boxes;
  std::vector<Choice> answers;
};

// A text table that tests may change while windows hold the source.
struct TextTable {
  std::shared_ptr<std::map<std::string, std::string, std::less<>>> entries =
      std::make_shared<std::map<std::string, std::string, std::less<>>>();

  TextSource Source() const {
    return [entries = entries](std::string_view key) {
      const auto found = entries->find(key);
      return found == entries->end() ? std::string(kMissingText) : found->second;
    };
  }
  void Set(const std::string& key, const std::string& value) { (*entries)[key] = value; }
};

// The texts the shell asks for, each the key in lower case.
inline TextTable ShellTexts() {
  TextTable table;
  for (const char* key : {"MAIN_NO_DEVICE_PROMPT", "KEYBOARD_TRAY_DESC", "MENU_11", "MENU_22",
                          "MENU_33", "LANG_ABOUT_TITLE", "GUANYU_JIESHAO", "GUANYU_BANQUAN",
                          "LANG_ABOUT_OK", "MAIN_CAPTION", "MENU_AUTOSTART", "AUTOSTART_FAILED",
                          "EXIT_APPLY_PROMPT", "TRAY_KEYBOARD_UNPLUGGED", "TRAY_KEYBOARD_BACK"}) {
    std::string value(key);
    for (char& c : value) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    table.Set(key, value);
  }
  return table;
}

}  // namespace kelvoran::app::testing
