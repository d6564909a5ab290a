// SPDX-License-Identifier: GPL-3.0-or-later
// The profile manager and the firmware update launcher in the whole tray
// application against the simulated keyboard, each test in its own home
// folder. File choosers and the program start are answered by the test;
// every wait has a generous bound and none is a speed check.
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app/tray_application.h"
#include "app_fakes.h"
#include "device/command_protocol.h"
#include "main_window_support.h"
#include "model/profile_file.h"
#include "permission_checks.h"
#include "sim/simulated_hid_backend.h"
#include "text/settings_store.h"
#include "ui/main/main_controls.h"
#include "ui/profiles/profile_manager_dialog.h"
#include "ui/profiles/profile_rows.h"
#include "ui/update/update_dialog.h"
#include "whole_app_support.h"

using namespace kelvoran;
using kelvoran::ui::testing::BuiltText;
using kelvoran::ui::testing::ScriptedPrompter;
using kelvoran::ui::testing::WaitFor;
namespace fs = std::filesystem;
namespace mc = ui::main_controls;

namespace {

// Upper bound in milliseconds for every WaitFor in this file, taken from the whole-app support so
// all whole-app tests share one limit.
constexpr int kGuardMs = ui::testing::kWholeAppGuardMs;

// Command bytes used as indices into the simulated keyboard's request counters, so a test can
// count how many boot-loader entries or device-info writes the application sent.
constexpr auto kBootLoaderCommand = static_cast<uint8_t>(device::Command::kEnterBootLoader);
constexpr auto kWriteInfoCommand = static_cast<uint8_t>(device::Command::kWriteDeviceInfo);

// The whole tray application for one test. The constructor replaces the help opener with a
// counter, opens the settings store resolved from the test's environment, starts the application,
// then points all four file choosers at next_file.
struct App : ui::testing::WholeApp {
  explicit App(bool plugged = true)
      : WholeApp({.plugged = plugged,
                  .keyboard = {},
                  .home_path = {},
                  .adjust = [this](app::TrayApplicationOptions& options) {
                    // F1 and other help requests only bump help_requests, so a test can count them
                    // without anything opening.
                    options.shell.open_help = [this] { ++help_requests; };
                  }}) {
    // The store is built from the application settings file resolved from this test's environment,
    // so Setting() reads the same file the manager records its list in.
    settings = text::SettingsStore(text::ResolveSettingsFiles(Env()).application);
    // Manager() and Update() go through tray, so the chooser hooks are installed only after
    // Begin().
    Begin();
    // The first chooser, the one Add uses, also records the path it was offered; the second only
    // answers. Both return next_file, where an empty optional means the user cancelled.
    Manager().SetChoosers(
        [this](QWidget*, const fs::path& proposed) {
          proposals.push_back(proposed);
          return next_file;
        },
        [this](QWidget*, const fs::path&) { return next_file; });
    // The launcher's program and backup choosers answer from next_file too; start_program keeps
    // its own behaviour unless a test replaces it.
    ui::UpdateLauncherParts& update = Update().Parts();
    update.choose_program = [this](QWidget*, const fs::path&) { return next_file; };
    update.choose_backup_file = [this](QWidget*, const fs::path&) { return next_file; };
  }

  ui::ProfileManager& Manager() { return tray->ProfileManager(); }
  ui::UpdateLauncherFlows& Update() { return tray->UpdateLauncher(); }

  // The manager, opened.
  ui::ProfileManagerDialog& OpenManager() {
    Manager().Open();
    return *Manager().Dialog();
  }
  // Clicks the box of `row` as the user does.
  void ClickBox(int row) {
    // Column 0 holds the check box. Flipping its state in place goes through the same item-changed
    // path as a click, with no mouse event, and it works even on a box whose item is not enabled.
    QTableWidgetItem* item = Manager().Dialog()->List()->item(row, 0);
    item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
  // Keys are the dialog's text keys, such as CONTROL2_APPLY or FUNC_ADD.
  void Click(std::string_view key) { Manager().Dialog()->Button(key)->click(); }
  void ClickUpdate(std::string_view key) { Update().Dialog()->Button(key)->click(); }
  // Reads the PROFILES section; an empty optional proves that nothing was recorded under that
  // name.
  std::optional<std::string> Setting(const std::string& name) const {
    return settings.ReadString("PROFILES", name);
  }

  text::SettingsStore settings;
  // What the next chooser answers; nothing: cancelled.
  std::optional<fs::path> next_file;
  // Every path the Add chooser was offered, in order.
  std::vector<fs::path> proposals;
  int help_requests = 0;
};

// Indices of the rows whose column-0 box is checked, top to bottom; empty means no row is checked.
// Every row must have a column-0 item.
std::vector<int> CheckedRows(const QTableWidget& list) {
  std::vector<int> rows;
  for (int r = 0; r < list.rowCount(); ++r) {
    if (list.item(r, 0)->checkState() == Qt::Checked) {
      rows.push_back(r);
    }
  }
  return rows;
}

// Writes updater.sh into folder, overwriting any earlier one, with a sh shebang and the given
// body. owner_all replaces any other permission bits, so the file is readable, writable and
// executable by its owner alone and can be started as the update program.
fs::path WriteScript(const fs::path& folder, const std::string& body) {
  const fs::path script = folder / "updater.sh";
  std::ofstream(script) << "#!/bin/sh\n" << body << "\n";
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

}  // namespace

// The first slots test the bare row list; the later ones drive the whole application through the
// manager dialog and the update launcher.
class ProfilesUpdateTest : public QObject {
  Q_OBJECT

 private slots:
  // ---- The list without its window ----

  void DeleteSelectsTheFollowingRowOrTheOneBefore_data() {
    // Each row gives the number of rows, the row deleted (-1 for none), the selection Delete
    // returns, and the checked row before and after (-1 for none).
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<int>("selected");
    QTest::addColumn<int>("checked_before");
    QTest::addColumn<int>("checked_after");
    // With 3 rows, deleting row 1 moves old row 2 up to index 1, which becomes the selection, and
    // the check on row 2 follows it to 1.
    QTest::newRow("middle row") << 3 << 1 << 1 << 2 << 1;
    // Deleting the last row leaves no following row, so row 1 is selected; the check on row 0
    // above is untouched.
    QTest::newRow("last row selects the one before") << 3 << 2 << 1 << 0 << 0;
    // Deleting the checked row leaves nothing checked; old row 1, now at index 0, is selected.
    QTest::newRow("the checked row goes") << 3 << 0 << 0 << 0 << -1;
    // Nothing is left to select.
    QTest::newRow("the only row") << 1 << 0 << -1 << -1 << -1;
    // Without a deleted row nothing is removed, nothing is selected and the check stays where it
    // was.
    QTest::newRow("no row selected") << 3 << -1 << -1 << 1 << 1;
  }

  void DeleteSelectsTheFollowingRowOrTheOneBefore() {
    QFETCH(int, rows);
    QFETCH(int, deleted);
    QFETCH(int, selected);
    QFETCH(int, checked_before);
    QFETCH(int, checked_after);
    ui::ProfileRows list;
    // Fill makes the given number of rows, all naming the same file.
    list.Fill("/data/Brannox/$Profile0", rows);
    list.SetChecked(checked_before);
    QCOMPARE(list.Delete(deleted), selected);
    QCOMPARE(list.Checked(), checked_after);
  }

  void RowsShowNameAndFolderAndRecordTheFile() {
    ui::ProfileRows list;
    list.Fill("/data/Brannox/$Profile0", 3);
    list.Append("/home/u/My set.fwc");
    // The name drops the folder and any extension; the folder keeps its trailing slash.
    QCOMPARE(list.Rows()[0].name, std::string("$Profile0"));
    QCOMPARE(list.Rows()[0].folder, std::string("/data/Brannox/"));
    QCOMPARE(list.Rows()[3].name, std::string("My set"));
    QCOMPARE(list.Paths()[3], std::string("/home/u/My set.fwc"));
    // At most one row is checked: checking row 2 moves the check off row 1, and toggling the
    // checked row clears it to -1.
    list.ToggleCheck(1);
    list.ToggleCheck(2);
    QCOMPARE(list.Checked(), 2);
    list.ToggleCheck(2);
    QCOMPARE(list.Checked(), -1);
    // Row 3 is an appended file, past the three rows made by Fill, so Target reports it out of
    // range and names no profile.
    list.SetChecked(3);
    QVERIFY(list.Target(3).out_of_range);
    QVERIFY(!list.Target(3).profile);
    // Rows know their profile: after a delete the rows below still name theirs.
    QCOMPARE(list.Rows()[1].profile, std::optional<int>(1));
    // Rows made by Fill name the profile equal to their first position; appended rows name none.
    QVERIFY(!list.Rows()[3].profile);
    // After row 0 goes, the row naming profile 1 sits at index 0, and checking it still targets
    // profile 1, not profile 0.
    list.Delete(0);
    list.SetChecked(0);
    QCOMPARE(list.Target(3).profile, std::optional<int>(1));
    // CheckProfile finds the row that names the profile, here row 1 for profile 2; profile 0's row
    // is gone, so checking it clears the check.
    list.CheckProfile(2);
    QCOMPARE(list.Checked(), 1);
    list.CheckProfile(0);
    QCOMPARE(list.Checked(), -1);
  }

  // ---- The profile manager ----

  void OpeningWithoutTheActiveProfileChecksNothing() {
    // Without a keyboard there is no active profile, so no row starts checked and Apply stays off.
    App app(/*plugged=*/false);
    QVERIFY(app.started);
    QVERIFY(app.Settled(false));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    QVERIFY(app.Manager().IsOpen());
    QCOMPARE(dialog.List()->rowCount(), 3);
    QVERIFY(CheckedRows(*dialog.List()).empty());
    QVERIFY(!dialog.ApplyEnabled());
    // Column 1 is headed with the built name-column text, and column 2 holds each row's file.
    QCOMPARE(dialog.List()->horizontalHeaderItem(1)->text(), BuiltText("PROFILE_COLUMN_NAME"));
    // Each row says which of the keyboard's profiles it is, and its file.
    for (int row = 0; row < 3; ++row) {
      // Rows are numbered from 1 in their labels: row 0 shows PROFILE_1. All three start with the
      // same default file.
      QCOMPARE(dialog.List()->item(row, 1)->text(),
               BuiltText("PROFILE_" + std::to_string(row + 1)));
      QVERIFY(dialog.List()->item(row, 2)->text().endsWith(QStringLiteral("/$Profile0.fwc")));
      QVERIFY(dialog.List()->item(row, 0)->flags() & Qt::ItemIsUserCheckable);
      QVERIFY(dialog.List()->item(row, 0)->flags() & Qt::ItemIsEnabled);
    }
  }

  // Both windows open over the main window, not in a corner of the screen,
  // and are freed, pictures and all, once closed.
  void WindowsOpenCentredOnTheMainWindow() {
    App app;
    QVERIFY(app.Settled(true));
    // Moving the main window away from the screen's corner makes a dialog placed at the screen's
    // origin fail the check below.
    app.Window().move(200, 150);
    app.Window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&app.Window()));
    // Centred on the main window as far as the screen allows: the test
    // screen may be narrower than the main window.
    const QRect main = app.Window().frameGeometry();
    const QRect screen = app.Window().screen()->availableGeometry();
    // Passes when the dialog's centre is within 2 pixels of the main window's centre vertically,
    // and horizontally either within 2 pixels or pushed flush against a screen edge, its centre
    // lies inside the main frame, and its top-left is on screen.
    auto near_centre = [&](const QWidget& window) {
      const QRect placed = window.frameGeometry();
      const QPoint off = placed.center() - main.center();
      const bool x_ok = std::abs(off.x()) <= 2 || placed.left() == screen.left() ||
                        placed.right() == screen.right();
      return main.contains(placed.center()) && std::abs(off.y()) <= 2 && x_ok &&
             screen.contains(placed.topLeft());
    };
    ui::ProfileManagerDialog& manager = app.OpenManager();
    QVERIFY(near_centre(manager));
    app.Click("CONTROL_CANCEL");
    // The dialog pointer turns null only after the event loop has run, so it is polled rather than
    // checked once.
    QTRY_VERIFY(app.Manager().Dialog() == nullptr);
    // Runs the same command that the update menu items trigger.
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    QVERIFY(app.Update().IsOpen());
    QVERIFY(near_centre(*app.Update().Dialog()));
    app.Update().CloseIfOpen();
    QTRY_VERIFY(app.Update().Dialog() == nullptr);
    app.Window().hide();
  }

  // On opening, the row of the keyboard's active profile 0 is checked and Apply is off; checking
  // another row moves the check, enables Apply and marks the manager as having unapplied changes.
  void OpeningChecksTheActiveProfileAndACheckEnablesApply() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    QCOMPARE(CheckedRows(*dialog.List()), std::vector<int>{0});
    QVERIFY(!dialog.ApplyEnabled());
    app.ClickBox(2);
    QCOMPARE(CheckedRows(*dialog.List()), std::vector<int>{2});
    QVERIFY(dialog.ApplyEnabled());
    QVERIFY(app.Manager().HasUnappliedChanges());
  }

  // Apply switches the keyboard and the main window to the checked profile, turns Apply off again
  // and leaves the manager open. The recorded list lands under PROFILES: the value checked in
  // PROFILE00 and the first row's file in PROFILE01.
  void ApplyRecordsTheListAndSwitchesTheKeyboard() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    app.ClickBox(1);
    app.Click("CONTROL2_APPLY");
    QVERIFY(app.Idle());
    QCOMPARE(app.Keyboard().ActiveProfile(), 1);
    QCOMPARE(app.Window().ShownProfile(), 1);
    QVERIFY(!dialog.ApplyEnabled());
    QVERIFY(app.Manager().IsOpen());
    QCOMPARE(app.Setting("PROFILE00"), std::optional<std::string>("3"));
    QVERIFY(app.Setting("PROFILE01").value_or("").ends_with("/$Profile0.fwc"));
    QVERIFY(app.prompter.Messages().empty());
  }

  // OK with nothing checked still records the list and closes the manager, but an empty check
  // switches nothing, so the keyboard stays on profile 0.
  void UncheckingAndApplyingKeepsTheActiveProfile() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    app.ClickBox(0);
    QVERIFY(CheckedRows(*dialog.List()).empty());
    app.Click("CONTROL_OK");
    QVERIFY(app.Idle());
    QVERIFY(!app.Manager().IsOpen());
    QCOMPARE(app.Setting("PROFILE00"), std::optional<std::string>("3"));
    QCOMPARE(app.Keyboard().ActiveProfile(), 0);
    QVERIFY(app.prompter.Messages().empty());
  }

  // Add offers a proposal under the kelvoran folder, writes a valid profile file at once and lists
  // it as row 3 under its stem. Cancel then records no list but leaves the file on disk, and the
  // next opening starts again from the three keyboard rows.
  void AddWritesTheFileAtOnceAndCancelRecordsNothing() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    const fs::path file = app.Home() / "new.fwc";
    app.next_file = file;
    app.Click("FUNC_ADD");
    QCOMPARE(app.proposals.size(), size_t{1});
    QVERIFY(app.proposals[0].string().ends_with("/kelvoran/New profile"));
    QCOMPARE(dialog.List()->rowCount(), 4);
    QCOMPARE(dialog.List()->item(3, 1)->text(), QString("new"));
    QCOMPARE(dialog.List()->item(3, 2)->text(), QString::fromStdString(file.string()));
    // A listed file cannot become active: its box is dead and says why.
    QVERIFY(!(dialog.List()->item(3, 0)->flags() & Qt::ItemIsEnabled));
    QCOMPARE(dialog.List()->item(3, 0)->toolTip(), BuiltText("PROFILE_ROW_NOT_ACTIVATABLE"));
    QVERIFY(dialog.ApplyEnabled());
    QCOMPARE(model::ReadProfileFile(file).check, model::ProfileFileCheck::kValid);
    app.Click("CONTROL_CANCEL");
    QVERIFY(!app.Manager().IsOpen());
    QVERIFY(fs::exists(file));
    QVERIFY(!app.Setting("PROFILE00"));
    // Rows added in an earlier opening do not come back.
    QCOMPARE(app.OpenManager().List()->rowCount(), 3);
  }

  // The chosen folder does not exist, so writing fails: no row is added, Apply stays off, and a
  // single warning is shown.
  void AddThatCannotWriteAddsNoRow() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    app.next_file = app.Home() / "no such folder" / "new.fwc";
    app.Click("FUNC_ADD");
    QCOMPARE(dialog.List()->rowCount(), 3);
    QVERIFY(!dialog.ApplyEnabled());
    QCOMPARE(app.prompter.Messages().size(), size_t{1});
    // section() keeps the part of the message before its first %s placeholder, since the rest is
    // filled in with the failure's details.
    QVERIFY(app.prompter.Messages()[0].startsWith(
        BuiltText("PROFILE_ADD_FAILED").section(QStringLiteral("%s"), 0, 0)));
    // A failure carries the warning icon.
    QCOMPARE(app.prompter.Warnings(), app.prompter.Messages());
  }

  // With nothing selected, Delete does nothing; once a row is deleted the list differs from the
  // recorded one, so Apply turns on.
  void DeletingTheLastRowSelectsTheOneBefore() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    app.Click("FUNC_DELETE");  // nothing selected: nothing happens
    QCOMPARE(dialog.List()->rowCount(), 3);
    QVERIFY(!dialog.ApplyEnabled());
    dialog.List()->selectRow(2);
    app.Click("FUNC_DELETE");
    QCOMPARE(dialog.List()->rowCount(), 2);
    QCOMPARE(dialog.SelectedRow(), 1);
    QVERIFY(dialog.ApplyEnabled());
  }

  // Two loads append rows 3 and 4 after the three keyboard rows. Row 4 is checked through ClickBox
  // even though such boxes are disabled, and OK is then refused with a warning: the manager stays
  // open, no list is recorded, the profile stays 0, no device-info write is sent, and Apply stays
  // on.
  void ARowPastTheKeyboardsProfilesIsRefused() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    app.next_file = app.Home() / "other.fwc";
    app.Click("FUNC_LOAD");
    app.Click("FUNC_LOAD");
    QCOMPARE(dialog.List()->rowCount(), 5);
    app.ClickBox(4);
    // The device-info write count is taken just before OK so that any write caused by OK would
    // show. Adding 0 turns the counter into a plain arithmetic value before it is stored.
    const uint32_t sent = app.Keyboard().Stats().requests[kWriteInfoCommand] + 0;
    app.Click("CONTROL_OK");
    QVERIFY(app.Idle());
    QVERIFY(app.Manager().IsOpen());
    QCOMPARE(app.prompter.Messages(), std::vector<QString>{BuiltText("PROFILE_ROW_OUT_OF_RANGE")});
    QCOMPARE(app.prompter.Warnings(), app.prompter.Messages());
    QVERIFY(!app.Setting("PROFILE00"));
    QCOMPARE(app.Keyboard().ActiveProfile(), 0);
    QCOMPARE(app.Keyboard().Stats().requests[kWriteInfoCommand] + 0, sent);
    QVERIFY(dialog.ApplyEnabled());
  }

  // A switch made in the main window reaches the manager after the device round trip, so the check
  // is polled for. Apply stays off because the check again matches the keyboard.
  void AProfileSwitchInTheMainWindowMovesTheCheck() {
    App app;
    QVERIFY(app.Settled(true));
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    app.Window().SelectProfile(2);
    QVERIFY(app.Idle());
    QVERIFY(WaitFor([&] { return CheckedRows(*dialog.List()) == std::vector<int>{2}; }, kGuardMs));
    QVERIFY(!dialog.ApplyEnabled());
    QCOMPARE(app.Keyboard().ActiveProfile(), 2);
  }

  // F1 goes to the replaced help opener exactly once; Return is not taken as OK, so the dialog
  // stays open and nothing is recorded.
  void F1OpensTheHelpAndEnterDoesNotClose() {
    App app(/*plugged=*/false);
    ui::ProfileManagerDialog& dialog = app.OpenManager();
    QTest::keyClick(&dialog, Qt::Key_F1);
    QCOMPARE(app.help_requests, 1);
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(app.Manager().IsOpen());
    QVERIFY(!app.Setting("PROFILE00"));
  }

  // Once the application has settled as unplugged, the open manager closes by itself.
  void UnplugClosesTheManager() {
    App app;
    QVERIFY(app.Settled(true));
    app.OpenManager();
    app.backend.Unplug();
    QVERIFY(app.Settled(false));
    QVERIFY(WaitFor([&] { return !app.Manager().IsOpen(); }, kGuardMs));
  }

  // ---- The update launcher ----

  void TheTrayAndTheButtonMenuOpenTheLauncher_data() {
    // Runs the next test once with the tray icon's menu and once with the main window's button
    // menu.
    QTest::addColumn<bool>("tray");
    QTest::newRow("tray menu") << true;
    QTest::newRow("button menu") << false;
  }

  void TheTrayAndTheButtonMenuOpenTheLauncher() {
    QFETCH(bool, tray);
    App app(/*plugged=*/false);
    QMenu* menu = tray ? app.tray->Shell().Tray().Menu() : app.Window().ButtonMenu();
    // aboutToShow is emitted by hand, as showing the menu would do, before its actions are
    // searched.
    emit menu->aboutToShow();
    QAction* item = nullptr;
    for (QAction* action : menu->actions()) {
      // The update item is found by the command stored in its data, not by its text; if several
      // match, the last one is kept.
      if (action->data() == QVariant::fromValue(ui::WindowCommand::kUpdate)) {
        item = action;
      }
    }
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), BuiltText("MENU_UPDATE"));
    item->trigger();
    QVERIFY(app.Update().IsOpen());
  }

  // Update with no file chosen warns, sends no boot-loader request and leaves the launcher open.
  void UpdateWithoutAFileSendsNothing() {
    App app;
    QVERIFY(app.Settled(true));
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    QVERIFY(app.Update().IsOpen());
    app.ClickUpdate("CONTROL_UPButton");
    QVERIFY(app.Idle());
    QCOMPARE(app.prompter.Messages(), std::vector<QString>{BuiltText("UPDATE_NO_FILE")});
    QCOMPARE(app.prompter.Warnings(), app.prompter.Messages());
    QCOMPARE(app.Keyboard().Stats().requests[kBootLoaderCommand] + 0, 0u);
    QVERIFY(app.Update().IsOpen());
  }

  // Without a keyboard, the replaced start_program counts its calls and reports success. Queueing
  // true answers the confirmation question with yes; the boot-loader step then fails with the
  // UPDATE_NO_BOOT warning.
  void UpdateWithoutAKeyboardSaysSo() {
    App app(/*plugged=*/false);
    QVERIFY(app.Settled(false));
    int starts = 0;
    app.Update().Parts().start_program = [&](const fs::path&, const fs::path&) {
      ++starts;
      return true;
    };
    app.next_file = WriteScript(app.Home(), "true");
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_OPENButton");
    QCOMPARE(app.Update().Dialog()->PathLabel()->text(),
             QString::fromStdString(app.next_file->string()));
    app.prompter.QueueAnswer(true);
    app.ClickUpdate("CONTROL_UPButton");
    QVERIFY(app.Idle());
    QCOMPARE(app.prompter.Messages(), std::vector<QString>{BuiltText("UPDATE_NO_BOOT")});
    QCOMPARE(app.prompter.Warnings(), app.prompter.Messages());
    // The program was started first; it is told nothing afterwards.
    QCOMPARE(starts, 1);
  }

  // A real script, in a folder of its own, with no package folder beside the
  // program: it starts in its own folder, then the keyboard leaves.
  void UpdateStartsTheProgramInItsFolderAndTheKeyboardLeaves() {
    // Taken before the application starts, so the end of the test can show that starting the
    // program left the test's working folder unchanged.
    const fs::path folder_before = fs::current_path();
    App app;
    QVERIFY(app.Settled(true));
    app.Window().ShowNormally();
    // A fresh home has no package folder, so the program has no package folder beside it.
    QVERIFY(!fs::exists(app.Update().Parts().package_folder));
    const fs::path tools = app.Home() / "downloads";
    fs::create_directories(tools);
    // The script writes its working folder into a relative file named ran, so finding that file in
    // tools proves the program was started in its own folder.
    app.next_file = WriteScript(tools, "pwd > ran");
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_OPENButton");
    app.prompter.QueueAnswer(true);
    app.ClickUpdate("CONTROL_UPButton");
    // On success the launcher closes, the single confirmation names the chosen program, exactly
    // one boot-loader request is sent and the choice is forgotten.
    QVERIFY(WaitFor([&] { return !app.Update().IsOpen(); }, kGuardMs));
    QVERIFY(app.prompter.Messages().empty());
    QCOMPARE(app.prompter.Questions().size(), size_t{1});
    QVERIFY(app.prompter.Questions()[0].contains(QString::fromStdString(app.next_file->string())));
    QCOMPARE(app.Keyboard().Stats().requests[kBootLoaderCommand] + 0, 1u);
    QVERIFY(app.Update().SelectedPath().empty());
    const fs::path ran = tools / "ran";
    // The script runs on its own, so the file may exist before pwd has written to it; the wait
    // also needs it to be non-empty.
    QVERIFY(WaitFor([&] { return fs::exists(ran) && fs::file_size(ran) > 0; }, kGuardMs));
    // The keyboard went to its boot loader: the window treats it as unplugged.
    QVERIFY(app.Settled(false));
    // With the keyboard gone, the main window hides.
    QVERIFY(WaitFor([&] { return !app.Window().isVisible(); }, kGuardMs));
    QCOMPARE(fs::current_path(), folder_before);  // the program got its own folder
  }

  // A program that fails to start is reported with a warning before the keyboard is sent to its
  // boot loader.
  void AProgramThatDoesNotStartIsReported() {
    App app;
    QVERIFY(app.Settled(true));
    app.Update().Parts().start_program = [](const fs::path&, const fs::path&) { return false; };
    app.next_file = WriteScript(app.Home(), "true");
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_OPENButton");
    app.prompter.QueueAnswer(true);
    app.ClickUpdate("CONTROL_UPButton");
    QVERIFY(WaitFor([&] { return !app.prompter.Messages().empty(); }, kGuardMs));
    QCOMPARE(app.prompter.Messages(), std::vector<QString>{BuiltText("UPDATE_START_FAILED")});
    QCOMPARE(app.prompter.Warnings(), app.prompter.Messages());
    QVERIFY(app.Update().IsOpen());
    // The keyboard was never sent away, and the choice stays for another try.
    QCOMPARE(app.Keyboard().Stats().requests[kBootLoaderCommand] + 0, 0u);
    QCOMPARE(app.Update().SelectedPath(), *app.next_file);
  }

  void EscKeepsTheChoiceAndCancelUpdateForgetsIt() {
    App app(/*plugged=*/false);
    // The path need not exist: only the remembered choice is tested.
    app.next_file = app.Home() / "updater";
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_OPENButton");
    QTest::keyClick(app.Update().Dialog(), Qt::Key_Escape);
    QVERIFY(!app.Update().IsOpen());
    QCOMPARE(app.Update().SelectedPath(), *app.next_file);
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_CUPButton");
    QVERIFY(!app.Update().IsOpen());
    QVERIFY(app.Update().SelectedPath().empty());
    // A cancelled chooser forgets the choice too.
    app.next_file = app.Home() / "updater";
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_OPENButton");
    app.next_file.reset();
    app.ClickUpdate("CONTROL_OPENButton");
    QVERIFY(app.Update().SelectedPath().empty());
    QVERIFY(app.Update().Dialog()->PathLabel()->text().isEmpty());
  }

  // The backup goes to a writable home, a folder without write permission, or a path whose parent
  // is a plain file.
  void BackupReportsItsRealResult_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("written");
    QTest::newRow("home folder") << "home" << true;
    QTest::newRow("read-only folder") << "read-only" << false;
    QTest::newRow("folder is a file") << "file" << false;
  }

  void BackupReportsItsRealResult() {
    QFETCH(QString, where);
    QFETCH(bool, written);
    // Before the program's threads start: they keep this thread's rights.
    const kelvoran::test_support::PermissionChecks permissions;
    // Only the read-only case relies on permissions; running as root bypasses them, so that case
    // is skipped there.
    if (where == "read-only" && !permissions.Enforced()) {
      QSKIP("root's permission override cannot be dropped here");
    }
    App app;
    QVERIFY(app.Settled(true));
    fs::path target = app.Home() / "backup.fwc";
    if (where == "read-only") {
      fs::create_directory(app.Home() / "locked");
      // Read and execute only: the folder can be listed, but no file can be created inside it.
      fs::permissions(app.Home() / "locked", fs::perms::owner_read | fs::perms::owner_exec);
      target = app.Home() / "locked" / "backup.fwc";
    } else if (where == "file") {
      // Creates an empty file named plain, so nothing can be written beneath it.
      std::ofstream(app.Home() / "plain");
      target = app.Home() / "plain" / "backup.fwc";
    }
    app.next_file = target;
    app.Window().RunCommand(ui::WindowCommand::kUpdate);
    app.ClickUpdate("CONTROL_BACKUPButton");
    // The result arrives asynchronously, so the first message is waited for.
    QVERIFY(WaitFor([&] { return !app.prompter.Messages().empty(); }, kGuardMs));
    QCOMPARE(
        app.prompter.Messages(),
        std::vector<QString>{BuiltText(written ? "UPDATE_BACKUP_DONE" : "UPDATE_BACKUP_FAILED")});
    // Only the failure is a warning.
    QCOMPARE(app.prompter.Warnings().size(), written ? size_t{0} : size_t{1});
    // The error_code overload keeps exists() from throwing when the parent is a plain file or
    // cannot be read.
    std::error_code error;
    QCOMPARE(fs::exists(target, error), written);
    if (written) {
      QCOMPARE(model::ReadProfileFile(target).check, model::ProfileFileCheck::kValid);
    } else if (where == "read-only") {
      QVERIFY(fs::is_empty(app.Home() / "locked"));  // no half file left behind
    }
    // The launcher stays open after a backup, whatever its result.
    QVERIFY(app.Update().IsOpen());
  }
};

// Builds main() with an application object and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(ProfilesUpdateTest)
#include "profiles_update_test.moc"
