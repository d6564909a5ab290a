// SPDX-License-Identifier: GPL-3.0-or-later
// "--simulate[=STATEFILE]": the state file is the keyboard's shared memory, a
// damaged one is left alone, and the menu drives the keyboard.
#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <iterator>

#include "app/simulation.h"

using kelvoran::app::Simulation;

namespace {

// Reads the file's bytes unchanged, in binary mode, so the damaged-file test can compare them
// exactly with what it wrote.
std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Returns the first action in menu order whose text begins with the prefix, or nullptr when none
// does. Callers test for nullptr before using the result.
QAction* ActionNamed(QMenu& menu, const QString& prefix) {
  for (QAction* action : menu.actions()) {
    if (action->text().startsWith(prefix)) {
      return action;
    }
  }
  return nullptr;
}

}  // namespace

class MainSimulationTest : public QObject {
  Q_OBJECT

 private slots:
  // State pressed in one simulation must still be there for a new simulation on the same path. The
  // first one loads with no error even though the file does not exist yet.
  void StateFileCarriesTheKeyboardOver() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("keyboard.state").toStdString();
    {
      Simulation first(file);
      QVERIFY(first.LoadError().empty());
      first.PressProfile(2);
      // An empty string from SaveState means the save succeeded. The file has to exist once the
      // block ends.
      QCOMPARE(first.SaveState(), std::string());
    }
    QVERIFY(std::filesystem::exists(file));
    Simulation second(file);
    QVERIFY(second.LoadError().empty());
    QCOMPARE(second.Keyboard().ActiveProfile(), 2);
  }

  // Two programs on one file (here two simulations) press and see one keyboard.
  void ProgramsOnOneFileShareTheKeyboard() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("keyboard.state").toStdString();
    // Both simulations are opened before either presses anything. The window therefore sees the
    // other's press through the shared file without being reopened.
    Simulation window(file);
    Simulation other(file);
    other.PressProfile(1);
    int profile = -1;
    // WithKeyboard runs the callback on the shared keyboard and returns a result whose ok flag
    // must be true.
    QVERIFY(window.Backend()
                .WithKeyboard([&](kelvoran::sim::SimulatedKeyboard& keyboard) {
                  profile = keyboard.ActiveProfile();
                })
                .ok);
    QCOMPARE(profile, 1);
    QCOMPARE(window.SaveState(), std::string());
    // A third simulation built from the file after the window saves also starts on profile 1.
    QCOMPARE(Simulation(file).Keyboard().ActiveProfile(), 1);
  }

  void DamagedStateFileIsNotOverwritten() {
    QTemporaryDir dir;
    const std::filesystem::path file = dir.filePath("keyboard.state").toStdString();
    // Writes bytes that are not a valid state, so loading has to report an error.
    std::ofstream(file, std::ios::binary) << "not a state file";
    Simulation simulation(file);
    QVERIFY(!simulation.LoadError().empty());
    simulation.PressProfile(1);
    // SaveState still reports no error, yet the next line shows the file keeps its bytes, despite
    // the press.
    QCOMPARE(simulation.SaveState(), std::string());
    QCOMPARE(ReadAll(file), std::string("not a state file"));
  }

  void WithoutAFileNothingIsSaved() {
    // An empty path means no state file: there is nothing to load and nothing to write.
    Simulation simulation({});
    QCOMPARE(simulation.SaveState(), std::string());
  }

  void MenusShareTheirActions() {
    Simulation simulation({});
    // NewMenu hands back a menu with no parent, so unique_ptr deletes each one.
    std::unique_ptr<QMenu> window_menu(simulation.NewMenu(nullptr));
    std::unique_ptr<QMenu> tray_menu(simulation.NewMenu(nullptr));
    QAction* plugged = ActionNamed(*window_menu, "Plugged in");
    QVERIFY(plugged != nullptr);
    // Both menus return the same QAction pointer, so a check state changed through either menu
    // shows in both.
    QCOMPARE(ActionNamed(*tray_menu, "Plugged in"), plugged);
    QVERIFY(plugged->isChecked());
    plugged->trigger();
    QVERIFY(!simulation.Backend().IsPlugged());
    // Plugging back in from code, not from the menu, must check the action again.
    simulation.SetPlugged(true);
    QVERIFY(simulation.Backend().IsPlugged());
    QVERIFY(plugged->isChecked());

    // The label "Press profile 3" leads to ActiveProfile 2, matching PressProfile(2) above.
    ActionNamed(*window_menu, "Press profile 3")->trigger();
    QCOMPARE(simulation.Keyboard().ActiveProfile(), 2);
    QVERIFY(ActionNamed(*window_menu, "Send notification 0x1811") != nullptr);
    QVERIFY(ActionNamed(*window_menu, "Send notification 0x1810") != nullptr);
    QVERIFY(ActionNamed(*window_menu, "Press factory reset") != nullptr);
    QVERIFY(ActionNamed(*window_menu, "Press lighting") != nullptr);
  }
};

QTEST_MAIN(MainSimulationTest)
#include "main_simulation_test.moc"
