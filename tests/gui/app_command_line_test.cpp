// SPDX-License-Identifier: GPL-3.0-or-later
// The command line: the two historic switches in any letter case and in order,
// their Linux spellings, the simulator option, and everything else ignored.
#include <QStringList>
#include <QtTest>
#include <string>
#include <vector>

#include "app/command_line.h"

using kelvoran::app::CommandLine;
using kelvoran::app::kMaxStatePathBytes;
using kelvoran::app::ParseCommandLine;
using kelvoran::app::StartAction;

// Needed so StartAction can be a QTest data column.
Q_DECLARE_METATYPE(StartAction)

namespace {

// The strings are all stored before the views are made, so no view points into a buffer that a
// later push_back has moved; storage outlives the parse.
CommandLine Parse(const QStringList& args) {
  std::vector<std::string> storage;
  for (const QString& arg : args) {
    storage.push_back(arg.toStdString());
  }
  std::vector<std::string_view> views(storage.begin(), storage.end());
  return ParseCommandLine(views);
}

}  // namespace

class AppCommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  // ignored counts the arguments the parser did not recognise; every row must also leave error
  // empty.
  void Switches_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<StartAction>("action");
    QTest::addColumn<bool>("start_in_tray");
    QTest::addColumn<int>("ignored");

    const auto run = StartAction::kRun;
    const auto kill = StartAction::kKill;
    // clang-format off
    QTest::newRow("nothing")              << QStringList{}                          << run  << false << 0;
    // "/Start" sets start_in_tray only; the action stays kRun.
    QTest::newRow("/Start")               << QStringList{"/Start"}                  << run  << true  << 0;
    QTest::newRow("/START")               << QStringList{"/START"}                  << run  << true  << 0;
    QTest::newRow("/start")               << QStringList{"/start"}                  << run  << true  << 0;
    QTest::newRow("--start")              << QStringList{"--start"}                 << run  << true  << 0;
    QTest::newRow("/Kill")                << QStringList{"/Kill"}                   << kill << false << 0;
    QTest::newRow("/KILL")                << QStringList{"/KILL"}                   << kill << false << 0;
    QTest::newRow("/kill")                << QStringList{"/kill"}                   << kill << false << 0;
    QTest::newRow("--kill")               << QStringList{"--kill"}                  << kill << false << 0;
    // "/Start" before "/Kill" leaves no lasting effect: the process only signals.
    QTest::newRow("/Start then /Kill")    << QStringList{"/Start", "/Kill"}         << kill << true  << 0;
    // Nothing after "/Kill" is looked at, not even an unknown argument.
    QTest::newRow("/Kill then /Start")    << QStringList{"/Kill", "/Start", "x"}    << kill << false << 0;
    // Parsing stops at "/Kill", so a later "--help" is never read.
    QTest::newRow("/Kill then --help")    << QStringList{"/Kill", "--help"}         << kill << false << 0;
    // The first of "--help" and "/Kill" decides the action.
    QTest::newRow("--help then /Kill")    << QStringList{"--help", "/Kill"}         << StartAction::kHelp    << false << 0;
    QTest::newRow("-h")                   << QStringList{"-h"}                      << StartAction::kHelp    << false << 0;
    QTest::newRow("--version")            << QStringList{"--version"}               << StartAction::kVersion << false << 0;
    // Only a slash with the exact name matches: "Start" without one and "-Kill" with a single dash
    // are both ignored.
    QTest::newRow("unknown ignored")      << QStringList{"/Stop", "Start", "-Kill"} << run  << false << 3;
    // A switch with extra letters or digits is not matched.
    QTest::newRow("near misses ignored")  << QStringList{"/Starting", "/Kill2"}     << run  << false << 2;
    // Qt's own options count as ignored and are no error.
    QTest::newRow("Qt options pass")      << QStringList{"-platform", "offscreen"}  << run  << false << 2;
    // An unknown argument does not stop the parsing: the "/Start" after it still counts.
    QTest::newRow("unknown then /Start")  << QStringList{"--frobnicate", "/Start"}  << run  << true  << 1;
    // clang-format on
  }

  void Switches() {
    QFETCH(QStringList, args);
    QFETCH(StartAction, action);
    QFETCH(bool, start_in_tray);
    QFETCH(int, ignored);
    const CommandLine line = Parse(args);
    QCOMPARE(line.action, action);
    QCOMPARE(line.start_in_tray, start_in_tray);
    QCOMPARE(static_cast<int>(line.ignored.size()), ignored);
    QVERIFY(line.error.empty());
  }

  // "--simulate" takes an optional "=path"; the name is matched exactly and in this letter case
  // only.
  void Simulate_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("simulate");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("start_in_tray");
    // clang-format off
    QTest::newRow("bare")           << QStringList{"--simulate"}                     << true  << ""             << false;
    QTest::newRow("state file")     << QStringList{"--simulate=/tmp/kb.state"}       << true  << "/tmp/kb.state" << false;
    QTest::newRow("empty value")    << QStringList{"--simulate="}                    << true  << ""             << false;
    // The value may hold spaces, since it is one argument.
    QTest::newRow("with /Start")    << QStringList{"/start", "--simulate=a b"}       << true  << "a b"          << true;
    QTest::newRow("not the option") << QStringList{"--simulated", "--SIMULATE"}      << false << ""             << false;
    // A later "--simulate=" replaces the state path of an earlier one.
    QTest::newRow("last one wins")  << QStringList{"--simulate=a", "--simulate=b"}   << true  << "b"            << false;
    // clang-format on
  }

  void Simulate() {
    QFETCH(QStringList, args);
    QFETCH(bool, simulate);
    QFETCH(QString, state);
    QFETCH(bool, start_in_tray);
    const CommandLine line = Parse(args);
    QCOMPARE(line.action, StartAction::kRun);
    QCOMPARE(line.simulate, simulate);
    QCOMPARE(QString::fromStdString(line.simulate_state), state);
    QCOMPARE(line.start_in_tray, start_in_tray);
  }

  // A path of exactly kMaxStatePathBytes bytes is accepted; one byte more makes the action kError
  // with an error text and no state path, and the "/Kill" after it does not replace the error.
  void OverlongStatePathIsAnError() {
    const QString at_limit =
        "--simulate=" + QString(static_cast<qsizetype>(kMaxStatePathBytes), 'a');
    QCOMPARE(Parse({at_limit}).action, StartAction::kRun);

    const CommandLine line = Parse({at_limit + "a", "/Kill"});
    QCOMPARE(line.action, StartAction::kError);
    QVERIFY(!line.error.empty());
    QVERIFY(line.simulate_state.empty());
  }

  void ArgvSkipsProgramName() {
    // ParseCommandLine(argc, argv) skips argv[0], so "/Kill" is read as the program's name and
    // only "/Start" counts.
    const char* argv[] = {"/Kill", "/Start"};  // the first is the program's name
    const CommandLine line = ParseCommandLine(2, argv);
    QCOMPARE(line.action, StartAction::kRun);
    QVERIFY(line.start_in_tray);
  }

  // Without a window system Qt aborts; the program says so first.
  void NoDisplay_data() {
    // Each entry is NAME=VALUE; names not listed are treated as unset.
    QTest::addColumn<QStringList>("variables");  // NAME=VALUE
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("refused");
    // clang-format off
    QTest::newRow("nothing")          << QStringList{}                       << QStringList{}                          << true;
    // A DISPLAY set to empty counts as no display.
    QTest::newRow("empty DISPLAY")    << QStringList{"DISPLAY="}             << QStringList{}                          << true;
    QTest::newRow("X11")              << QStringList{"DISPLAY=:0"}           << QStringList{}                          << false;
    QTest::newRow("Wayland")          << QStringList{"WAYLAND_DISPLAY=wl-0"} << QStringList{}                          << false;
    QTest::newRow("Qt platform")      << QStringList{"QT_QPA_PLATFORM=vnc"}  << QStringList{}                          << false;
    QTest::newRow("-platform")        << QStringList{}                       << QStringList{"-platform", "offscreen"}  << false;
    // Only the exact "-platform" argument counts; the word "platform" alone does not.
    QTest::newRow("other argument")   << QStringList{}                       << QStringList{"--start", "platform"}    << true;
    // clang-format on
  }

  void NoDisplay() {
    QFETCH(QStringList, variables);
    QFETCH(QStringList, args);
    QFETCH(bool, refused);
    // section('=', 1) keeps everything after the first '='; an unset name gives an empty string,
    // the same as an empty value.
    const auto variable = [&variables](const char* name) {
      for (const QString& entry : variables) {
        if (entry.section('=', 0, 0) == QLatin1String(name)) {
          return entry.section('=', 1).toStdString();
        }
      }
      return std::string();
    };
    // NoDisplayProblem reads the environment only through the lookup it is given, so the test
    // never touches the real environment; a problem must fit on one line.
    const std::string problem = kelvoran::app::NoDisplayProblem(Parse(args), variable);
    QCOMPARE(!problem.empty(), refused);
    QVERIFY(problem.find('\n') == std::string::npos);
  }
};

// No QApplication is made: the parser and the display check need none.
QTEST_APPLESS_MAIN(AppCommandLineTest)
#include "app_command_line_test.moc"
