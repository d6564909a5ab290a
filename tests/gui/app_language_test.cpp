// SPDX-License-Identifier: GPL-3.0-or-later
// The user's language: picked from the desktop's locale when nothing was
// chosen, listed in the tray menu and in the window's button menu under each
// language's own name, switched at once for every text on show, and kept in
// the settings.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include <optional>
#include <string>

#include "app/about_box.h"
#include "app/language_menu.h"
#include "app/tray_application.h"
#include "main_window_support.h"
#include "text/language.h"
#include "text/settings_store.h"
#include "ui/main/main_controls.h"
#include "whole_app_support.h"

using namespace kelvoran;
namespace mc = ui::main_controls;

namespace {

// Builds the whole application with `locale` put into the options' environment before it starts,
// so the language can be picked from the desktop's locale at start-up.
struct App : ui::testing::WholeApp {
  explicit App(std::string locale = {})
      : WholeApp([locale](app::TrayApplicationOptions& options) { options.env.lang = locale; }) {
    // Begin is called in the constructor, so each test reads captions and menus only after it has
    // run.
    Begin();
  }

  // The Apply button's caption serves as the sample of the window's texts being translated.
  QString ApplyCaption() { return Window().Control(mc::MainControl::kApply)->text(); }
  app::TrayIcon& Tray() { return tray->Shell().Tray(); }
  // The tray menu's first entry is the Open item, which serves as the sample of the tray's texts.
  QString TrayOpenItem() { return Tray().Menu()->actions().constFirst()->text(); }
  std::filesystem::path UserKeyFile() { return text::ResolveSettingsFiles(Env()).user_key; }
  // Reads the language value straight from the user settings file, not through the application, so
  // the tests see what was actually written.
  std::optional<uint32_t> StoredLanguage() {
    return text::SettingsStore(UserKeyFile())
        .ReadDword(text::kUserKeySection, text::kLanguageIdValue);
  }
};

// Finds a menu entry by its exact text, which is the language's own name, or returns nullptr when
// none matches.
QAction* ItemNamed(app::LanguageMenu& menu, const QString& own_name) {
  for (QAction* item : menu.actions()) {
    if (item->text() == own_name) {
      return item;
    }
  }
  return nullptr;
}

// Returns the text of the first checked entry, or an empty string when no entry is checked.
QString CheckedItem(app::LanguageMenu& menu) {
  for (QAction* item : menu.actions()) {
    if (item->isChecked()) {
      return item->text();
    }
  }
  return {};
}

}  // namespace

class AppLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  // With a German desktop locale and nothing chosen yet, the window, tray menu, tooltip and both
  // menus must be German, and the choice must be written to the settings.
  void desktopLocalePicksTheLanguage() {
    App app("de_DE.UTF-8");
    QVERIFY(app.started);
    QCOMPARE(app.ApplyCaption(), QStringLiteral("Übernehmen"));
    QCOMPARE(app.TrayOpenItem(), QStringLiteral("Öffnen"));
    QCOMPARE(app.Tray().ToolTip(), QStringLiteral("Kelvoran-Tastatureinstellungen"));
    QCOMPARE(app.StoredLanguage(), std::optional<uint32_t>(0x0407));
    QCOMPARE(CheckedItem(app.tray->WindowLanguageMenu()), QStringLiteral("Deutsch"));
    QCOMPARE(app.tray->WindowLanguageMenu().title(), QStringLiteral("Sprache"));
  }

  // With no locale given, both menus must be titled in English, hold exactly one entry per
  // supported language, and have English checked.
  void bothMenusListEveryLanguageByItsOwnName() {
    App app;
    for (app::LanguageMenu* menu :
         {&app.tray->TrayLanguageMenu(), &app.tray->WindowLanguageMenu()}) {
      QCOMPARE(menu->title(), QStringLiteral("Language"));
      QCOMPARE(menu->actions().size(), static_cast<qsizetype>(text::kSupportedLanguages.size()));
      for (const QString& name :
           {QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Français"),
            QStringLiteral("日本語"), QStringLiteral("简体中文"), QStringLiteral("한국어")}) {
        QVERIFY2(ItemNamed(*menu, name) != nullptr, qPrintable(name));
      }
      QCOMPARE(CheckedItem(*menu), QStringLiteral("English"));
    }
    // In the tray just above About, Exit staying last; in the button menu
    // after the entries of its own.
    const QList<QAction*> tray_items = app.Tray().Menu()->actions();
    // A positive index means the language submenu is in the tray menu and is not its first entry;
    // the next entry must be About.
    const qsizetype at = tray_items.indexOf(app.tray->TrayLanguageMenu().menuAction());
    QVERIFY(at > 0);
    QCOMPARE(tray_items.at(at + 1)->data().value<ui::WindowCommand>(),
             ui::WindowCommand::kTrayAbout);
    QVERIFY(
        app.Window().ButtonMenu()->actions().contains(app.tray->WindowLanguageMenu().menuAction()));
  }

  // The About box is opened first so the test also shows that a dialog already on show is
  // retranslated.
  void choosingSwitchesEveryTextAtOnceAndIsKept() {
    App app;
    QVERIFY(app.tray->Shell().ShowAboutBox());
    QAction* japanese = ItemNamed(app.tray->WindowLanguageMenu(), QStringLiteral("日本語"));
    QVERIFY(japanese != nullptr);
    japanese->trigger();

    QCOMPARE(app.ApplyCaption(), QStringLiteral("適用"));
    QCOMPARE(app.TrayOpenItem(), QStringLiteral("開く"));
    QCOMPARE(app.Tray().ToolTip(), QStringLiteral("Kelvoran キーボード設定"));
    QCOMPARE(app.tray->Shell().CurrentAboutBox()->windowTitle(),
             QStringLiteral("Kelvoran について"));
    QCOMPARE(app.StoredLanguage(), std::optional<uint32_t>(0x0411));
    for (app::LanguageMenu* menu :
         {&app.tray->TrayLanguageMenu(), &app.tray->WindowLanguageMenu()}) {
      QCOMPARE(menu->title(), QStringLiteral("言語"));
      QCOMPARE(CheckedItem(*menu), QStringLiteral("日本語"));
    }
    // A switch that succeeds must raise no warning.
    QVERIFY(app.prompter.Warnings().empty());

    // And back from the tray.
    ItemNamed(app.tray->TrayLanguageMenu(), QStringLiteral("English"))->trigger();
    QCOMPARE(app.ApplyCaption(), QStringLiteral("Apply"));
    QCOMPARE(app.TrayOpenItem(), QStringLiteral("Open"));
    QCOMPARE(app.StoredLanguage(), std::optional<uint32_t>(0x0409));
  }

  // Putting a directory where the settings file belongs makes saving fail; the choice must then be
  // rejected whole, with one warning and the old language kept.
  void aChoiceThatCannotBeStoredChangesNothing() {
    App app;
    // A folder where the settings file belongs: it cannot be replaced.
    QVERIFY(QFile::remove(QString::fromStdString(app.UserKeyFile().string())));
    QVERIFY(QDir().mkpath(QString::fromStdString(app.UserKeyFile().string())));
    ItemNamed(app.tray->WindowLanguageMenu(), QStringLiteral("Deutsch"))->trigger();

    // Exactly one warning is expected, with a fixed opening that continues after an opening
    // parenthesis.
    QCOMPARE(app.prompter.Warnings().size(), size_t{1});
    QVERIFY2(app.prompter.Warnings().front().startsWith(
                 QStringLiteral("The language choice could not be saved (")),
             qPrintable(app.prompter.Warnings().front()));
    QCOMPARE(app.ApplyCaption(), QStringLiteral("Apply"));
    QCOMPARE(CheckedItem(app.tray->WindowLanguageMenu()), QStringLiteral("English"));
  }
};

// QTEST_MAIN supplies main, which creates the Qt application and runs each private slot as a test
// case.
QTEST_MAIN(AppLanguageTest)
#include "app_language_test.moc"
