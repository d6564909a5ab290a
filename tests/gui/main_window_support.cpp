// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window_support.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "text/ini_file.h"

namespace kelvoran::ui::testing {

// The path is joined from the compile-time KELVORAN_BIN_DIR and the fixed names after it; nothing
// here checks that the file exists.
std::filesystem::path BuiltSkinLayout() {
  return std::filesystem::path(KELVORAN_BIN_DIR) / "Skins" / "Main.ini";
}

std::filesystem::path BuiltLanguageFile() {
  return std::filesystem::path(KELVORAN_BIN_DIR) / "Lang0409.ini";
}

// Each section becomes a lookup that reopens the language file on every key. A key the file lacks
// yields model::kMissingText instead of an error.
MainTexts BuiltTexts() {
  // The section name is copied into the inner lookup, so that lookup still owns the name after the
  // outer lambda returns.
  auto section = [](std::string section_name) {
    return [section_name](std::string_view key) {
      return text::ReadIniValue(BuiltLanguageFile(), section_name, key, model::kMissingText);
    };
  };
  // The lookups fill MainTexts in the order TEXT, LIGHT, MODE. BuiltText relies on TEXT landing in
  // the `text` member.
  return MainTexts{section("TEXT"), section("LIGHT"), section("MODE")};
}

QString BuiltText(std::string_view key) {
  // A whole MainTexts is built per call, so every BuiltText call reads the file again.
  return TextOf(BuiltTexts().text, key);
}

// ---- ScriptedPrompter ----

void ScriptedPrompter::Inform(const std::string& text) {
  // The callback runs before mutex_ is taken, so it can call Messages() or queue answers without
  // deadlocking. It also runs before this message is added to the list.
  if (on_message) {
    on_message();
  }
  std::lock_guard lock(mutex_);
  messages_.push_back(QString::fromStdString(text));
}

void ScriptedPrompter::Warn(const std::string& text) {
  if (on_message) {
    on_message();
  }
  std::lock_guard lock(mutex_);
  // A warning goes into both lists, so Messages() also counts warnings.
  messages_.push_back(QString::fromStdString(text));
  warnings_.push_back(QString::fromStdString(text));
}

std::vector<QString> ScriptedPrompter::Warnings() const {
  std::lock_guard lock(mutex_);
  return warnings_;
}

bool ScriptedPrompter::AskYesNo(const std::string& text) {
  std::lock_guard lock(mutex_);
  // The question is recorded even when no answer is queued. An unscripted test therefore declines
  // every confirmation but can still see what was asked.
  questions_.push_back(QString::fromStdString(text));
  if (answers_.empty()) {
    return false;
  }
  // Answers are used first in, first out: QueueAnswer(true) then QueueAnswer(false) gives true and
  // then false.
  const bool yes = answers_.front();
  answers_.pop_front();
  return yes;
}

model::Prompter::Choice ScriptedPrompter::AskYesNoCancel(const std::string& text) {
  std::lock_guard lock(mutex_);
  questions_.push_back(QString::fromStdString(text));
  if (choices_.empty()) {
    return Choice::kNo;
  }
  const Choice choice = choices_.front();
  choices_.pop_front();
  return choice;
}

void ScriptedPrompter::QueueChoice(Choice choice) {
  std::lock_guard lock(mutex_);
  choices_.push_back(choice);
}

std::optional<std::filesystem::path> ScriptedPrompter::ChooseBackupFile(QWidget* /*parent*/) {
  std::lock_guard lock(mutex_);
  // An empty queue, like a queued std::nullopt, reads as a cancelled chooser.
  if (files_.empty()) {
    return std::nullopt;
  }
  auto file = files_.front();
  files_.pop_front();
  return file;
}

std::optional<std::filesystem::path> ScriptedPrompter::ChooseRestoreFile(QWidget* parent) {
  // Both choosers draw from the one queue, so one QueueFile serves whichever chooser opens next.
  return ChooseBackupFile(parent);
}

std::vector<QString> ScriptedPrompter::Messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

std::vector<QString> ScriptedPrompter::Questions() const {
  std::lock_guard lock(mutex_);
  return questions_;
}

void ScriptedPrompter::QueueAnswer(bool yes) {
  std::lock_guard lock(mutex_);
  answers_.push_back(yes);
}

void ScriptedPrompter::QueueFile(std::optional<std::filesystem::path> file) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(file));
}

// ---- FakeStore ----

void FakeStore::Record(const std::string& name, int argument) {
  std::lock_guard lock(mutex_);
  // The thread is compared with the window's thread captured at construction. This is what lets
  // tests prove that store work ran on the worker.
  calls_.push_back(Call{name, argument, QThread::currentThread() == window_thread_});
}

model::ProfileAssignments FakeStore::Assignments(int profile) {
  std::lock_guard lock(mutex_);
  // Profiles outside 0..2, including the -1 "unknown" current, read profile 0 and never index past
  // the three records.
  return records_[static_cast<size_t>(profile >= 0 && profile < 3 ? profile : 0)];
}

std::vector<MacroLabel> FakeStore::MacroLabels() {
  std::lock_guard lock(mutex_);
  return macros_;
}

void FakeStore::SetApplyPending(bool pending) {
  // The call is recorded before the flag changes. The observer then runs on the calling thread,
  // which in the fixture may be the window's worker.
  Record(pending ? "pending-on" : "pending-off", 0);
  pending_.store(pending);
  if (on_apply_changed) {
    on_apply_changed(pending);
  }
}

bool FakeStore::KeepEdits(std::string& error) {
  Record("keep", 0);
  // The flag is atomic because FailKeeping may be called from the test's thread while a worker
  // reads it.
  if (keep_fails_.load()) {
    error = "disk full";
    return false;
  }
  return true;
}

int FakeStore::CurrentProfile() {
  Record("current", 0);
  return current_.load();
}

void FakeStore::ReloadFromDevice(bool keep_apply) {
  Record("reload", keep_apply ? 1 : 0);
}

bool FakeStore::SaveAndWrite() {
  // "write" is recorded before the call blocks, so a test can see the call has started
  // (Count("write") == 1) while HoldWrites is in force.
  Record("write", 0);
  bool written = false;
  {
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. It also returns at once if Release ran before
    // the wait, because hold_ is already false.
    release_.wait(lock, [this] { return !hold_; });
    written = write_ok_;
  }
  // As the real store: the keyboard took it, so nothing is pending.
  if (written) {
    // This runs after the lock is released: SetApplyPending calls Record, which locks the
    // non-recursive mutex_ again.
    SetApplyPending(false);
  }
  return written;
}

bool FakeStore::ActivateProfile(int profile) {
  // A refused activation is still recorded. The "refused" row of SelectProfile counts exactly one.
  Record("activate", profile);
  bool ok = false;
  {
    std::lock_guard lock(mutex_);
    ok = activate_ok_;
  }
  if (ok) {
    // current_ changes only on success, so KnownCurrentProfile keeps the old profile after a
    // refusal.
    current_.store(profile);
  }
  return ok;
}

void FakeStore::ResetRecords(int profile) {
  Record("reset", profile);
  std::lock_guard lock(mutex_);
  records_[static_cast<size_t>(profile)] = model::ProfileAssignments{};
}

bool FakeStore::SetCurrentProfile(int profile) {
  Record("set-current", profile);
  current_.store(profile);
  return true;
}

bool FakeStore::RestoreDefaults(const model::ProfileLightingReset& lighting) {
  // The calls come in order: reset0, reset1, reset2, then write, then a bare "activate" 0. The
  // final activate is recorded directly and does not go through ActivateProfile, so activate_ok_
  // cannot fail it.
  for (int profile = 0; profile < model::kProfileCount; ++profile) {
    ResetRecords(profile);
    // Lighting runs only when both the callable and the protocol are set. Its result is discarded.
    if (lighting && protocol_ != nullptr) {
      (void)lighting(*protocol_, profile);
    }
  }
  const bool written = SaveAndWrite();
  Record("activate", 0);
  current_.store(0);
  return written;
}

int FakeStore::FollowKeyboardReset() {
  for (int profile = 0; profile < model::kProfileCount; ++profile) {
    ResetRecords(profile);
  }
  // Nothing is written and the pending flag is not touched. The result is -1 until
  // SetProfileAfterReset is called.
  return profile_after_reset_.load();
}

bool FakeStore::ActivateAfterKeyboardReset(int profile) {
  return ActivateProfile(profile);
}

bool FakeStore::Backup(const std::filesystem::path& /*file*/) {
  Record("backup", 0);
  return true;
}

exchange::ExchangeResult FakeStore::ExportJson(const std::filesystem::path& /*file*/) {
  Record("export-json", 0);
  return NoStoreExchange();
}

exchange::ExchangeResult FakeStore::ImportJson(const std::filesystem::path& /*file*/) {
  Record("import-json", 0);
  return NoStoreExchange();
}

bool FakeStore::Restore(const std::filesystem::path& /*file*/) {
  Record("restore", 0);
  bool restored = false;
  {
    std::lock_guard lock(mutex_);
    restored = restore_ok_;
  }
  // Pending becomes the opposite of the outcome: a successful restore clears it and a failed one
  // sets it.
  SetApplyPending(!restored);
  return restored;
}

void FakeStore::SetAssignment(int profile, uint16_t record, model::KeyAssignment assignment) {
  std::lock_guard lock(mutex_);
  records_[static_cast<size_t>(profile)][record] = assignment;
}

void FakeStore::SetMacros(std::vector<MacroLabel> macros) {
  std::lock_guard lock(mutex_);
  macros_ = std::move(macros);
}

void FakeStore::SetResults(bool write_ok, bool activate_ok, bool restore_ok) {
  std::lock_guard lock(mutex_);
  write_ok_ = write_ok;
  activate_ok_ = activate_ok;
  restore_ok_ = restore_ok;
}

void FakeStore::HoldWrites() {
  std::lock_guard lock(mutex_);
  hold_ = true;
}

void FakeStore::Release() {
  std::lock_guard lock(mutex_);
  // hold_ is cleared before notify_all under the same lock, so a woken SaveAndWrite sees the
  // predicate true.
  hold_ = false;
  release_.notify_all();
}

std::vector<FakeStore::Call> FakeStore::Calls() const {
  // A copy is returned so tests can iterate while the worker keeps recording.
  std::lock_guard lock(mutex_);
  return calls_;
}

int FakeStore::Count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  int count = 0;
  for (const Call& call : calls_) {
    // Names must match exactly, so "pending" counts neither "pending-on" nor "pending-off".
    count += call.name == name ? 1 : 0;
  }
  return count;
}

// ---- SimKeyboard ----

SimKeyboard::SimKeyboard(sim::KeyboardOptions options)
    : backend_(std::make_shared<sim::SimulatedKeyboard>(options)),
      vendor_(backend_),
      protocol_(vendor_),
      access_(protocol_) {
  // The members are built in declaration order: backend, vendor device, protocol, access. Each
  // wraps the one before it, so that order must be kept.
  device::HidOpenRequest request;
  request.read = true;
  request.write = true;
  request.overlapped = true;
  vendor_.OpenHidInterface(backend_.PathOf(sim::SimInterface::kVendor), request);
  // Connected reflects whether the vendor interface actually opened.
  protocol_.SetConnected(vendor_.IsOpen());
  // The keyboard's facts are read only after the protocol is marked connected, so DefaultMatrix
  // has them from the start.
  access_.ReadKeyboardFacts();
}

SimKeyboard::~SimKeyboard() {
  // The protocol is marked disconnected before the members are destroyed in reverse order.
  protocol_.SetConnected(false);
}

// ---- Waiting ----

bool WaitFor(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer timer;
  timer.start();
  // The condition is checked first, so an already-true condition returns without pumping any
  // events.
  while (!done()) {
    if (timer.elapsed() > timeout_ms) {
      return false;
    }
    // Pumping events lets the worker's queued results reach the window. qWait(1) keeps the loop
    // from spinning at full speed.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QTest::qWait(1);
  }
  return true;
}

bool WaitForIdle(const MainWindow& window, int timeout_ms) {
  // Idle means DeviceBusy() is false, checked with the same timeout as WaitFor.
  return WaitFor([&] { return !window.DeviceBusy(); }, timeout_ms);
}

}  // namespace kelvoran::ui::testing
