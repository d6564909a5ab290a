// SPDX-License-Identifier: GPL-3.0-or-later
// The tray and the window's visibility: commands, private messages and their
// tags, the state icons with the notification override, the one automatic
// showing, and the orderly exit.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "app/app_locations.h"
#include "app/app_shell.h"
#include "app/main_window_adapter.h"
#include "app/tray_icon.h"
#include "app_fakes.h"
#include "main_window_support.h"

using namespace kelvoran::app;
using kelvoran::app::testing::FakeController;
using kelvoran::app::testing::RecordingPrompter;
using kelvoran::app::testing::ShellTexts;
using kelvoran::app::testing::TextTable;

Q_DECLARE_METATYPE(kelvoran::app::PrivateMessage)
Q_DECLARE_METATYPE(kelvoran::ui::WindowCommand)

namespace {

// One shell with a fake window, recorded boxes and its own texts.
struct Fixture {
  // The fake controller's log is cleared after the shell is built, so each test sees only the
  // calls its own steps cause. Members are built in the order they are declared, so the texts,
  // controller and prompter exist before the shell takes them and are destroyed after it.
  Fixture() : shell(texts.Source(), controller, prompter, Settings()) { controller.calls.clear(); }

  // The autostart test starts from these settings too and then adds its own hooks, so both build
  // the shell from the same base.
  static ShellSettings Settings() {
    ShellSettings settings;
    settings.web_address = QStringLiteral("https://example.org/");
    return settings;
  }

  TextTable texts = ShellTexts();
  FakeController controller;
  RecordingPrompter prompter;
  AppShell shell;
};

// Delivers the events already posted to the event loop. Queued private messages and connection
// reports only take effect here, so tests call this before they check any effect of a posted step.
void Flush() {
  QCoreApplication::sendPostedEvents();
}

// Joins words with one space between them and none at either end: {"apply", "when-idle"} gives
// "apply when-idle", and an empty vector gives "". The result is compared with the space-separated
// call columns.
std::string Joined(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) {
    joined += (joined.empty() ? "" : " ") + word;
  }
  return joined;
}

// Writes an icon as its enumerator's integer in decimal, so data rows can list the expected icons
// as plain strings.
QString IconNumber(StateIcon icon) {
  return QString::number(static_cast<int>(icon));
}

}  // namespace

class AppTrayTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the keyboard state, the command clicked and what must follow. A row whose call
  // is empty checks no call by name, only the other columns.
  void Commands_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<WindowCommand>("command");
    QTest::addColumn<bool>("visible");  // window visible afterwards (it starts shown)
    QTest::addColumn<int>("prompts");
    QTest::addColumn<bool>("about");
    QTest::addColumn<bool>("exited");
    QTest::addColumn<QString>("call");  // a call the window must have seen
    // clang-format off
    QTest::newRow("open, no keyboard")    << false << WindowCommand::kOpen      << false << 1 << false << false << "";
    QTest::newRow("open, keyboard")       << true  << WindowCommand::kOpen      << true  << 0 << false << false << "show";
    QTest::newRow("tray about")           << true  << WindowCommand::kTrayAbout << true  << 0 << true  << false << "";
    QTest::newRow("system-menu about")    << true  << WindowCommand::kAbout     << true  << 0 << true  << false << "";
    // Exit and the close button end the program in the same way, and both must reach free-stores.
    QTest::newRow("exit")                 << true  << WindowCommand::kExit      << false << 0 << false << true  << "free-stores";
    QTest::newRow("close button")         << true  << WindowCommand::kClose     << false << 0 << false << true  << "free-stores";
    QTest::newRow("minimise")             << true  << WindowCommand::kMinimize  << true  << 0 << false << false << "minimize";
    // OK and Cancel both hide the window without exiting; only OK passes through apply.
    QTest::newRow("OK applies and hides") << true  << WindowCommand::kOk        << false << 0 << false << false << "apply";
    QTest::newRow("cancel hides")         << true  << WindowCommand::kCancel    << false << 0 << false << false << "hide";
    // A command the window handles itself leaves the window, the boxes and the exit alone.
    QTest::newRow("the window's own")     << true  << WindowCommand::kUpdate    << true  << 0 << false << false << "";
    // clang-format on
  }

  void Commands() {
    QFETCH(bool, connected);
    QFETCH(WindowCommand, command);
    QFETCH(bool, visible);
    QFETCH(int, prompts);
    QFETCH(bool, about);
    QFETCH(bool, exited);
    QFETCH(QString, call);
    Fixture f;
    // The spy records every exitFinished emission, so rows can check that the program ended
    // exactly once or not at all.
    QSignalSpy exits(&f.shell, &AppShell::exitFinished);
    f.controller.connected_ = connected;
    // The window starts out visible only when a keyboard is connected; without one it must start
    // hidden.
    f.controller.visible_ = connected;  // without a keyboard it can only be hidden

    // The command goes through the fake controller's Click, as the window would report a button.
    f.controller.Click(command);

    QCOMPARE(f.controller.visible_, visible);
    QCOMPARE(static_cast<int>(f.prompter.boxes.size()), prompts);
    if (prompts > 0) {
      // A problem: the warning icon and the program's title, as every box.
      QCOMPARE(f.prompter.boxes[0].kind, std::string("warn"));
      QCOMPARE(f.prompter.boxes[0].text, QString("main_no_device_prompt"));
      // The shown_ counter staying at zero proves the prompt replaced the showing rather than
      // coming with it.
      QCOMPARE(f.controller.shown_, 0);
    }
    // Only the two about rows expect the shell to hold a box afterwards; every other row expects
    // none.
    QCOMPARE(f.shell.CurrentAboutBox() != nullptr, about);
    QCOMPARE(exits.size(), exited ? 1 : 0);
    if (!call.isEmpty()) {
      // This checks only that the named call happened at least once, not its count or its place in
      // the log.
      QVERIFY(f.controller.Count(call.toStdString()) > 0);
    }
  }

  // Clicks on the icon as the desktop reports them: each step a reason
  // (T Trigger, D DoubleClick, C Context, M MiddleClick) and its moment in
  // ms. A StatusNotifierItem host sends only T; an X11 tray sends a double
  // click as T then D.
  void Clicks_data() {
    // Each step string is a reason letter followed by its offset in milliseconds; shows counts the
    // window's showings and prompts counts the no-keyboard boxes.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("shows");
    QTest::addColumn<int>("prompts");
    // clang-format off
    QTest::newRow("single click opens")        << QStringList{"T0"}                 << true  << 1 << 0;
    QTest::newRow("single click, no keyboard") << QStringList{"T0"}                 << false << 0 << 1;
    QTest::newRow("lone double click opens")   << QStringList{"D0"}                 << true  << 1 << 0;
    // The double click at 60 ms falls within the interval that began with the trigger at 0, so it
    // opens nothing more.
    QTest::newRow("X11 double click: once")    << QStringList{"T0", "D60"}          << true  << 1 << 0;
    QTest::newRow("X11 double, no keyboard")   << QStringList{"T0", "D60"}          << false << 0 << 1;
    // The trigger at 80 ms also falls within that interval and is dropped, which leaves one prompt
    // in all.
    QTest::newRow("trailing trigger dropped")  << QStringList{"T0", "D60", "T80"}   << false << 0 << 1;
    // Five seconds apart, each trigger opens on its own, and each one prompts because there is no
    // keyboard.
    QTest::newRow("clicks seconds apart")      << QStringList{"T0", "T5000"}        << false << 0 << 2;
    QTest::newRow("double clicks apart")       << QStringList{"T0", "D60", "T5000", "D5060"} << true << 2 << 0;
    // A context click neither opens nor prompts, because Qt shows the menu.
    QTest::newRow("context menu only")         << QStringList{"C0"}                 << false << 0 << 0;
    QTest::newRow("middle click")              << QStringList{"M0"}                 << true  << 0 << 0;
    // The context click starts no interval, so the trigger at 60 ms still opens.
    QTest::newRow("menu, then a click opens")  << QStringList{"C0", "T60"}          << true  << 1 << 0;
    // clang-format on
  }

  void Clicks() {
    QFETCH(QStringList, steps);
    QFETCH(bool, connected);
    QFETCH(int, shows);
    QFETCH(int, prompts);
    Fixture f;
    f.controller.connected_ = connected;
    const std::map<QChar, QSystemTrayIcon::ActivationReason> reasons = {
        {'T', QSystemTrayIcon::Trigger},
        {'D', QSystemTrayIcon::DoubleClick},
        {'C', QSystemTrayIcon::Context},
        {'M', QSystemTrayIcon::MiddleClick}};
    // Every step is placed relative to one fixed start, so the offsets are exact whatever time the
    // test itself takes.
    const auto start = TrayClicks::Clock::now();
    for (const QString& step : steps) {
      const auto at = start + std::chrono::milliseconds(step.mid(1).toInt());
      // The letter selects the reason, and reasons.at throws on an unknown letter; the rest of the
      // string is the offset in milliseconds.
      f.shell.Tray().OnActivatedAt(reasons.at(step.at(0)), at);
    }
    QCOMPARE(f.controller.shown_, shows);
    QCOMPARE(static_cast<int>(f.prompter.boxes.size()), prompts);
  }

  // The interval runs from the opening click, so a dropped one does not
  // stretch it.
  void ClickIntervalRunsFromTheOpeningClick() {
    using std::chrono::milliseconds;
    // With a 400 ms interval, the clicks at 300 and 399 ms are dropped. The click at 400 ms opens
    // again, which shows the interval is measured from 0 and not from 399, and that its end is
    // inclusive.
    TrayClicks clicks(milliseconds(400));
    // A default-constructed time point is the clock's epoch; only the differences between the
    // times matter here.
    const TrayClicks::Clock::time_point start{};
    QVERIFY(clicks.Opens(QSystemTrayIcon::Trigger, start));
    QVERIFY(!clicks.Opens(QSystemTrayIcon::DoubleClick, start + milliseconds(300)));
    QVERIFY(!clicks.Opens(QSystemTrayIcon::Trigger, start + milliseconds(399)));
    QVERIFY(clicks.Opens(QSystemTrayIcon::Trigger, start + milliseconds(400)));
  }

  void AboutTwiceOpensOneBox() {
    Fixture f;
    // Item 1 is the About entry, and index 2 is Exit in the three-item menu checked further down.
    // The box is asked for three times, from the tray twice and by command once, and each request
    // must reuse the same box.
    f.shell.Tray().Menu()->actions().at(1)->trigger();
    AboutBox* box = f.shell.CurrentAboutBox();
    QVERIFY(box != nullptr);
    QVERIFY(box->isVisible());
    f.shell.Tray().Menu()->actions().at(1)->trigger();
    f.shell.RunCommand(WindowCommand::kAbout);
    QCOMPARE(f.shell.CurrentAboutBox(), box);
    // Counting the visible AboutBox top-level widgets shows that no second box was opened beside
    // the one the shell reports.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget* w) { return qobject_cast<AboutBox*>(w) && w->isVisible(); }),
             1);

    // Once closed, a new one may open.
    box->reject();
    QVERIFY(f.shell.CurrentAboutBox() == nullptr);
    QVERIFY(f.shell.ShowAboutBox());
    QVERIFY(f.shell.CurrentAboutBox() != box);
  }

  void Messages_data() {
    // Each row holds a message, the window calls it must cause in order and joined by spaces, and
    // the number of boxes.
    QTest::addColumn<PrivateMessage>("message");
    QTest::addColumn<QString>("calls");  // the window's calls, space separated
    QTest::addColumn<int>("prompts");
    // clang-format off
    QTest::newRow("UM_OPEN")                 << MakeMessage(kUmOpen)                       << ""              << 1;
    // In the rows with a wrong or zero tag, the message is dropped whole, with no calls and no
    // box.
    QTest::newRow("UM_OPEN wrong tag")       << PrivateMessage{0x5350, 0x4F50454F}         << ""              << 0;
    QTest::newRow("UM_OPEN zero tag")        << PrivateMessage{0x5350, 0}                  << ""              << 0;
    QTest::newRow("UM_INIT")                 << MakeMessage(kUmInit)                       << "hide"          << 0;
    QTest::newRow("UM_INIT wrong tag")       << PrivateMessage{kUmInit.number, kUmOpen.tag} << ""             << 0;
    QTest::newRow("UM_PROFILE_RELOAD")       << MakeMessage(kUmProfileReload)              << "reload state"  << 0;
    QTest::newRow("UM_PROFILE_RELOAD wrong") << PrivateMessage{kUmProfileReload.number, 1} << ""              << 0;
    QTest::newRow("UM_GKEY_REFRESH")         << MakeMessage(kUmGkeyRefresh)                << "gkeys"         << 0;
    QTest::newRow("UM_GKEY_REFRESH wrong")   << PrivateMessage{kUmGkeyRefresh.number, 0x4C454400} << ""         << 0;
    // Close-editors is accepted whatever its tag: 77 still leads to the call.
    QTest::newRow("UM_CLOSE_EDITORS any tag")<< PrivateMessage{kUmCloseEditors.number, 77} << "close-editors" << 0;
    QTest::newRow("UM_LANGUAGE slot 1")      << MakeMessage(kUmLanguage, 1)                << "language1"     << 0;
    QTest::newRow("UM_LANGUAGE slot 7")      << MakeMessage(kUmLanguage, 7)                << "language7"     << 0;
    // A slot at or past kLanguageSlotCount falls back to slot 0.
    QTest::newRow("UM_LANGUAGE past -> 0")   << MakeMessage(kUmLanguage, kLanguageSlotCount) << "language0"   << 0;
    QTest::newRow("UM_LANGUAGE wrong tag")   << PrivateMessage{kUmLanguage.number, FourLetterTag("GNAL"), 1} << "" << 0;
    // An unknown number is ignored even when it carries a tag that other messages accept.
    QTest::newRow("unknown number")          << PrivateMessage{0x28D1, kUmOpen.tag}        << ""              << 0;
    // clang-format on
  }

  void Messages() {
    QFETCH(PrivateMessage, message);
    QFETCH(QString, calls);
    QFETCH(int, prompts);
    Fixture f;
    f.shell.PostMessage(message);
    // PostMessage only queues the message, so the log must still be empty here; the handler runs
    // during Flush.
    QVERIFY(f.controller.calls.empty());  // queued, not run at once
    Flush();
    QStringList seen;
    for (const auto& call : f.controller.calls) {
      seen << QString::fromStdString(call);
    }
    QCOMPARE(seen.join(' '), calls);
    QCOMPARE(static_cast<int>(f.prompter.boxes.size()), prompts);
  }

  // SendMessage from another thread must not return until the handler has run. The worker checks
  // the count right after the call returns.
  void SendFromAnotherThreadWaitsForTheHandler() {
    Fixture f;
    bool handled_before_return = false;
    std::jthread worker([&] {
      f.shell.SendMessage(MakeMessage(kUmProfileReload));
      handled_before_return = f.controller.Count("state") == 1;
    });
    // QTRY_VERIFY keeps processing events on the main thread while it waits, which lets the
    // handler run there and so lets the blocked worker return.
    QTRY_VERIFY(f.controller.Count("state") == 1);
    // Joining before the flag is read ensures the worker has finished writing it.
    worker.join();
    QVERIFY(handled_before_return);
  }

  // Each step: "+" keyboard arrives, "-" it goes, a hex number a notification.
  void StateIcons_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("icons");  // shown after each step
    // clang-format off
    QTest::newRow("connect, override, back")    << QStringList{"+", "1811", "1810"}      << QStringList{"141", "142", "141"};
    QTest::newRow("override while absent")      << QStringList{"1811", "1810"}           << QStringList{"142", "128"};
    // The loss changes the icon at once, and the later 1810 leaves that new icon as it is.
    QTest::newRow("loss replaces the override") << QStringList{"+", "1811", "-", "1810"} << QStringList{"141", "142", "128", "128"};
    QTest::newRow("arrival replaces it too")    << QStringList{"1811", "+", "1810"}      << QStringList{"142", "141", "141"};
    // Notification values other than the two used above leave the icon unchanged.
    QTest::newRow("other values do nothing")    << QStringList{"+", "1801", "0401", "0"} << QStringList{"141", "141", "141", "141"};
    // A repeated 1811 changes nothing, and a single 1810 still undoes it.
    QTest::newRow("repeated override")          << QStringList{"+", "1811", "1811", "1810"} << QStringList{"141", "142", "142", "141"};
    // clang-format on
  }

  void StateIcons() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, icons);
    Fixture f;
    // Before any step the tray shows kNoKeyboard.
    QCOMPARE(f.shell.Tray().ShownIcon(), StateIcon::kNoKeyboard);
    for (qsizetype i = 0; i < steps.size(); ++i) {
      if (steps[i] == "+" || steps[i] == "-") {
        f.shell.Tray().PostConnection(steps[i] == "+");
      } else {
        // The value is parsed as hex: "1811" gives 0x1811 and "0" gives 0.
        f.shell.OnKeyboardNotification(static_cast<uint16_t>(steps[i].toUInt(nullptr, 16)));
      }
      // Connection reports are posted, so the events are flushed before the shown icon is read.
      Flush();
      QCOMPARE(IconNumber(f.shell.Tray().ShownIcon()), icons[i]);
    }
  }

  // The tray says once that the keyboard went, and once that it is back;
  // the first arrival and repeated reports say nothing.
  void ConnectionNoticesAreSaidOnce_data() {
    QTest::addColumn<QStringList>("steps");
    // An empty entry means no notice may appear after that step; any other entry is the text key
    // the notice must carry.
    QTest::addColumn<QStringList>("said");  // "" for nothing after that step
    // clang-format off
    QTest::newRow("arrival, loss, back") << QStringList{"+", "-", "+"}      << QStringList{"", "TRAY_KEYBOARD_UNPLUGGED", "TRAY_KEYBOARD_BACK"};
    QTest::newRow("repeated reports")    << QStringList{"+", "+", "-", "-", "+", "+"}
                                         << QStringList{"", "", "TRAY_KEYBOARD_UNPLUGGED", "", "TRAY_KEYBOARD_BACK", ""};
    // Losses before any arrival say nothing, since there was never a keyboard to lose.
    QTest::newRow("never there")         << QStringList{"-", "-"}           << QStringList{"", ""};
    QTest::newRow("twice")               << QStringList{"+", "-", "+", "-"} << QStringList{"", "TRAY_KEYBOARD_UNPLUGGED", "TRAY_KEYBOARD_BACK", "TRAY_KEYBOARD_UNPLUGGED"};
    // clang-format on
  }
  void ConnectionNoticesAreSaidOnce() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, said);
    Fixture f;
    // The spy is cleared before each step, so its count covers only that step's notice.
    QSignalSpy spy(&f.shell.Tray(), &TrayIcon::noticeShown);
    for (qsizetype i = 0; i < steps.size(); ++i) {
      spy.clear();
      f.shell.Tray().PostConnection(steps[i] == "+");
      Flush();
      if (said[i].isEmpty()) {
        QCOMPARE(spy.size(), 0);
      } else {
        QCOMPARE(spy.size(), 1);
        // The notice's first argument must equal the text looked up for the key, not the key
        // itself.
        QCOMPARE(spy.at(0).at(0).toString(), Text(f.texts.Source(), said[i].toStdString()));
      }
    }
  }

  // The installed skin carries the three state icons under the names the tray
  // looks for; the drawn ones are only a fallback.
  void StateIconFilesAreInTheSkin() {
    // Locations are worked out from KELVORAN_BIN_DIR, a compile-time macro, with an empty second
    // path.
    const AppLocations locations =
        FindAppLocations(std::filesystem::path(KELVORAN_BIN_DIR), std::filesystem::path());
    for (StateIcon icon :
         {StateIcon::kNoKeyboard, StateIcon::kKeyboard, StateIcon::kNotification}) {
      const QString file = QString::fromStdString(locations.StateIconFile(icon).string());
      // QPixmap is null when the file is missing or cannot be read; the path goes into the failure
      // message.
      QVERIFY2(!QPixmap(file).isNull(), qPrintable(file));
    }
  }

  // A listener thread sends 101 notifications, ending with the override on. The icon must end as
  // kNotification, which holds only if they are handled in the order they were sent.
  void NotificationsFromOtherThreadsKeepTheirOrder() {
    Fixture f;
    f.shell.Tray().PostConnection(true);
    std::jthread listener([&] {
      for (int i = 0; i < 50; ++i) {
        f.shell.OnKeyboardNotification(kNotificationOverrideOn);
        f.shell.OnKeyboardNotification(kNotificationOverrideOff);
      }
      f.shell.OnKeyboardNotification(kNotificationOverrideOn);
    });
    listener.join();
    // Join first, so every notification has been posted before Flush delivers them.
    Flush();
    QCOMPARE(f.shell.Tray().ShownIcon(), StateIcon::kNotification);
  }

  // What the device link asks of the shell when the keyboard goes.
  void KeyboardLossClosesEditorsAndHides() {
    Fixture f;
    f.controller.SetKeyboardConnected(true);
    f.controller.Click(WindowCommand::kOpen);
    QVERIFY(f.controller.visible_);
    QVERIFY(f.shell.ShowAboutBox());
    f.controller.SetKeyboardConnected(false);
    f.shell.HandleMessage(MakeMessage(kUmCloseEditors));
    f.controller.HideMainWindow();
    // Closing the editors also closes the open about box, and the close-editors call is made
    // exactly once.
    QVERIFY(f.shell.CurrentAboutBox() == nullptr);
    QCOMPARE(f.controller.Count("close-editors"), 1);
    QVERIFY(!f.controller.visible_);
    // Now the open command only prompts.
    f.controller.Click(WindowCommand::kOpen);
    // The fixture's controller log was cleared, but the prompter was not; this single box is the
    // first one in the test.
    QCOMPARE(f.prompter.boxes.size(), size_t{1});
    QVERIFY(!f.controller.visible_);
  }

  void MenuTextsAndDefault() {
    Fixture f;
    QMenu* menu = f.shell.Tray().Menu();
    const QList<QAction*> actions = menu->actions();
    QCOMPARE(actions.size(), 3);
    // The captions come from the fixture's text table; the first item is the menu's default and
    // the only one in bold.
    QCOMPARE(actions[0]->text(), QString("menu_11"));
    QCOMPARE(actions[1]->text(), QString("menu_22"));
    QCOMPARE(actions[2]->text(), QString("menu_33"));
    QCOMPARE(menu->defaultAction(), actions[0]);
    QVERIFY(actions[0]->font().bold());
    QVERIFY(!actions[1]->font().bold());

    // The captions are read again each time the menu opens.
    f.texts.Set("MENU_22", "About now");
    emit menu->aboutToShow();
    QCOMPARE(actions[1]->text(), QString("About now"));
  }

  void MenuItemsAndClicks() {
    Fixture f;
    QSignalSpy exits(&f.shell, &AppShell::exitFinished);
    TrayIcon& tray = f.shell.Tray();
    // A context click is left for Qt to answer with the menu, so the shell raises no box.
    tray.OnActivated(QSystemTrayIcon::Context);  // the menu is Qt's to show
    QVERIFY(f.prompter.boxes.empty());
    tray.OnActivated(QSystemTrayIcon::Trigger);  // like "open": no keyboard, prompt
    QCOMPARE(f.prompter.boxes.size(), size_t{1});
    QVERIFY(!f.controller.visible_);

    // Triggering the Exit item ends the program once and removes the icon from the tray.
    tray.Menu()->actions().at(2)->trigger();  // exit
    QCOMPARE(exits.size(), 1);
    QVERIFY(!tray.IsAdded());
  }

  void AutostartChoiceFollowsTheEntryAndSaysWhenItFails() {
    TextTable texts = ShellTexts();
    FakeController controller;
    RecordingPrompter prompter;
    bool entry = false;
    std::string failure;
    ShellSettings settings = Fixture::Settings();
    // Enabled reads the entry. Set changes the entry only when no failure is set, and returns the
    // failure text, which is empty on success.
    settings.autostart.enabled = [&] { return entry; };
    settings.autostart.set = [&](bool on) {
      if (failure.empty())
        entry = on;
      return failure;
    };
    AppShell shell(texts.Source(), controller, prompter, settings);
    QMenu* menu = shell.Tray().Menu();
    QAction* item = shell.Tray().AutostartAction();
    QVERIFY(item != nullptr);
    QCOMPARE(item->text(), QString("menu_autostart"));
    // The autostart item must sit somewhere before the last item, which is Exit.
    QVERIFY(menu->actions().indexOf(item) < menu->actions().size() - 1);  // before Exit

    item->trigger();
    QVERIFY(entry);
    QVERIFY(item->isChecked());
    // The entry is changed behind the shell's back; the check mark catches up only when the menu
    // next shows.
    entry = false;  // removed by hand: the check follows at the next showing
    emit menu->aboutToShow();
    QVERIFY(!item->isChecked());

    // With a failure set, the trigger leaves the item unchecked and raises a warning box that
    // contains the failure text.
    failure = "cannot create /x: Permission denied";
    item->trigger();
    QVERIFY(!item->isChecked());
    QCOMPARE(prompter.boxes.size(), size_t{1});
    QCOMPARE(prompter.boxes[0].kind, std::string("warn"));
    QVERIFY(prompter.boxes[0].text.contains("Permission denied"));

    // Exit is still the last item and still exits.
    QSignalSpy exits(&shell, &AppShell::exitFinished);
    menu->actions().constLast()->trigger();
    QCOMPARE(exits.size(), 1);
  }

  void Tooltip_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    // clang-format off
    QTest::newRow("short")            << QString("Keyboard utility")   << 16;
    QTest::newRow("exactly 127")      << QString(127, 'a')             << 127;
    QTest::newRow("200 cut to 127")   << QString(200, 'a')             << 127;
    // With 126 units before it, the two-unit character would end at 128, so it is dropped whole
    // and the tooltip stops at 126.
    QTest::newRow("pair not split")   << QString(126, 'a') + face + "b" << 126;
    // With 125 units before it, the character ends at exactly 127, and only the trailing "b" is
    // cut.
    QTest::newRow("pair fits")        << QString(125, 'a') + face + "b" << 127;
    // clang-format on
  }

  void Tooltip() {
    QFETCH(QString, text);
    QFETCH(int, length);
    TextTable texts;
    texts.Set("KEYBOARD_TRAY_DESC", text.toStdString());
    // The tray is built directly from a text table holding only this key, with an empty second
    // argument.
    TrayIcon tray(texts.Source(), {});
    QCOMPARE(tray.ToolTip().size(), length);
    // The tooltip must be a prefix of the text: it is only ever cut at the end.
    QVERIFY(text.startsWith(tray.ToolTip()));
  }

  void ExitInOrder() {
    QTemporaryDir runtime;
    Fixture f;
    QSignalSpy exits(&f.shell, &AppShell::exitFinished);
    // Claiming the instance in a temporary runtime directory gives the shell a server, so there is
    // a listener for the exit to stop.
    ClaimResult claim =
        ClaimInstance(std::filesystem::path(runtime.path().toStdString()), MakeMessage(kUmOpen));
    f.shell.AdoptInstance(std::move(claim.server));
    f.shell.Tray().Add(/*force=*/true);
    QVERIFY(f.shell.ShowAboutBox());
    f.controller.visible_ = true;
    f.controller.apply_enabled_ = true;
    // The log is cleared once the setup is done, so only the calls the exit makes are compared.
    f.controller.calls.clear();

    f.shell.ExitApplication();

    // The exit hides the window, closes the editors, keeps the edits, turns Apply off and frees
    // the stores, in that order.
    const std::vector<std::string> expected = {"hide", "close-editors", "keep-edits", "apply-off",
                                               "free-stores"};
    QCOMPARE(f.controller.calls, expected);
    QVERIFY(f.shell.CurrentAboutBox() == nullptr);
    QVERIFY(!f.shell.IsListening());
    QVERIFY(!f.shell.Tray().IsAdded());
    QCOMPARE(exits.size(), 1);

    // Runs once; later commands and messages do nothing.
    f.shell.ExitApplication();
    f.shell.RunCommand(WindowCommand::kOpen);
    f.shell.PostMessage(MakeMessage(kUmKill));
    Flush();
    QCOMPARE(exits.size(), 1);
    QCOMPARE(f.controller.calls, expected);
  }

  // The skinned main window with the real shell: it opens only with a
  // keyboard, gains a taskbar button then, and closing it only hides it.
  void SkinnedWindowWithTheShell() {
    TextTable texts = ShellTexts();
    QTemporaryDir dir;
    kelvoran::ui::testing::ScriptedPrompter main_prompter;
    kelvoran::ui::MainWindowParts parts;
    parts.layout_file = kelvoran::ui::testing::BuiltSkinLayout();
    // The settings file lives in a temporary directory, so the test leaves no file behind.
    parts.texts = kelvoran::ui::MainTexts{texts.Source(), {}, {}};
    parts.settings = kelvoran::text::SettingsStore(dir.filePath("app.ini").toStdString());
    kelvoran::ui::MainWindow dialog(std::move(parts), main_prompter, {});
    QVERIFY(dialog.PrepareToOpen());
    MainWindowAdapter window(dialog);
    RecordingPrompter prompter;
    AppShell shell(texts.Source(), window, prompter, ShellSettings{});
    QSignalSpy exits(&shell, &AppShell::exitFinished);
    QCOMPARE(dialog.windowTitle(), QString("main_caption"));
    // While hidden, the window carries Qt::Tool; the check after the showing expects it gone, the
    // change that gains the window its taskbar button.
    QVERIFY(dialog.windowFlags().testFlag(Qt::Tool));

    // Before any keyboard is reported, open only prompts and leaves the dialog hidden.
    shell.RunCommand(WindowCommand::kOpen);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(prompter.boxes.size(), size_t{1});

    // The device link's automatic showing once the keyboard is there.
    window.SetKeyboardConnected(true);
    // Once a keyboard is there, a posted open message shows the dialog when the events are
    // flushed.
    shell.PostMessage(MakeMessage(kUmOpen));
    Flush();
    QVERIFY(dialog.isVisible());
    QVERIFY(!dialog.windowFlags().testFlag(Qt::Tool));

    // Closing the dialog hides it and does not end the program.
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(exits.size(), 0);
    shell.RunCommand(WindowCommand::kOpen);
    QVERIFY(dialog.isVisible());
    // Esc and Cancel hide it.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    shell.RunCommand(WindowCommand::kOpen);
    QVERIFY(dialog.isVisible());
    QTest::mouseClick(dialog.Control(kelvoran::ui::main_controls::MainControl::kCancel),
                      Qt::LeftButton);
    QVERIFY(!dialog.isVisible());

    window.SetKeyboardConnected(false);
    // With the keyboard gone, the close command still ends the program, and the device is no
    // longer busy afterwards.
    shell.RunCommand(WindowCommand::kClose);
    QCOMPARE(exits.size(), 1);
    QVERIFY(!dialog.DeviceBusy());
  }

  // Leaving with edits the keyboard has not got: Exit and the close button
  // ask; UM_KILL does not. Whatever ends the program keeps the edits in the
  // working file first.
  void ExitWithUnappliedEdits_data() {
    // How selects the way of leaving; answer is the queued reply, or -1 when no question must be
    // asked.
    QTest::addColumn<QString>("how");       // "exit", "close" or "kill"
    QTest::addColumn<int>("answer");        // kelvoran::model::Prompter::Choice; -1: not asked
    QTest::addColumn<bool>("apply_takes");  // the Apply (after Yes) gets the edits across
    QTest::addColumn<bool>("exited");
    QTest::addColumn<QString>("calls");  // of the window, from the first on
    using C = kelvoran::model::Prompter::Choice;
    // clang-format off
    QTest::newRow("exit, Yes: apply, then exit")  << "exit"  << int(C::kYes)    << true  << true  << "apply when-idle hide close-editors keep-edits apply-off free-stores";
    // If the edits are still unapplied once the idle callback has run, the program stays and stops
    // after apply and when-idle.
    QTest::newRow("exit, Yes, Apply fails: stays") << "exit" << int(C::kYes)    << false << false << "apply when-idle";
    // No keeps the edits at once, and the exit sequence then keeps them a second time.
    QTest::newRow("exit, No: exit keeping them")  << "exit"  << int(C::kNo)     << true  << true  << "keep-edits hide close-editors keep-edits apply-off free-stores";
    // Cancel leaves the program running and calls nothing on the window.
    QTest::newRow("exit, Cancel: stays")          << "exit"  << int(C::kCancel) << true  << false << "";
    QTest::newRow("close button asks the same")   << "close" << int(C::kNo)     << true  << true  << "keep-edits hide close-editors keep-edits apply-off free-stores";
    QTest::newRow("UM_KILL: no question")         << "kill"  << -1              << true  << true  << "hide close-editors keep-edits apply-off free-stores";
    // clang-format on
  }

  void ExitWithUnappliedEdits() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QFETCH(bool, apply_takes);
    QFETCH(bool, exited);
    QFETCH(QString, calls);
    Fixture f;
    QSignalSpy exits(&f.shell, &AppShell::exitFinished);
    f.controller.unapplied_ = true;
    if (answer >= 0) {
      // The queued answer is what the fake prompter returns to the exit question.
      f.prompter.answers.push_back(static_cast<kelvoran::model::Prompter::Choice>(answer));
    }
    if (how == "kill") {
      f.shell.HandleExternalMessage(MakeMessage(kUmKill));
    } else {
      f.controller.Click(how == "exit" ? WindowCommand::kExit : WindowCommand::kClose);
    }
    // The Apply runs on the device worker; the exit waits for it.
    QCOMPARE(exits.size(),
             0 + (answer != int(kelvoran::model::Prompter::Choice::kYes) && exited ? 1 : 0));
    // Setting unapplied_ before RunIdle decides whether the Apply got the edits across.
    f.controller.unapplied_ = !apply_takes;
    f.controller.RunIdle();

    QCOMPARE(exits.size(), exited ? 1 : 0);
    QCOMPARE(f.prompter.boxes.size(), size_t{answer >= 0 ? 1u : 0u});
    if (answer >= 0) {
      QCOMPARE(f.prompter.boxes[0].kind, std::string("ask"));
      QCOMPARE(f.prompter.boxes[0].text, QString("exit_apply_prompt"));
    }
    QCOMPARE(QString::fromStdString(Joined(f.controller.calls)), calls);
  }

  // Edits that cannot be kept are not lost in silence.
  void ExitSaysWhenEditsCannotBeKept() {
    Fixture f;
    QSignalSpy exits(&f.shell, &AppShell::exitFinished);
    // The %s in the text is filled with the failure from the fake, which gives the expected "not
    // kept: disk full".
    f.texts.Set("EXIT_EDITS_NOT_KEPT", "not kept: %s");
    f.controller.unapplied_ = true;
    f.controller.keep_ok_ = false;
    // UM_KILL asks no question, yet a failed keep still gets a warning box, and the program still
    // ends.
    f.shell.HandleExternalMessage(MakeMessage(kUmKill));
    QCOMPARE(exits.size(), 1);
    QCOMPARE(f.prompter.boxes.size(), size_t{1});
    QCOMPARE(f.prompter.boxes[0].kind, std::string("warn"));
    QCOMPARE(f.prompter.boxes[0].text, QString("not kept: disk full"));
  }

  // The desktop's logout asks for the program's data: the edits go to the
  // working file and the program runs on (the logout may be cancelled).
  void SessionEndKeepsTheEdits() {
    Fixture f;
    QSignalSpy exits(&f.shell, &AppShell::exitFinished);
    f.controller.unapplied_ = true;
    // Only keep-edits runs: no hiding, no exit and no box, so the program keeps running if the
    // logout is cancelled.
    f.shell.SessionEnding();
    QCOMPARE(f.controller.calls, std::vector<std::string>{"keep-edits"});
    QCOMPARE(exits.size(), 0);
    QVERIFY(f.prompter.boxes.empty());
  }

  void StartHidesAndAppliesTheLanguage() {
    Fixture f;
    f.controller.visible_ = true;
    // Without a system tray, Start adds no tray icon.
    f.shell.Start(/*system_tray=*/false);
    // The hiding comes from a posted message, so the window stays visible until the flush.
    QVERIFY(f.controller.visible_);  // hidden by the posted UM_INIT, not at once
    Flush();
    QVERIFY(!f.controller.visible_);
    // Start applies language slot 0 once and leaves Apply disabled.
    QCOMPARE(f.controller.Count("language0"), 1);
    QVERIFY(!f.controller.apply_enabled_);
    QVERIFY(!f.shell.Tray().IsAdded());
  }
};

// QTEST_MAIN provides main, which creates the Qt application object and runs each private slot as
// a test; the moc include is needed because this .cpp declares a Q_OBJECT class.
QTEST_MAIN(AppTrayTest)
#include "app_tray_test.moc"
