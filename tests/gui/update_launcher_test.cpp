// SPDX-License-Identifier: GPL-3.0-or-later
// The update launcher on its own: built over a small stand-in for the window
// services, without a main window, against the simulated keyboard.
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "device/command_protocol.h"
#include "main_window_support.h"
#include "ui/main/window_services.h"
#include "ui/skin/skin_catalog.h"
#include "ui/update/update_dialog.h"

using namespace kelvoran;
using namespace kelvoran::ui::testing;
namespace fs = std::filesystem;

namespace {

// The command byte the simulated keyboard counts requests under; indexing Stats().requests with it
// gives how often the boot loader was asked for.
constexpr auto kBootLoaderCommand = static_cast<uint8_t>(device::Command::kEnterBootLoader);

// Runs store and device work at once on this thread; texts are their keys.
class StandInServices final : public ui::WindowServices {
 public:
  // The store is given the calling thread, the same thread on which RunStoreJob runs its work.
  StandInServices() : store(QThread::currentThread()) {}

  // Returns the key itself as UTF-8, so recorded warnings and questions compare directly with keys
  // such as "UPDATE_NO_FILE".
  QString TextFor(std::string_view key) const override {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
  }
  // Dialogs get no parent widget, so the launcher runs with no window behind it.
  QWidget* DialogParent() override { return nullptr; }
  model::Prompter& Prompter() override { return prompter; }
  ui::StoreAccess& Store() override { return store; }
  // Work and completion both run before this returns, so each store job has ended by the time the
  // launcher's call comes back.
  void RunStoreJob(std::function<void(ui::StoreAccess&)> work,
                   std::function<void()> done) override {
    work(store);
    done();
  }
  // With no keyboard the job is skipped but done is still called, so the launcher's continuation
  // runs in both cases.
  void RunDeviceJob(ui::DeviceJob job, std::function<void()> done) override {
    if (keyboard) {
      job(keyboard->Access().Protocol());
    }
    done();
  }
  // Never busy, so no launcher step waits on device work.
  bool DeviceBusy() const override { return false; }
  // The window hooks below do nothing and hand out no buttons or menu; the launcher is tested on
  // its own.
  void RefreshKeyButtons() override {}
  void RefreshGKeyButtons() override {}
  void ShowKeyboardState() override {}
  void ReloadLighting() override {}
  ui::SkinButton* KeyButton(uint16_t) override { return nullptr; }
  QMenu* ButtonMenu() const override { return nullptr; }

  ScriptedPrompter prompter;
  FakeStore store;
  // Empty until a row plugs a keyboard; RunDeviceJob checks it before each job.
  std::optional<SimKeyboard> keyboard;
};

}  // namespace

class UpdateLauncherTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the inputs (keyboard plugged, a program chosen, its execute permission, the
  // user's answer, whether the start succeeds) and the expected warning key, confirm questions,
  // program starts and boot loader requests.
  void FlowsWithoutAMainWindow_data() {
    QTest::addColumn<bool>("plugged");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("started");
    QTest::addColumn<int>("boot_requests");
    // clang-format off
    QTest::newRow("nothing chosen")       << true  << false << true  << true  << true  << "UPDATE_NO_FILE"        << 0 << 0 << 0;
    // A file without execute permission is refused before the user is asked, so nothing is asked
    // or started.
    QTest::newRow("not executable")       << true  << true  << false << true  << true  << "UPDATE_NOT_EXECUTABLE" << 0 << 0 << 0;
    // The single question is answered no, so nothing starts and the keyboard keeps its normal
    // mode.
    QTest::newRow("answered no")          << true  << true  << true  << false << true  << ""                      << 1 << 0 << 0;
    // The only row with a boot loader request, and so the only one where the window closes.
    QTest::newRow("program starts")       << true  << true  << true  << true  << true  << ""                      << 1 << 1 << 1;
    // The start is tried and reports failure, so the keyboard is never switched.
    QTest::newRow("program won't start")  << true  << true  << true  << true  << false << "UPDATE_START_FAILED"   << 1 << 1 << 0;
    // The program starts, but with no keyboard there is nothing to switch.
    QTest::newRow("no keyboard")          << false << true  << true  << true  << true  << "UPDATE_NO_BOOT"        << 1 << 1 << 0;
    // clang-format on
  }

  // The program is checked, the user asked once, the program started in its
  // own folder, and only then the keyboard leaves its normal mode.
  void FlowsWithoutAMainWindow() {
    QFETCH(bool, plugged);
    QFETCH(bool, chosen);
    QFETCH(bool, executable);
    QFETCH(bool, yes);
    QFETCH(bool, starts);
    QFETCH(QString, warning);
    QFETCH(int, questions);
    QFETCH(int, started);
    QFETCH(int, boot_requests);
    // A fresh temporary home per row, removed when the row ends.
    QTemporaryDir home;
    // The program sits one folder down, so the start folder expected below is "tools", not the
    // home.
    const fs::path program = fs::path(home.path().toStdString()) / "tools" / "updater";
    StandInServices services;
    if (plugged) {
      services.keyboard.emplace();
    }
    // Queued before the flow starts; rows that never ask leave it unused.
    services.prompter.QueueAnswer(yes);
    std::vector<fs::path> runs;
    std::vector<fs::path> folders;
    // Sum of boot loader requests counted at the moment each program starts; must stay 0.
    unsigned boot_before_start = 0;
    ui::UpdateLauncherParts parts;
    // The update layout is looked up next to the built skin layout.
    parts.layout_file = BuiltSkinLayout().parent_path() / ui::skin_catalog::kUpdateLayout;
    parts.package_folder = fs::path(home.path().toStdString()) / "Package";  // never made
    parts.user_folder = home.path().toStdString();
    // Stands in for the file chooser: without a choice it returns nullopt, otherwise it writes a
    // shell script and gives the owner either all rights or read only, so the launcher's
    // executable check decides the row.
    parts.choose_program = [&](QWidget*, const fs::path&) -> std::optional<fs::path> {
      if (!chosen) {
        return std::nullopt;
      }
      fs::create_directories(program.parent_path());
      // The temporary stream closes at the end of this statement, before the permissions are
      // changed.
      std::ofstream(program) << "#!/bin/sh\n";
      fs::permissions(program, executable ? fs::perms::owner_all : fs::perms::owner_read);
      return program;
    };
    // Records each start and its folder instead of running anything; the row's starts flag is the
    // start result.
    parts.start_program = [&](const fs::path& path, const fs::path& folder) {
      runs.push_back(path);
      folders.push_back(folder);
      // The keyboard is still in its normal mode when the program starts.
      if (services.keyboard) {
        // Read at start time: a nonzero count here would mean the keyboard left its normal mode
        // before the program ran.
        boot_before_start += services.keyboard->Keyboard().Stats().requests[kBootLoaderCommand];
      }
      return starts;
    };
    // The moved lambdas capture this function's locals by reference, so the launcher must not
    // outlive the test body.
    ui::UpdateLauncherFlows launcher(std::move(parts));
    // Attached before OpenModal, since the flows reach the prompter, store and device through
    // these services.
    launcher.Attach(services);

    // Called in the order a user would: open, choose, update.
    launcher.OpenModal();
    QVERIFY(launcher.IsOpen());
    launcher.ChooseProgram();
    launcher.Update();

    // An empty warning column means no warning at all, not a single empty one.
    const std::vector<QString> expected =
        warning.isEmpty() ? std::vector<QString>{} : std::vector<QString>{warning};
    QCOMPARE(services.prompter.Warnings(), expected);
    QCOMPARE(static_cast<int>(services.prompter.Questions().size()), questions);
    // Only the first question is checked; no row asks more than one.
    if (questions > 0) {
      QCOMPARE(services.prompter.Questions().front(), QStringLiteral("UPDATE_CONFIRM"));
    }
    QCOMPARE(static_cast<int>(runs.size()), started);
    // Holds in every row, including the one that switches the keyboard, since the switch must
    // follow the start.
    QCOMPARE(boot_before_start, 0u);
    // Each start uses the chosen program and its own folder as the working folder.
    for (size_t i = 0; i < runs.size(); ++i) {
      QCOMPARE(runs[i], program);
      QCOMPARE(folders[i], program.parent_path());
    }
    if (services.keyboard) {
      QCOMPARE(static_cast<int>(services.keyboard->Keyboard().Stats().requests[kBootLoaderCommand]),
               boot_requests);
    }
    // Only a started program with the keyboard switched closes the window.
    QCOMPARE(launcher.IsOpen(), boot_requests == 0);
  }

  // Accepting the proposed file makes Backup hand one backup to the store and show one done
  // message.
  void BackupGoesThroughTheStore() {
    StandInServices services;
    QTemporaryDir home;
    ui::UpdateLauncherParts parts;
    parts.layout_file = BuiltSkinLayout().parent_path() / ui::skin_catalog::kUpdateLayout;
    parts.user_folder = home.path().toStdString();
    parts.choose_backup_file = [](QWidget*, const fs::path& proposed) {
      return std::optional<fs::path>(proposed);
    };
    ui::UpdateLauncherFlows launcher(std::move(parts));
    launcher.Attach(services);
    launcher.OpenModal();
    launcher.Backup();
    // Counts backups the fake store received; one means the backup went through RunStoreJob once.
    QCOMPARE(services.store.Count("backup"), 1);
    QCOMPARE(services.prompter.Messages(), std::vector<QString>{"UPDATE_BACKUP_DONE"});
  }
};

QTEST_MAIN(UpdateLauncherTest)
#include "update_launcher_test.moc"
