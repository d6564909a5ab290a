// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor's macro page: opened from the main window of the whole
// application against the simulated keyboard, driven with clicks, typed text
// and key events that carry native scan codes and a test clock; checked in
// the dialog, in the profile store and, after the main window's Apply, in
// the keyboard's macro area decoded back.
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <linux/input-event-codes.h>

#include <memory>

#include "app/tray_application.h"
#include "app_fakes.h"
#include "key_editor_support.h"
#include "main_window_support.h"
#include "model/key_buttons.h"
#include "model/macro_page.h"
#include "sim/simulated_hid_backend.h"
#include "ui/editors/key_editor.h"
#include "ui/main/main_controls.h"
#include "whole_app_support.h"

using namespace kelvoran;
using kelvoran::ui::testing::ButtonOfKey;
using kelvoran::ui::testing::SendEvdevKey;
using kelvoran::ui::testing::WaitFor;
using model::AssignmentType;
using ui::KeyEditorControl;

namespace {

constexpr int kGuardMs = ui::testing::kWholeAppGuardMs;

// Key codes the page stores for the evdev keys A and B, as the recording and typing tests check.
// kRecordA also picks the key whose editor every test opens, and kRecordB is the second key a test
// assigns.
constexpr uint16_t kRecordA = 0x1E;
constexpr uint16_t kRecordB = 0x30;

// Builds a store macro with `actions` rows, all on kRecordA with 10 ms delays and a state that
// alternates 0, 1, 0, ... by row parity. Four actions therefore give two press/release-like pairs.
model::Macro MacroOf(std::u16string_view name, uint16_t id, size_t actions) {
  model::Macro macro;
  macro.SetName(name);
  macro.SetId(id);
  std::vector<model::MacroAction> rows(actions);
  for (size_t i = 0; i < actions; ++i) {
    rows[i].key = kRecordA;
    rows[i].state = static_cast<uint16_t>(i % 2);
    rows[i].delay_ms = 10;
  }
  macro.SetActions(rows);
  return macro;
}

struct App : ui::testing::KeyEditorApp {
  // The editor's clock and type-text hooks are wired to the fields below before Begin() starts the
  // application. Tests can then set the time of each key event and the text Type text inserts.
  App()
      : KeyEditorApp([this](app::TrayApplicationOptions& options) {
          options.key_editor_clock = [this] { return now; };
          options.key_editor_type_text = [this](QWidget*) { return text_to_type; };
        }) {
    Begin();
  }

  const model::MacroPageState& Page() { return Dialog().MacroPage(); }
  // Opens the editor for key A on the macro page.
  void OpenMacroPage() {
    // The key button is clicked through the main window, as a user would do it, so the editor
    // opens against the store the window shows.
    Window().KeyButtonClicked(ButtonOfKey(kRecordA));
    Click(KeyEditorControl::kMacroPage);
  }
  void Key(QEvent::Type type, uint16_t evdev_code, uint64_t at, bool repeat = false) {
    // The clock is set before the event is sent, so the recorder reads `at` as the event's time.
    // Qt::Key_unknown leaves the native scan code as the only thing that identifies the key.
    now = at;
    SendEvdevKey(Control<QTableWidget>(KeyEditorControl::kActionList), type, evdev_code,
                 Qt::Key_unknown, repeat);
  }
  void TypeInto(KeyEditorControl id, const QString& text) {
    auto* field = Control<QLineEdit>(id);
    // Selecting all first makes the typed text replace the field's content instead of being
    // appended to it.
    field->selectAll();
    QTest::keyClicks(field, text);
  }
  // Runs after every test so that each one starts with no macros and with both keys on their
  // default assignment. An editor left open by a test is cancelled first, so nothing it holds
  // reaches the store.
  void Reset() {
    if (Editor().IsOpen()) {
      Click(KeyEditorControl::kCancel);
    }
    Store().Edit([](model::StoreData& data) { data.macros.clear(); });
    Put(kRecordA, {});
    Put(kRecordB, {});
  }

  uint64_t now = 0;
  // Stays empty until a test sets it; the type-text hook returns it as the text and per-key delay
  // to insert.
  std::optional<ui::KeyEditorParts::TextToType> text_to_type;
};

// Builds the expected rows that are compared with Page().Rows() as a whole.
model::MacroAction Act(model::KeyCode key, uint16_t state, uint32_t delay) {
  model::MacroAction action;
  action.key = key;
  action.state = state;
  action.delay_ms = delay;
  return action;
}

}  // namespace

class MacroPageTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test relies on the shared App having started and settled on a profile.
  void initTestCase() { QVERIFY(app_.started && app_.SettledOnProfile()); }
  void cleanup() { app_.Reset(); }

  void AddGivesTheDefaultNameAndApplyStoresIt() {
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    auto* list = app_.Control<QComboBox>(KeyEditorControl::kMacroList);
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->itemText(0), QStringLiteral("Macro 1"));
    // In an empty store the first new macro gets id 1, and the combo shows it under the name Macro
    // 1.
    QCOMPARE(app_.Page().Macros()[0].Id(), 1);
    QCOMPARE(app_.Control<QLineEdit>(KeyEditorControl::kCycles)->text(), QStringLiteral("1"));
    app_.Click(KeyEditorControl::kOk);
    QCOMPARE(app_.Store().Macros().size(), size_t{1});
    // After OK the stored macro's new flag is cleared, and key A plays it by id (value 1).
    QCOMPARE(app_.Store().Macros()[0].NewFlag(), uint16_t{0});
    QCOMPARE(app_.Stored(kRecordA).type, AssignmentType::kPlayMacro);
    QCOMPARE(app_.Stored(kRecordA).value, 1u);
  }

  void ControlsShowTheirLanguageTexts() {
    app_.OpenMacroPage();
    auto* rows = app_.Control<QTableWidget>(KeyEditorControl::kActionList);
    QCOMPARE(rows->horizontalHeaderItem(0)->text(), QStringLiteral("Key"));
    QCOMPARE(rows->horizontalHeaderItem(2)->text(), QStringLiteral("Delay (ms)"));
    // Every heading fits its column, which keeps its width.
    for (int column = 0; column < rows->columnCount(); ++column) {
      // Column widths are fixed at 63 px. The check below makes sure the translated headings are
      // short enough for that width.
      QCOMPARE(rows->columnWidth(column), 63);
      QVERIFY2(rows->horizontalHeader()->sectionSizeHint(column) <= 63,
               qPrintable(rows->horizontalHeaderItem(column)->text()));
      // In the font the header paints with (its viewport's), bold as when
      // its column is selected, inside the sheet's 3 px padding each side.
      QFont painted = rows->horizontalHeader()->viewport()->font();
      painted.setBold(true);
      // 63 minus 3 px of padding on each side leaves 57 px, measured in bold because a selected
      // column's heading is painted bold.
      QVERIFY2(QFontMetrics(painted).horizontalAdvance(
                   rows->horizontalHeaderItem(column)->text()) <= 63 - 2 * 3,
               qPrintable(rows->horizontalHeaderItem(column)->text()));
    }
    QCOMPARE(app_.Dialog().Button(KeyEditorControl::kDeleteAction)->text(),
             QStringLiteral("Delete"));
    QCOMPARE(app_.Dialog().Button(KeyEditorControl::kMoveBottom)->text(), QStringLiteral("Bottom"));
    QCOMPARE(app_.Control<QLabel>(KeyEditorControl::kRecordDelayLabel)->text(),
             QStringLiteral("Record delays"));
  }

  // Typed cycle counts are clamped to 1..255: 0 shows 1, 300 shows 255, and 7 is kept.
  void CycleCountIsCorrected_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << "0"
                       << "1";
    QTest::newRow("300") << "300"
                         << "255";
    QTest::newRow("7") << "7"
                       << "7";
  }
  void CycleCountIsCorrected() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    app_.TypeInto(KeyEditorControl::kCycles, typed);
    QCOMPARE(app_.Control<QLineEdit>(KeyEditorControl::kCycles)->text(), shown);
    QCOMPARE(app_.Page().CycleCount(), shown.toInt());
  }

  void RecordingTakesKeysWithTheirTimes_data() {
    QTest::addColumn<bool>("record_delay");
    QTest::addColumn<uint32_t>("first_delay");
    // With recorded delays, the first row's delay is the release time minus the press time, 1080 -
    // 1000 = 80. With fixed delays it is 50 whatever the timing.
    QTest::newRow("delays recorded") << true << 80u;
    QTest::newRow("fixed delays") << false << 50u;
  }
  void RecordingTakesKeysWithTheirTimes() {
    QFETCH(bool, record_delay);
    QFETCH(uint32_t, first_delay);
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    auto* option = app_.Control<QAbstractButton>(KeyEditorControl::kRecordDelay);
    if (option->isChecked() != record_delay) {
      QTest::mouseClick(option, Qt::LeftButton);
    }
    app_.now = 1000;
    app_.Click(KeyEditorControl::kRecord);
    QVERIFY(app_.Dialog().RecorderInstalled());
    // While a recording runs, adding a macro and switching macros are both disabled.
    QVERIFY(!app_.Dialog().Button(KeyEditorControl::kAddMacro)->isEnabled());
    QVERIFY(!app_.Control<QComboBox>(KeyEditorControl::kMacroList)->isEnabled());
    // The press at 1000 and the final release at 1080 each become a row. The repeat-marked pairs
    // in between add none, so only two rows are expected.
    app_.Key(QEvent::KeyPress, KEY_A, 1000);
    // Auto-repeat as X delivers it: a marked release before each marked press.
    app_.Key(QEvent::KeyRelease, KEY_A, 1040, /*repeat=*/true);
    app_.Key(QEvent::KeyPress, KEY_A, 1040, /*repeat=*/true);
    app_.Key(QEvent::KeyRelease, KEY_A, 1060, /*repeat=*/true);
    app_.Key(QEvent::KeyPress, KEY_A, 1060, /*repeat=*/true);
    app_.Key(QEvent::KeyRelease, KEY_A, 1080);
    // A second click on Record ends the recording and removes the recorder.
    app_.Click(KeyEditorControl::kRecord);
    QVERIFY(!app_.Dialog().RecorderInstalled());
    const std::vector<model::MacroAction> expected = {
        Act(kRecordA, model::MacroAction::kPress, first_delay),
        Act(kRecordA, model::MacroAction::kRelease, 0)};
    QVERIFY(app_.Page().Rows() == expected);
    auto* rows = app_.Control<QTableWidget>(KeyEditorControl::kActionList);
    QCOMPARE(rows->rowCount(), 2);
    QCOMPARE(rows->item(0, 2)->text(), QString::number(first_delay));
    // A release row's state cell shows an up arrow after two spaces.
    QCOMPARE(rows->item(1, 1)->text(), QStringLiteral("  \u2191"));
  }

  void RecordDelayThatCannotBeSavedIsTold() {
    // A folder where the settings file belongs makes every write fail, also
    // for root.
    const std::filesystem::path file =
        std::filesystem::path(app_.home.path().toStdString()) / "config/kelvoran/application.ini";
    const std::filesystem::path kept = file.string() + ".kept";
    const bool existed = std::filesystem::exists(file);
    if (existed) {
      std::filesystem::rename(file, kept);
    }
    std::filesystem::create_directories(file);
    app_.OpenMacroPage();
    auto* option = app_.Control<QAbstractButton>(KeyEditorControl::kRecordDelay);
    const bool was = option->isChecked();
    const size_t messages = app_.prompter.Messages().size();
    QTest::mouseClick(option, Qt::LeftButton);
    // The settings file is put back before any assertion, so a failing QCOMPARE, which returns at
    // once, cannot leave later tests with a broken settings path.
    std::filesystem::remove_all(file);
    if (existed) {
      std::filesystem::rename(kept, file);
    }
    QCOMPARE(app_.prompter.Messages().size(), messages + 1);
    QVERIFY2(app_.prompter.Messages().back().contains(QStringLiteral("could not be saved")),
             qPrintable(app_.prompter.Messages().back()));
    // The same text is also given as a warning.
    QCOMPARE(app_.prompter.Warnings().back(), app_.prompter.Messages().back());
    // The option still holds for this opening.
    QCOMPARE(option->isChecked(), !was);
    QCOMPARE(app_.Page().RecordDelay(), !was);
  }

  void DelayCellsAreBoundedAndRounded_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint32_t>("stored");
    QTest::addColumn<bool>("told");
    // Delays are stored in steps of 10 ms, so 12345 becomes 12340. Values above 40000 are cut to
    // 40000, and the user gets one message about it.
    QTest::newRow("12345") << "12345" << 12340u << false;
    QTest::newRow("50000") << "50000" << 40000u << true;
  }
  void DelayCellsAreBoundedAndRounded() {
    QFETCH(QString, typed);
    QFETCH(uint32_t, stored);
    QFETCH(bool, told);
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    app_.Click(KeyEditorControl::kRecord);
    app_.Key(QEvent::KeyPress, KEY_A, 10);
    app_.Key(QEvent::KeyRelease, KEY_A, 20);
    auto* rows = app_.Control<QTableWidget>(KeyEditorControl::kActionList);
    // A double-click on the delay cell opens a line edit in the cell. It also ends the recording
    // started above, as the next check shows.
    emit rows->cellDoubleClicked(0, 2);
    QVERIFY(!app_.Page().Recording());
    auto* editor = qobject_cast<QLineEdit*>(rows->cellWidget(0, 2));
    QVERIFY(editor != nullptr);
    editor->setText(typed);
    const size_t messages = app_.prompter.Messages().size();
    // Return commits the cell. The bounded value is written back to both the row and the cell
    // text.
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(app_.Page().Rows()[0].delay_ms, stored);
    QCOMPARE(rows->item(0, 2)->text(), QString::number(stored));
    QCOMPARE(app_.prompter.Messages().size(), messages + (told ? 1 : 0));
  }

  void TypeTextInsertsKeysAfterTheSelectedRow() {
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    // "b" with 30 ms delays. Together with "!" it gives six rows, so at least one character takes
    // more than a press and a release. The first row is B's, with delay 30.
    app_.text_to_type = ui::KeyEditorParts::TextToType{QStringLiteral("b!"), 30};
    QTest::mouseClick(app_.Control<QPushButton>(KeyEditorControl::kTypeText), Qt::LeftButton);
    QCOMPARE(app_.Page().Rows().size(), size_t{6});
    QCOMPARE(app_.Page().Rows()[0].key, model::KeyCode{kRecordB});
    QCOMPARE(app_.Page().Rows()[0].delay_ms, 30u);
    QCOMPARE(app_.Control<QTableWidget>(KeyEditorControl::kActionList)->rowCount(), 6);

    const size_t messages = app_.prompter.Messages().size();
    // A text with a character the page cannot type is refused whole. The message names the
    // character, and the row count stays at six.
    app_.text_to_type = ui::KeyEditorParts::TextToType{QStringLiteral("a\u00e9"), 30};
    QTest::mouseClick(app_.Control<QPushButton>(KeyEditorControl::kTypeText), Qt::LeftButton);
    QCOMPARE(app_.prompter.Messages().size(), messages + 1);
    QVERIFY(app_.prompter.Messages().back().contains(QStringLiteral("\u00e9")));
    QCOMPARE(app_.Page().Rows().size(), size_t{6});
  }

  void PrintScreenGetsAnExtraPress() {
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    app_.Click(KeyEditorControl::kRecord);
    // A single Print Screen press gives two rows: one on key code 311, followed by a press row.
    app_.Key(QEvent::KeyPress, KEY_SYSRQ, 10);
    app_.Click(KeyEditorControl::kRecord);
    QCOMPARE(app_.Page().Rows().size(), size_t{2});
    QCOMPARE(app_.Page().Rows()[0].key, model::KeyCode{311});
    QCOMPARE(app_.Page().Rows()[1].state, model::MacroAction::kPress);
  }

  void LeavingThePageStopsARecording() {
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    app_.Click(KeyEditorControl::kRecord);
    // Switching to another page ends the recording and removes the recorder.
    app_.Click(KeyEditorControl::kMediaPage);
    QVERIFY(!app_.Page().Recording());
    QVERIFY(!app_.Dialog().RecorderInstalled());
  }

  void DeletingAPlayedMacroAsksAndApplyResetsItsKeys() {
    app_.Store().Edit([](model::StoreData& data) {
      data.macros = {MacroOf(u"one", 1, 2), MacroOf(u"two", 2, 2), MacroOf(u"three", 3, 2)};
    });
    // Key B plays macro id 2, the one about to be deleted.
    app_.Put(kRecordB, {.type = AssignmentType::kPlayMacro, .parameter = 1, .value = 2});
    app_.OpenMacroPage();
    app_.Control<QComboBox>(KeyEditorControl::kMacroList)->setCurrentIndex(1);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand to make the
    // page switch to the macro, as a user's choice would.
    emit app_.Control<QComboBox>(KeyEditorControl::kMacroList)->activated(1);
    QCOMPARE(app_.Page().Current(), std::optional<size_t>(1));
    const size_t questions = app_.prompter.Questions().size();
    app_.prompter.QueueAnswer(true);
    app_.Click(KeyEditorControl::kDeleteMacro);
    QCOMPARE(app_.prompter.Questions().size(), questions + 1);
    // The deletion made the store load all profiles, and the question was answered yes.
    QVERIFY(app_.Store().AllProfilesRequested());
    app_.Click(KeyEditorControl::kAddMacro);
    // With ids 1 and 3 left, the new macro reuses the freed id 2 rather than taking 4.
    QCOMPARE(app_.Page().Macros().back().Id(), 2);
    app_.Click(KeyEditorControl::kOk);
    // On OK, the key that played the deleted macro goes back to its default, and the store holds
    // one, three and the new macro.
    QCOMPARE(app_.Stored(kRecordB).type, AssignmentType::kDefault);
    QCOMPARE(app_.Store().Macros().size(), size_t{3});
  }

  void CancelLeavesTheStoreUnchanged() {
    app_.Store().Edit([](model::StoreData& data) { data.macros = {MacroOf(u"one", 1, 4)}; });
    const model::MacroList before = app_.Store().Macros();
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    // Clearing the actions and then cancelling must leave the store as it was before the editor
    // opened.
    app_.Click(KeyEditorControl::kClearActions);
    app_.Click(KeyEditorControl::kCancel);
    QVERIFY(app_.Store().Macros() == before);
  }

  void MeterShowsTheEncodedSizeAndApplyRefusesOverCapacity() {
    app_.Store().Edit([](model::StoreData& data) { data.macros = {MacroOf(u"one", 1, 4)}; });
    app_.OpenMacroPage();
    // The meter has to name the byte count that EncodeMacroArea gives for the page's saved macros.
    const size_t size = model::EncodeMacroArea(app_.Page().Saved(), true)->size();
    auto* meter = qobject_cast<QLabel*>(app_.Dialog().Control(KeyEditorControl::kMacroMeter));
    QVERIFY(meter->isVisible());
    QVERIFY2(meter->text().contains(QString::number(size)), qPrintable(meter->text()));
    // A bar with its figure beside it; the unit never wraps alone.
    auto* bar = meter->findChild<QProgressBar*>(QStringLiteral("MACRO_METER_BAR"));
    auto* figure = meter->findChild<QLabel*>(QStringLiteral("MACRO_METER_FIGURE"));
    QVERIFY(bar != nullptr && figure != nullptr);
    QVERIFY(bar->isVisible() && figure->isVisible());
    // The percentage is rounded up. For example, 50 bytes gives (5000 + 4095) / 4096 = 2.
    const int percent = static_cast<int>((size * 100 + 4095) / 4096);
    QCOMPARE(bar->value(), percent);
    QCOMPARE(figure->text(), QStringLiteral("%1\u00A0%").arg(percent));
    // The figure must sit right of the bar and overlap it vertically, so the two read as one row.
    QVERIFY(figure->geometry().left() > bar->geometry().right());
    QCOMPARE(figure->geometry().top() <= bar->geometry().bottom(), true);
    for (const QString& line : meter->text().split(QLatin1Char('\n'))) {
      // The last word is held to the one before it by a no-break space.
      QVERIFY2(!line.contains(QLatin1Char(' ')) ||
                   line.section(QLatin1Char(' '), -1).contains(QChar(0x00A0)),
               qPrintable(line));
    }
    app_.Click(KeyEditorControl::kCancel);

    // More than the simulated keyboard's 4,096 bytes.
    app_.Store().Edit([](model::StoreData& data) { data.macros = {MacroOf(u"big", 1, 1100)}; });
    const model::MacroList before = app_.Store().Macros();
    app_.OpenMacroPage();
    // 1100 actions encode to more than the capacity, yet the bar stops at 100.
    QCOMPARE(app_.Dialog()
                 .Control(KeyEditorControl::kMacroMeter)
                 ->findChild<QProgressBar*>(QStringLiteral("MACRO_METER_BAR"))
                 ->value(),
             100);
    const size_t messages = app_.prompter.Messages().size();
    // Apply in the editor refuses with one message. Neither the store nor key A's assignment
    // changes.
    app_.Click(KeyEditorControl::kApply);
    QCOMPARE(app_.prompter.Messages().size(), messages + 1);
    QVERIFY(app_.Store().Macros() == before);
    QVERIFY(app_.Stored(kRecordA).type != AssignmentType::kPlayMacro);
  }

  void MainWindowApplySendsTheMacros() {
    app_.OpenMacroPage();
    app_.Click(KeyEditorControl::kAddMacro);
    app_.Click(KeyEditorControl::kRecord);
    app_.Key(QEvent::KeyPress, KEY_B, 100);
    app_.Key(QEvent::KeyRelease, KEY_B, 180);
    app_.Click(KeyEditorControl::kRecord);
    app_.Click(KeyEditorControl::kOk);
    // The editor's OK only stores the edit; the keyboard is written by the main window's Apply.
    QVERIFY(app_.Window().ApplyPending());
    QTest::mouseClick(app_.Window().Control(ui::main_controls::MainControl::kApply),
                      Qt::LeftButton);
    // Apply runs its transfer on the device worker, so the test waits until the window is no
    // longer busy.
    QVERIFY(WaitFor([&] { return !app_.Window().DeviceBusy(); }, kGuardMs));
    QVERIFY(!app_.Window().ApplyPending());
    const std::vector<uint8_t> area = app_.backend.Keyboard().AreaBytes(sim::Area::kMacros);
    // The keyboard's macro area is read back and decoded. The decoded actions and name must equal
    // the stored macro's.
    const model::DecodedMacroArea decoded = model::DecodeMacroArea(area, "Macro ");
    QVERIFY(decoded.ok());
    QCOMPARE(decoded.macros.size(), size_t{1});
    QVERIFY(decoded.macros[0].Actions() == app_.Store().Macros()[0].Actions());
    QCOMPARE(decoded.macros[0].Name(), app_.Store().Macros()[0].Name());
  }

 private:
  App app_;
};

QTEST_MAIN(MacroPageTest)
#include "macro_page_test.moc"
