// SPDX-License-Identifier: GPL-3.0-or-later
// The skinned colour button: its palette and how it draws itself.
#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "ui/skin/colour_picker_button.h"

using kelvoran::ui::ColourPickerButton;

class ColourPickerButtonTest : public QObject {
  Q_OBJECT

 private slots:
  // The swatch count must equal columns times rows. The grid has exactly that many columns, the
  // only QPushButton is "other", and no swatch is labelled as automatic.
  void PaletteHasTenColumnsAnOtherEntryAndNoAutomaticOne() {
    ColourPickerButton button;
    // The panel has no parent, so the unique_ptr owns it and deletes it when the test ends.
    std::unique_ptr<QWidget> panel(button.CreatePalettePanel(nullptr));
    QList<QToolButton*> swatches = panel->findChildren<QToolButton*>(QStringLiteral("swatch"));
    QCOMPARE(swatches.size(),
             ColourPickerButton::kPaletteColumns * ColourPickerButton::kPaletteRows);
    auto* grid = panel->findChild<QGridLayout*>();
    QVERIFY(grid);
    QCOMPARE(grid->columnCount(), ColourPickerButton::kPaletteColumns);
    QList<QPushButton*> entries = panel->findChildren<QPushButton*>();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.front()->objectName(), QStringLiteral("other"));
    for (QToolButton* swatch : swatches) {
      QVERIFY(!swatch->toolTip().contains(QStringLiteral("auto"), Qt::CaseInsensitive));
    }
  }

  void ChoosingASwatchTakesItsColour() {
    ColourPickerButton button;
    QSignalSpy changes(&button, &ColourPickerButton::ColorChanged);
    std::unique_ptr<QWidget> panel(button.CreatePalettePanel(nullptr));
    QList<QToolButton*> swatches = panel->findChildren<QToolButton*>(QStringLiteral("swatch"));
    // Swatch 3 is compared with PaletteColors()[3], so the swatches follow the palette's order.
    swatches.at(3)->click();
    QColor expected = ColourPickerButton::PaletteColors().at(3);
    QCOMPARE(button.Color(), expected);
    QCOMPARE(changes.count(), 1);
    // The signal's first argument carries the colour that was chosen.
    QCOMPARE(changes.front().front().value<QColor>(), expected);
    // An invalid colour (a cancelled dialog) changes nothing.
    button.ChooseColor(QColor());
    // Neither the colour nor the count of ColorChanged signals moves.
    QCOMPARE(button.Color(), expected);
    QCOMPARE(changes.count(), 1);
  }

  void DrawsSwatchAndArrow() {
    ColourPickerButton button;
    button.resize(60, 22);
    button.SetColor(QColor(200, 10, 20));
    QImage shown = button.grab().toImage();
    // At a width of 60 on the middle row, the swatch fills x up to 32. From x 33 on, including the
    // point near the top right corner, the arrow part's grey shows.
    QCOMPARE(shown.pixelColor(10, 11), QColor(200, 10, 20));
    QCOMPARE(shown.pixelColor(32, 11), QColor(200, 10, 20));
    QCOMPARE(shown.pixelColor(33, 11), QColor(0x94, 0x92, 0x8B));  // arrow part from 60/2 + 3
    QCOMPARE(shown.pixelColor(58, 2), QColor(0x94, 0x92, 0x8B));
    QCOMPARE(shown.pixelColor(52, 10), QColor(Qt::black));  // the arrow's middle
    // Four rows below the arrow's middle the grey shows again, so the black at (52, 10) belongs to
    // the arrow.
    QCOMPARE(shown.pixelColor(52, 14), QColor(0x94, 0x92, 0x8B));
  }

  void WithoutAColourShowsTheAutomaticOne() {
    ColourPickerButton button;
    button.resize(60, 22);
    button.SetAutomaticColor(QColor(0, 120, 0));
    // With no colour set, the swatch area shows the automatic colour.
    QCOMPARE(button.grab().toImage().pixelColor(10, 11), QColor(0, 120, 0));
  }

  void DisabledButtonShowsNoSwatch() {
    ColourPickerButton button;
    button.resize(60, 22);
    button.SetColor(QColor(200, 10, 20));
    button.setEnabled(false);
    // Disabled, the swatch point no longer shows the colour that was set.
    QVERIFY(button.grab().toImage().pixelColor(10, 11) != QColor(200, 10, 20));
  }
};

QTEST_MAIN(ColourPickerButtonTest)
#include "colour_picker_button_test.moc"
