// SPDX-License-Identifier: GPL-3.0-or-later
// Key-button tooltips and looks for every kind of assignment, against the
// language file the program ships.
#include <QTest>

#include "main_window_support.h"
#include "model/key_buttons.h"
#include "model/key_legends.h"
#include "ui/main/key_tooltip.h"

using namespace kelvoran;
using model::AssignmentType;
using ui::testing::BuiltTexts;

// Registers the enum with Qt's meta-type system, which the AssignmentType column and QFETCH need.
Q_DECLARE_METATYPE(AssignmentType)

class MainTooltipTest : public QObject {
  Q_OBJECT

 private slots:
  void Tooltip_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<AssignmentType>("type");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("assigned");

    // Button ids as the language file and RecordOfButton know them. G1 and G3 are two ids apart.
    constexpr int kEsc = 1022;
    constexpr int kF1 = 1010;
    constexpr int kG1 = 1000;
    constexpr int kG3 = 1002;
    constexpr int kCapsLock = 1069;
    // clang-format off
    QTest::newRow("default: the name alone") << kEsc << AssignmentType::kDefault << 0u << "Esc" << false;
    // A key assignment shows "name - key (target)", and the assigned flag turns true.
    QTest::newRow("another key")             << kEsc << AssignmentType::kKey << 0x1Eu << "Esc - key (A)" << true;
    QTest::newRow("a wheel step")            << kEsc << AssignmentType::kKey << 353u << "Esc - key (Wheel Up)" << true;
    // A code with no name is written as "Key " plus its hex value. This row uses 0x10000, which
    // needs more than 16 bits.
    QTest::newRow("a code beyond 16 bits")   << kEsc << AssignmentType::kKey << 0x10000u << "Esc - key (Key 0x10000)" << true;
    // The value is a macro id looked up in the macros list, not a list index. Id 7 is the second
    // entry, "Build".
    QTest::newRow("a macro by id")           << kG1 << AssignmentType::kPlayMacro << 7u << "G1 - macro (Build)" << true;
    // Id 9 is not in the list, so the parentheses stay empty. The button still counts as assigned.
    QTest::newRow("a macro that is gone")    << kG3 << AssignmentType::kPlayMacro << 9u << "G3 - macro ()" << true;
    QTest::newRow("a media key")             << kF1 << AssignmentType::kMedia << 7u << "F1 - media (Mute)" << true;
    // Media and function values past their named range give empty parentheses. Functions are named
    // for values 0 through 10 only, so 11 is already too big.
    QTest::newRow("a media index too big")   << kF1 << AssignmentType::kMedia << 18u << "F1 - media ()" << true;
    QTest::newRow("the first function")      << kF1 << AssignmentType::kFunction << 0u << "F1 - function (Next profile)" << true;
    QTest::newRow("the last function")       << kF1 << AssignmentType::kFunction << 10u << "F1 - function (Lighting on/off)" << true;
    QTest::newRow("a function too big")      << kF1 << AssignmentType::kFunction << 11u << "F1 - function ()" << true;
    // A disabled button has no parentheses at all.
    QTest::newRow("disabled")                << kCapsLock << AssignmentType::kDisabled << 0u << "Caps Lock - disabled" << true;
    // An unknown type shows the bare name, with no separator, but still counts as assigned.
    QTest::newRow("an unknown type: no dangling separator") << kEsc << static_cast<AssignmentType>(42) << 5u << "Esc" << true;
    // clang-format on
  }

  void Tooltip() {
    QFETCH(int, button);
    QFETCH(AssignmentType, type);
    QFETCH(uint, value);
    QFETCH(QString, expected);
    QFETCH(bool, assigned);

    model::KeyAssignment assignment;
    assignment.type = type;
    assignment.value = value;
    // Two macros with ids 3 and 7. The second entry answers id 7, which shows the lookup goes by
    // id.
    const std::vector<ui::MacroLabel> macros = {{3, "Other"}, {7, "Build"}};
    const ui::KeyTooltip tooltip =
        ui::FormatKeyTooltip(static_cast<uint16_t>(button), assignment, macros, BuiltTexts().text,
                             model::KeyLegends::UsEnglish());
    QCOMPARE(QString::fromStdString(tooltip.text), expected);
    QCOMPARE(tooltip.assigned, assigned);
  }

  // A German layout names the keys by what it types there, in the button's
  // own name and in the key it is given.
  void TooltipInGermanLayout() {
    // The callback maps a Linux key code to the symbols the layout types there. nullopt leaves a
    // key to the language file.
    const model::KeyLegends german = model::KeyLegends::FromLayout(
        [](uint16_t linux_key_code) -> std::optional<model::PositionSymbols> {
          switch (linux_key_code) {
            case 21:  // US Y
              return model::PositionSymbols{"z", "Z", "Z"};
            case 44:  // US Z
              return model::PositionSymbols{"y", "Y", "Y"};
            case 39:  // US ;
              return model::PositionSymbols{"\u00f6", "\u00d6", "\u00d6"};
            default:
              return std::nullopt;
          }
        });
    const std::vector<ui::MacroLabel> macros;
    const auto tooltip_of = [&](model::KeyCode key, model::KeyAssignment assignment) {
      // In these cases the model key codes equal the Linux codes the layout callback sees: 0x15 is
      // 21, 0x27 is 39, 0x2C is 44.
      const uint16_t button = model::FindKeyButtonOfKey(key)->button_id;
      return QString::fromStdString(
          ui::FormatKeyTooltip(button, assignment, macros, BuiltTexts().text, german).text);
    };
    // Key 0x15 is code 21, the US Y position, so the button is named "Z".
    QCOMPARE(tooltip_of(0x15, {}), QStringLiteral("Z"));
    QCOMPARE(tooltip_of(0x27, {}), QStringLiteral("\u00d6"));
    model::KeyAssignment to_us_z;
    to_us_z.type = AssignmentType::kKey;
    to_us_z.value = 0x2C;
    // The target key 0x2C is code 44, the US Z position, so the assigned key reads "Y".
    QCOMPARE(tooltip_of(0x01, to_us_z), QStringLiteral("Esc - key (Y)"));
    // Keys the layout says nothing about keep the language file's names.
    QCOMPARE(tooltip_of(0x1E, {}), QStringLiteral("A"));
  }

  // Which record of a profile a button shows.
  void RecordOfButton_data() {
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("record");  // -1: none
    // G1 through G5 map to records 256 to 260. G6 jumps to button 1140, yet its record continues
    // at 261.
    QTest::newRow("G1") << 1000 << 256;
    QTest::newRow("G5") << 1004 << 260;
    QTest::newRow("G6") << 1140 << 261;
    QTest::newRow("G9") << 1143 << 264;
    QTest::newRow("Esc") << 1022 << 1;
    QTest::newRow("Fn has no record") << static_cast<int>(model::kFnButtonId) << -1;
    QTest::newRow("D1 has no record") << 1016 << -1;
    QTest::newRow("an unknown id") << 4711 << -1;
  }

  void RecordOfButton() {
    QFETCH(int, button);
    QFETCH(int, record);
    const std::optional<uint16_t> found = ui::RecordOfButton(static_cast<uint16_t>(button));
    // A missing record is turned into -1 so that it compares with the table's "none" value.
    QCOMPARE(found ? static_cast<int>(*found) : -1, record);
  }
};

// Generates main, which creates the Qt application object and runs every private slot as a test.
QTEST_MAIN(MainTooltipTest)
#include "main_tooltip_test.moc"
