// SPDX-License-Identifier: GPL-3.0-or-later
// The tray on a desktop without an XEmbed tray (KDE Plasma, GNOME's
// AppIndicator extension, Wayland panels): the icon registers as a
// StatusNotifierItem with the desktop's StatusNotifierWatcher on the session
// bus, and the desktop reads the icon, tooltip and menu from it.
//
// Qt takes that path only with its generic Unix platform theme (xcb, wayland),
// never offscreen, and only when a watcher with a host is on the bus at the
// first question about the tray (the answer is kept for the process). So this
// program starts its own session bus and X server before the application, and
// answers as the watcher from a thread of its own: Qt asks the watcher with
// blocking calls from the window thread.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QMutex>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/app_shell.h"
#include "app/tray_icon.h"
#include "app_fakes.h"

using namespace kelvoran::app;
using kelvoran::app::testing::FakeController;
using kelvoran::app::testing::RecordingPrompter;
using kelvoran::app::testing::TextTable;

namespace {

const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString kItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString kItemPath = QStringLiteral("/StatusNotifierItem");
constexpr int kAnswerWaitMs = 10000;  // only a bound against hanging
constexpr size_t kLineMax = 4096;

// ---- Helper programs started before the application ----

std::optional<std::string> FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const std::string file = folders.substr(start, end - start) + "/" + name;
    if (end > start && access(file.c_str(), X_OK) == 0) {
      return file;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// A program whose first line on standard output says where it listens. It
// ends with this process (SIGTERM at destruction, or at a crash through the
// parent-death signal).
class Helper {
 public:
  Helper() = default;
  Helper(const Helper&) = delete;
  Helper& operator=(const Helper&) = delete;
  ~Helper() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) {
      close(out_);
    }
  }

  // Starts `argv` and reads its first line; "" on success, else the reason.
  std::string Start(const std::vector<std::string>& argv) {
    const std::optional<std::string> program = FindProgram(argv.at(0));
    if (!program) {
      return argv[0] + " is not installed";
    }
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
      return std::string("no pipe: ") + std::strerror(errno);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent || dup2(pipe_ends[1], STDOUT_FILENO) < 0) {
        _exit(127);
      }
      execv(program->c_str(), args.data());
      _exit(127);
    }
    close(pipe_ends[1]);
    out_ = pipe_ends[0];
    if (pid_ < 0) {
      return std::string("cannot start ") + argv[0] + ": " + std::strerror(errno);
    }
    return ReadLine(argv[0]);
  }

  const std::string& Line() const { return line_; }

 private:
  std::string ReadLine(const std::string& name) {
    while (line_.size() < kLineMax) {
      pollfd ready{out_, POLLIN, 0};
      if (poll(&ready, 1, kAnswerWaitMs) <= 0) {
        return name + " did not say where it listens";
      }
      char c = 0;
      const ssize_t got = read(out_, &c, 1);
      if (got <= 0) {
        return name + " ended at its start";
      }
      if (c == '\n') {
        return line_.empty() ? name + " printed an empty line" : "";
      }
      line_ += c;
    }
    return name + " printed an over-long line";
  }

  pid_t pid_ = -1;
  int out_ = -1;
  std::string line_;
};

// A private session bus and X server, and the environment that points Qt at
// them. `problem` says why the test cannot run here.
struct PrivateDesktop {
  Helper bus;
  Helper display;
  std::string problem;

  void Start() {
    problem = bus.Start({"dbus-daemon", "--session", "--nofork", "--print-address=1"});
    if (problem.empty()) {
      problem = display.Start(
          {"Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
    }
    if (!problem.empty()) {
      return;
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString(bus.Line()));
    qputenv("DISPLAY", QByteArray::fromStdString(":" + display.Line()));
    qputenv("QT_QPA_PLATFORM", "xcb");
    // Qt's generic Unix theme makes the StatusNotifierItem; a desktop name
    // (Unity) would also make it hand the icon over as a file.
    qputenv("QT_QPA_PLATFORMTHEME", "generic");
    qunsetenv("XDG_CURRENT_DESKTOP");
  }
};

// ---- The desktop's side: a StatusNotifierWatcher with a host ----

// What the watcher has seen, read by the test's thread.
struct Registrations {
  mutable QMutex mutex;
  QStringList items;

  QStringList Items() const {
    QMutexLocker lock(&mutex);
    return items;
  }
};

class Watcher : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
  Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

 public:
  Watcher(const QDBusConnection& bus, Registrations& seen) : seen_(seen) {
    gone_.setConnection(bus);
    gone_.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(&gone_, &QDBusServiceWatcher::serviceUnregistered, this, &Watcher::ItemGone);
  }

  QStringList RegisteredStatusNotifierItems() const { return seen_.Items(); }
  bool IsStatusNotifierHostRegistered() const { return true; }
  int ProtocolVersion() const { return 0; }

 public slots:
  void RegisterStatusNotifierItem(const QString& service, const QDBusMessage& message) {
    // An item may give only its object path; its bus name is then the sender.
    const QString item = service.startsWith('/') ? message.service() : service;
    {
      QMutexLocker lock(&seen_.mutex);
      if (seen_.items.contains(item)) {
        return;
      }
      seen_.items << item;
    }
    gone_.addWatchedService(item);
    emit StatusNotifierItemRegistered(item);
  }
  void RegisterStatusNotifierHost(const QString& /*service*/) {}

 signals:
  void StatusNotifierItemRegistered(const QString& item);
  void StatusNotifierItemUnregistered(const QString& item);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

 private:
  void ItemGone(const QString& item) {
    {
      QMutexLocker lock(&seen_.mutex);
      seen_.items.removeAll(item);
    }
    gone_.removeWatchedService(item);
    emit StatusNotifierItemUnregistered(item);
  }

  Registrations& seen_;
  QDBusServiceWatcher gone_;
};

// Runs the watcher on its own bus connection and thread until destroyed.
class WatcherThread : public QThread {
 public:
  explicit WatcherThread(Registrations& seen) : seen_(seen) {}
  ~WatcherThread() override {
    quit();
    wait();
  }

  // "" once the watcher answers on the bus, else the reason.
  QString StartWatcher() {
    start();
    ready_.wait();
    return problem_;
  }

 protected:
  void run() override {
    const QString name = QStringLiteral("status-notifier-watcher");
    {
      QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
      Watcher watcher(bus, seen_);
      if (!bus.isConnected()) {
        problem_ = QStringLiteral("no session bus: ") + bus.lastError().message();
      } else if (!bus.registerObject(kWatcherPath, &watcher,
                                     QDBusConnection::ExportAllSlots |
                                         QDBusConnection::ExportAllSignals |
                                         QDBusConnection::ExportAllProperties) ||
                 !bus.registerService(kWatcherService)) {
        problem_ = QStringLiteral("the watcher's name is taken: ") + bus.lastError().message();
      }
      ready_.count_down();
      if (problem_.isEmpty()) {
        exec();
      }
      bus.unregisterObject(kWatcherPath);
    }
    QDBusConnection::disconnectFromBus(name);
  }

 private:
  Registrations& seen_;
  QString problem_;
  std::latch ready_{1};
};

// ---- Reading the item as a panel does ----

// Waits for an answer without blocking this thread: it is the one that
// answers for the item.
QDBusMessage Answer(const QDBusMessage& call) {
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, kAnswerWaitMs);
  QDBusPendingCallWatcher watcher(pending);
  QSignalSpy finished(&watcher, &QDBusPendingCallWatcher::finished);
  if (!watcher.isFinished()) {
    finished.wait(kAnswerWaitMs);
  }
  return watcher.isFinished() ? pending.reply() : QDBusMessage();
}

QVariant ItemProperty(const QString& item, const QString& name) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      item, kItemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
  get << kItemInterface << name;
  const QDBusMessage reply = Answer(get);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
    return {};
  }
  return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

// ToolTip is (icon name, pictures, title, text); the title is what shows.
QString ToolTipTitle(const QVariant& value) {
  const QDBusArgument tip = value.value<QDBusArgument>();
  QString icon_name;
  QString title;
  QString text;
  tip.beginStructure();
  tip >> icon_name;
  tip.beginArray();
  while (!tip.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray data;
    tip.beginStructure();
    tip >> width >> height >> data;
    tip.endStructure();
  }
  tip.endArray();
  tip >> title >> text;
  tip.endStructure();
  return title;
}

// IconPixmap is a list of (width, height, ARGB32 in network order); the
// largest is the one compared.
QImage LargestPixmap(const QVariant& value) {
  const QDBusArgument pixmaps = value.value<QDBusArgument>();
  QImage largest;
  pixmaps.beginArray();
  while (!pixmaps.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray data;
    pixmaps.beginStructure();
    pixmaps >> width >> height >> data;
    pixmaps.endStructure();
    if (width <= largest.width() || width <= 0 || height <= 0 || width > 1024 || height > 1024 ||
        data.size() != qsizetype{width} * height * 4) {
      continue;
    }
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const uchar* p = bytes + (qsizetype{y} * width + x) * 4;
        image.setPixel(x, y, qRgba(p[1], p[2], p[3], p[0]));
      }
    }
    largest = image;
  }
  pixmaps.endArray();
  return largest;
}

QImage IconImage(const QIcon& icon, QSize size) {
  return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The labels of the exported menu's top level, in order (a dbusmenu layout
// is (id, properties, children), each child a variant of the same).
QStringList MenuLabels(const QString& item, const QString& menu_path) {
  QDBusMessage get_layout = QDBusMessage::createMethodCall(
      item, menu_path, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
  get_layout << 0 << 1 << QStringList{QStringLiteral("label")};
  const QDBusMessage reply = Answer(get_layout);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
    return {};
  }
  const QDBusArgument root = reply.arguments().at(1).value<QDBusArgument>();
  int id = 0;
  QVariantMap properties;
  QStringList labels;
  root.beginStructure();
  root >> id >> properties;
  root.beginArray();
  while (!root.atEnd()) {
    QDBusVariant child;
    root >> child;
    const QDBusArgument entry = child.variant().value<QDBusArgument>();
    QVariantMap child_properties;
    entry.beginStructure();
    entry >> id >> child_properties;
    entry.endStructure();
    if (child_properties.contains(QStringLiteral("label"))) {
      labels << child_properties.value(QStringLiteral("label")).toString();
    }
  }
  root.endArray();
  root.endStructure();
  return labels;
}

TextTable TrayTexts() {
  TextTable texts;
  texts.Set("KEYBOARD_TRAY_DESC", "Keyboard settings");
  texts.Set("MENU_11", "Open");
  texts.Set("MENU_22", "About");
  texts.Set("MENU_33", "Exit");
  return texts;
}

}  // namespace

class AppStatusNotifierTest : public QObject {
  Q_OBJECT

 public:
  explicit AppStatusNotifierTest(std::string problem) : problem_(std::move(problem)) {}

 private slots:
  // Each case starts with no item: the last one's leaves asynchronously.
  void init() { QTRY_VERIFY_WITH_TIMEOUT(registrations_.Items().isEmpty(), kAnswerWaitMs); }

  void initTestCase() {
    if (!problem_.empty()) {
      QSKIP(qPrintable(QString::fromStdString(problem_)));
    }
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const QString problem = watcher_.StartWatcher();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
  }

  // The program's tray as the application builds it: the shell's icon, added
  // because Qt sees a tray, not forced.
  void RegistersWithIconTooltipAndMenu() {
    TextTable texts = TrayTexts();
    FakeController controller;
    RecordingPrompter prompter;
    AppShell shell(texts.Source(), controller, prompter, ShellSettings{});
    TrayIcon& tray = shell.Tray();

    QVERIFY(tray.Add());
    QTRY_COMPARE_WITH_TIMEOUT(registrations_.Items().size(), 1, kAnswerWaitMs);
    const QString item = registrations_.Items().constFirst();

    QCOMPARE(ItemProperty(item, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    QCOMPARE(ToolTipTitle(ItemProperty(item, QStringLiteral("ToolTip"))),
             QStringLiteral("Keyboard settings"));
    const QImage shown = LargestPixmap(ItemProperty(item, QStringLiteral("IconPixmap")));
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, IconImage(tray.StateIconImage(StateIcon::kNoKeyboard), shown.size()));

    const QString menu = ItemProperty(item, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QVERIFY(!menu.isEmpty());
    QCOMPARE(MenuLabels(item, menu), (QStringList{"Open", "About", "Exit"}));
  }

  // A panel sends a left click as Activate and never a double click: that
  // one call opens the window. A middle click (SecondaryActivate) does not.
  void PanelClickOpensTheWindow() {
    TextTable texts = TrayTexts();
    FakeController controller;
    controller.connected_ = true;
    RecordingPrompter prompter;
    AppShell shell(texts.Source(), controller, prompter, ShellSettings{});
    QVERIFY(shell.Tray().Add());
    QTRY_COMPARE_WITH_TIMEOUT(registrations_.Items().size(), 1, kAnswerWaitMs);
    const QString item = registrations_.Items().constFirst();
    auto click = [&](const QString& method) {
      QDBusMessage call = QDBusMessage::createMethodCall(item, kItemPath, kItemInterface, method);
      call << 10 << 10;
      return Answer(call).type() == QDBusMessage::ReplyMessage;
    };

    QVERIFY(click(QStringLiteral("SecondaryActivate")));
    QCoreApplication::processEvents();
    QCOMPARE(controller.shown_, 0);
    QVERIFY(click(QStringLiteral("Activate")));
    QTRY_COMPARE_WITH_TIMEOUT(controller.shown_, 1, kAnswerWaitMs);
    QVERIFY(prompter.boxes.empty());
  }

  // What the desktop reads follows the program: the connection icon and a new
  // language's tooltip; removing the icon takes the item off the desktop.
  void FollowsStateAndLeaves() {
    TextTable texts = TrayTexts();
    FakeController controller;
    RecordingPrompter prompter;
    AppShell shell(texts.Source(), controller, prompter, ShellSettings{});
    TrayIcon& tray = shell.Tray();
    QVERIFY(tray.Add());
    QTRY_COMPARE_WITH_TIMEOUT(registrations_.Items().size(), 1, kAnswerWaitMs);
    const QString item = registrations_.Items().constFirst();

    tray.PostConnection(true);
    QTRY_COMPARE(tray.ShownIcon(), StateIcon::kKeyboard);
    const QImage shown = LargestPixmap(ItemProperty(item, QStringLiteral("IconPixmap")));
    QCOMPARE(shown, IconImage(tray.StateIconImage(StateIcon::kKeyboard), shown.size()));
    QVERIFY(shown != IconImage(tray.StateIconImage(StateIcon::kNoKeyboard), shown.size()));

    texts.Set("KEYBOARD_TRAY_DESC", "Tastatureinstellungen");
    tray.RefreshMenuTexts();
    QCOMPARE(ToolTipTitle(ItemProperty(item, QStringLiteral("ToolTip"))),
             QStringLiteral("Tastatureinstellungen"));

    tray.Remove();
    QTRY_VERIFY_WITH_TIMEOUT(registrations_.Items().isEmpty(), kAnswerWaitMs);
  }

 private:
  std::string problem_;
  Registrations registrations_;
  WatcherThread watcher_{registrations_};
};

int main(int argc, char** argv) {
  // Before the application: Qt reads the bus address and display once.
  PrivateDesktop desktop;
  desktop.Start();
  QApplication app(argc, argv);
  AppStatusNotifierTest test(desktop.problem);
  return QTest::qExec(&test, argc, argv);
}

#include "app_status_notifier_test.moc"
