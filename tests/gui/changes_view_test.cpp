// SPDX-License-Identifier: GPL-3.0-or-later
// The Changes view in the whole program against the simulated keyboard: the
// edits listed in words, one reverted, and Apply writing only the other.
#include <QAction>
#include <QApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <vector>

#include "model/key_matrix.h"
#include "ui/changes/changes_view.h"
#include "ui/main/main_controls.h"
#include "whole_app_support.h"

using namespace kelvoran;
namespace mc = ui::main_controls;

namespace {

// Record indices within a profile's assignments; the rows and tooltip below name record 1 as Esc
// and record 58 as Caps Lock.
constexpr uint16_t kEscRecord = 1;
constexpr uint16_t kCapsRecord = 58;

// Each test builds its own App, and Begin in the constructor starts the whole application at once,
// so it only has to wait for the keyboard with Settled.
class App : public ui::testing::WholeApp {
 public:
  App() { Begin(); }

  ui::ChangesView& Changes() { return tray->Changes(); }
  // As the user opens it: the button menu's entry.
  ui::ChangesDialog* OpenChanges() {
    // The menu is told it is about to show, as it is when the user opens it, before its "changes"
    // entry is looked up.
    QMenu* menu = Window().ButtonMenu();
    emit menu->aboutToShow();
    QAction* entry = menu->findChild<QAction*>(QStringLiteral("changes"));
    // A missing entry, or one with no text, gives nullptr, so the caller's QVERIFY fails instead
    // of triggering nothing.
    if (entry == nullptr || entry->text().isEmpty())
      return nullptr;
    entry->trigger();
    return Changes().Dialog();
  }
  // Reads the profile's matrix area as the keyboard holds it and decodes it against the link's
  // default matrix. Only profiles 0 to 2 index kAreas. A shorter area leaves the rest of the
  // matrix zero, and a longer one is cut to the matrix size.
  model::ProfileAssignments OnKeyboard(int profile) {
    static constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2,
                                           sim::Area::kMatrix3};
    const std::vector<uint8_t> bytes = Keyboard().AreaBytes(kAreas[profile]);
    model::KeyMatrix matrix{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), matrix.size()), matrix.begin());
    return model::DecodeKeyMatrix(matrix, tray->Link().DefaultMatrix().value());
  }
};

// Only the first column of the top-level items, in order; rows under a heading item's children are
// not read.
QStringList Rows(const QTreeWidget& list) {
  QStringList rows;
  for (int row = 0; row < list.topLevelItemCount(); ++row)
    rows << list.topLevelItem(row)->text(0);
  return rows;
}

// Every other field of the assignment keeps its default.
model::KeyAssignment Record(model::AssignmentType type, uint32_t value = 0) {
  model::KeyAssignment record;
  record.type = type;
  record.value = value;
  return record;
}

// Sends the ToolTip help event a hover would send at (2, 2) and then reads the text the button
// holds.
QString ApplyTooltip(App& app) {
  QWidget* apply = app.Window().Control(mc::MainControl::kApply);
  QHelpEvent ask(QEvent::ToolTip, QPoint(2, 2), apply->mapToGlobal(QPoint(2, 2)));
  QApplication::sendEvent(apply, &ask);
  return apply->toolTip();
}

}  // namespace

class ChangesViewTest : public QObject {
  Q_OBJECT

 private slots:
  void RevertOneEditThenApplyWritesOnlyTheOther() {
    App app;
    QVERIFY(app.Settled(true));
    // The edits below go to profiles[0], so the active profile must be the first.
    QCOMPARE(app.Keyboard().ActiveProfile(), 0);
    // As the key editor stores them.
    app.Store().Edit([](model::StoreData& data) {
      // Value 0x1E on Esc is shown as A in the tooltip and rows checked below.
      data.profiles[0][kEscRecord] = Record(model::AssignmentType::kKey, 0x1E);
      data.profiles[0][kCapsRecord] = Record(model::AssignmentType::kDisabled);
    });
    // The store was changed without the key editor, so the key buttons are refreshed before
    // Apply's pending state is checked.
    app.Window().RefreshKeyButtons();
    QVERIFY(app.Window().ApplyPending());
    const QString tooltip = ApplyTooltip(app);
    // One line per edit in record order, Esc before Caps Lock, then the line about what Apply
    // writes.
    QVERIFY2(tooltip.startsWith(QString::fromUtf8("Esc: Esc \u2192 A\nCaps Lock: Caps Lock "
                                                  "\u2192 disabled\nApply writes")),
             qPrintable(tooltip));

    ui::ChangesDialog* dialog = app.OpenChanges();
    QVERIFY(dialog != nullptr);
    QVERIFY(dialog->isVisible());
    QCOMPARE(Rows(*dialog->List()),
             (QStringList{QStringLiteral("Profile 1"), QString::fromUtf8("Esc: Esc \u2192 A"),
                          QString::fromUtf8("Caps Lock: Caps Lock \u2192 disabled")}));
    QCOMPARE(dialog->Amount()->text(),
             QStringLiteral("Apply writes 12 reports (512 bytes) to the keyboard."));

    QVERIFY(dialog->RevertButton(0) != nullptr);
    // RevertButton(0) belongs to the first edit row, Esc. QTRY_COMPARE keeps polling until the
    // list has been rebuilt without that row.
    QTest::mouseClick(dialog->RevertButton(0), Qt::LeftButton);
    QTRY_COMPARE(Rows(*dialog->List()).size(), 2);
    QCOMPARE(Rows(*dialog->List()),
             (QStringList{QStringLiteral("Profile 1"),
                          QString::fromUtf8("Caps Lock: Caps Lock \u2192 disabled")}));
    // The revert acts on the store itself, not only on the list: Esc's record is its default
    // again.
    QCOMPARE(app.Store().Assignment(0, kEscRecord), model::DefaultAssignment(kEscRecord));
    QTest::mouseClick(dialog->CloseButton(), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());

    // The dialog is closed first, then the main window's Apply writes whatever is still pending,
    // and Idle waits until that write is done.
    QTest::mouseClick(app.Window().Control(mc::MainControl::kApply), Qt::LeftButton);
    QVERIFY(app.Idle());
    QVERIFY(!app.Window().ApplyPending());
    // Read back from the keyboard, Caps Lock is disabled while Esc keeps kDefault, so the reverted
    // edit was never written.
    const model::ProfileAssignments written = app.OnKeyboard(0);
    QCOMPARE(written[kCapsRecord].type, model::AssignmentType::kDisabled);
    QCOMPARE(written[kEscRecord].type, model::AssignmentType::kDefault);

    // Nothing is pending now, and the view and the tooltip say so.
    dialog = app.OpenChanges();
    QVERIFY(dialog != nullptr);
    // With nothing pending, the list holds a single CHANGES_NONE row with no revert button, and
    // the amount line is empty.
    QCOMPARE(Rows(*dialog->List()), QStringList{app.Window().TextFor("CHANGES_NONE")});
    QVERIFY(dialog->RevertButton(0) == nullptr);
    QCOMPARE(dialog->Amount()->text(), QString());
    QCOMPARE(ApplyTooltip(app), app.Window().TextFor("CHANGES_NONE"));
  }

  // The macros have a heading of their own; reverting an added one takes it
  // out of the store.
  void MacroLinesAreListedUnderTheirOwnHeading() {
    App app;
    QVERIFY(app.Settled(true));
    app.Store().Edit([](model::StoreData& data) {
      model::Macro macro;
      macro.SetName(u"Copy");
      macro.SetId(1);
      data.macros.push_back(macro);
      data.profiles[0][kEscRecord] = Record(model::AssignmentType::kDisabled);
    });
    ui::ChangesDialog* dialog = app.OpenChanges();
    QVERIFY(dialog != nullptr);
    QCOMPARE(
        Rows(*dialog->List()),
        (QStringList{QStringLiteral("Profile 1"), QString::fromUtf8("Esc: Esc \u2192 disabled"),
                     QStringLiteral("Macros"), QStringLiteral("Macro \"Copy\": added")}));
    // Revert buttons are counted across headings, so index 1 is the macro's, coming after Esc's.
    // The list then keeps only the profile heading and the Esc row.
    QTest::mouseClick(dialog->RevertButton(1), Qt::LeftButton);
    QTRY_COMPARE(Rows(*dialog->List()).size(), 2);
    QVERIFY(app.Store().Macros().empty());
  }
};

QTEST_MAIN(ChangesViewTest)
#include "changes_view_test.moc"
