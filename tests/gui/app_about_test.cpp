// SPDX-License-Identifier: GPL-3.0-or-later
// The about box: its texts and their refresh, one box at a time, F1, and the
// link with its colours, its opener and the warning when opening fails.
#include <QEnterEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app/about_box.h"
#include "app/app_locations.h"
#include "app/app_shell.h"
#include "app/hyper_link.h"
#include "app_fakes.h"

using namespace kelvoran::app;
using kelvoran::app::testing::FakeController;
using kelvoran::app::testing::RecordingPrompter;
using kelvoran::app::testing::ShellTexts;
using kelvoran::app::testing::TextTable;

namespace {

// Test data folder; the fixtures below expect about_lang.ini and main_link.ini here, and rely on
// missing.ini and no_such_language.ini not existing.
const std::filesystem::path kData = KELVORAN_TEST_DATA_DIR "/app";

// The palette's WindowText role is what the tests treat as the shown text colour of the labels and
// of the link.
QColor TextColour(const QWidget* widget) {
  return widget->palette().color(QPalette::WindowText);
}

// Sends the event straight to the widget with sendEvent, so no real pointer is needed; an enter at
// the widget's centre, or a bare Leave event, switches the link's hover colour and underline.
void Hover(QWidget* widget, bool inside) {
  if (inside) {
    const QPointF centre = QRectF(widget->rect()).center();
    QEnterEvent enter(centre, centre, widget->mapToGlobal(centre));
    QCoreApplication::sendEvent(widget, &enter);
  } else {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(widget, &leave);
  }
}

// An about box opened the way the shell opens it, with recorded side effects.
struct Fixture {
  // The default source is ShellTexts, where each text is its own key in lower case, which is why
  // the tests expect strings like "guanyu_jieshao"; shell is the last member, so controller and
  // prompter are built before the shell takes them.
  explicit Fixture(TextSource text = ShellTexts().Source())
      : shell(std::move(text), controller, prompter, Settings(this)) {}

  // open_link records every address it is given and returns open_failure, where empty means the
  // opening worked (LinkColours sees no box, LinkFailureWarns a warning); open_help counts help
  // requests so F1 can be checked.
  static ShellSettings Settings(Fixture* self) {
    ShellSettings settings;
    settings.web_address = QStringLiteral("https://example.net/keyboards");
    settings.open_link = [self](const QString& address) {
      self->opened << address;
      return self->open_failure;
    };
    settings.open_help = [self] { ++self->help_requests; };
    return settings;
  }

  // Opens the box the way the shell does, gives it a fixed size and waits for it to be exposed so
  // clicks and key presses reach a shown window; returns nullptr when the shell shows no box.
  AboutBox* Open() {
    shell.ShowAboutBox();
    AboutBox* box = shell.CurrentAboutBox();
    if (box != nullptr) {
      box->resize(400, 120);
      [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(box);
    }
    return box;
  }

  QStringList opened;
  QString open_failure;
  int help_requests = 0;
  FakeController controller;
  RecordingPrompter prompter;
  AppShell shell;
};

}  // namespace

class AppAboutTest : public QObject {
  Q_OBJECT

 private slots:
  // The lower-case values prove which key each text was read from; the link shows the configured
  // web_address both as its text and as its tooltip.
  void TextsComeFromTheLanguage() {
    Fixture f;
    AboutBox* box = f.Open();
    QVERIFY(box != nullptr);
    QCOMPARE(box->windowTitle(), QString("lang_about_title"));
    QCOMPARE(box->Description()->text(), QString("guanyu_jieshao"));
    QCOMPARE(box->Rights()->text(), QString("guanyu_banquan"));
    QCOMPARE(box->OkButton()->text(), QString("lang_about_ok"));
    QVERIFY(box->OkButton()->isDefault());
    QCOMPARE(TextColour(box->Description()), QColor(Qt::black));
    QCOMPARE(TextColour(box->Rights()), QColor(Qt::black));
    QCOMPARE(box->Link()->text(), QString("https://example.net/keyboards"));
    QCOMPARE(box->Link()->toolTip(), QString("https://example.net/keyboards"));
    QVERIFY(box->parentWidget() == nullptr);  // a window of its own, not modal
    QVERIFY(!box->isModal());
  }

  // Over a shown main window the box is its transient (Wayland places a
  // window only relative to its parent), still modeless and a window.
  void OverTheShownWindowItIsTheWindowsTransient() {
    Fixture f;
    // Makes the fake controller report its main window as visible.
    f.controller.visible_ = true;
    AboutBox* box = f.Open();
    QVERIFY(box != nullptr);
    QCOMPARE(box->parentWidget(), f.controller.Window());
    QVERIFY(box->isWindow());
    QVERIFY(!box->isModal());
  }

  void MissingAndEmptyTextsFromAFile() {
    // about_lang.ini has a title and description, lacks the rights text (shown as "#Error") and
    // holds an empty OK text, which stays empty.
    Fixture f(IniTextSource(kData / "about_lang.ini"));
    AboutBox* box = f.Open();
    QCOMPARE(box->windowTitle(), QString("About the keyboard utility"));
    QCOMPARE(box->Description()->text(), QString("Keyboard utility, version 0.1"));
    QCOMPARE(box->Rights()->text(), QString("#Error"));
    QCOMPARE(box->OkButton()->text(), QString());

    // A language file that does not exist turns every text into "#Error", checked here on the
    // title.
    Fixture no_file(IniTextSource(kData / "no_such_language.ini"));
    QCOMPARE(no_file.Open()->windowTitle(), QString("#Error"));
  }

  void LanguageMessageNeedsItsTag() {
    TextTable texts = ShellTexts();
    Fixture f(texts.Source());
    AboutBox* box = f.Open();
    // The table's map is shared with the source the box holds, so the change is seen by the box's
    // next refresh.
    texts.Set("GUANYU_JIESHAO", "changed");

    // Right tag, wrong number, and then right number, wrong tag: neither refreshes the texts; only
    // the full UM_LANGUAGE message does.
    box->HandleLanguageMessage(PrivateMessage{kUmLanguage.number, FourLetterTag("LANX"), 0});
    QCOMPARE(box->Description()->text(), QString("guanyu_jieshao"));
    box->HandleLanguageMessage(PrivateMessage{kUmOpen.number, kUmLanguage.tag, 0});
    QCOMPARE(box->Description()->text(), QString("guanyu_jieshao"));

    // The main window's UM_LANGUAGE is passed on to the open box.
    f.shell.HandleMessage(MakeMessage(kUmLanguage, 0));
    QCOMPARE(box->Description()->text(), QString("changed"));
  }

  void ClosingAllowsANewBox_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("OK button") << "ok";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("close box") << "close";
    QTest::newRow("shell") << "shell";
  }

  // While a box is open ShowAboutBox returns false; after each way of closing, the shell forgets
  // the box, the box is deleted (later, hence QTRY), and a new one may open.
  void ClosingAllowsANewBox() {
    QFETCH(QString, how);
    Fixture f;
    QPointer<AboutBox> box = f.Open();
    QVERIFY(!f.shell.ShowAboutBox());
    if (how == "ok") {
      QTest::mouseClick(box->OkButton(), Qt::LeftButton);
    } else if (how == "esc") {
      QTest::keyClick(box, Qt::Key_Escape);
    } else if (how == "close") {
      box->close();
    } else {
      f.shell.CloseAboutBox();
    }
    QVERIFY(f.shell.CurrentAboutBox() == nullptr);
    QTRY_VERIFY(box.isNull());  // the closed box is freed
    QVERIFY(f.shell.ShowAboutBox());
  }

  void F1OpensHelp() {
    Fixture f;
    AboutBox* box = f.Open();
    // The key press must go to the active box for F1 to reach its help handler.
    box->activateWindow();
    QTest::keyClick(box, Qt::Key_F1);
    QCOMPARE(f.help_requests, 1);
  }

  // Unvisited is blue without underline, hover is red with underline, and a link opened once is
  // purple.
  void LinkColours() {
    Fixture f;
    HyperLink* link = f.Open()->Link();
    const QColor blue(0, 0, 238);
    const QColor red(255, 0, 0);
    const QColor purple(85, 26, 139);
    QCOMPARE(TextColour(link), blue);
    QVERIFY(!link->IsUnderlined());

    Hover(link, true);
    QCOMPARE(TextColour(link), red);
    QVERIFY(link->IsUnderlined());
    Hover(link, false);
    QCOMPARE(TextColour(link), blue);
    QVERIFY(!link->IsUnderlined());

    // open_failure is empty, so the click counts as a success and marks the link visited.
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(f.opened, QStringList{"https://example.net/keyboards"});
    Hover(link, false);
    QCOMPARE(TextColour(link), purple);
    QVERIFY(!link->IsUnderlined());
    Hover(link, true);
    QCOMPARE(TextColour(link), red);  // hovering wins over visited
    QVERIFY(f.prompter.boxes.empty());
  }

  // A non-empty open_failure makes the click fail; the warning quotes it after a blank line and
  // the link stays unvisited and blue.
  void LinkFailureWarns() {
    Fixture f;
    f.open_failure = QStringLiteral("No browser.");
    HyperLink* link = f.Open()->Link();
    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(f.prompter.boxes.size(), size_t{1});
    QCOMPARE(f.prompter.boxes[0].kind, std::string("warn"));
    QCOMPARE(f.prompter.boxes[0].text, QString("Unable to open hyperlink:\n\nNo browser."));
    QVERIFY(!link->IsVisited());
    QCOMPARE(TextColour(link), QColor(0, 0, 238));
  }

  // Addresses that must never reach the system opener. (Good addresses are not
  // tried here: that would start a browser.)
  void RefusedAddresses_data() {
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << "";
    QTest::newRow("local file") << "file:///etc/passwd";
    QTest::newRow("plain path") << "/usr/bin/xterm";
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("other scheme") << "ftp://example.org/";
    QTest::newRow("no host") << "https://";
  }

  // OpenWebAddress returns an error text for each refused address, so none of them is handed to
  // the system.
  void RefusedAddresses() {
    QFETCH(QString, address);
    QVERIFY(!OpenWebAddress(address).isEmpty());
  }

  // An address in the layout file is taken; a file without one, or no file at all, gives
  // kDefaultWebAddress.
  void WebAddressFromTheLayout() {
    QCOMPARE(ReadWebAddress(kData / "main_link.ini"), std::string("https://example.net/keyboards"));
    QCOMPARE(ReadWebAddress(kData / "about_lang.ini"), std::string(kDefaultWebAddress));
    QCOMPARE(ReadWebAddress(kData / "missing.ini"), std::string(kDefaultWebAddress));
  }

  // The program's folder counts as the data folder once it holds a Skins subfolder; until then the
  // installed folder is chosen and MissingDataProblem reports an error. Help and icon paths are
  // built under the chosen folder.
  void DataFolder() {
    QTemporaryDir program;
    QTemporaryDir installed;
    const std::filesystem::path program_dir(program.path().toStdString());
    const std::filesystem::path installed_dir(installed.path().toStdString());
    // Neither holds data: the installed folder, where the data should be.
    QCOMPARE(FindAppLocations(program_dir, installed_dir).data_dir, installed_dir);
    QVERIFY(!MissingDataProblem(FindAppLocations(program_dir, installed_dir)).empty());
    std::filesystem::create_directory(program_dir / "Skins");
    const AppLocations found = FindAppLocations(program_dir, installed_dir);
    QCOMPARE(found.data_dir, program_dir);
    QCOMPARE(found.HelpIndex(), program_dir / "Help" / "index.html");
    QCOMPARE(found.StateIconFile(StateIcon::kNotification), program_dir / "Skins" / "Icon142.png");
  }
};

QTEST_MAIN(AppAboutTest)
#include "app_about_test.moc"
