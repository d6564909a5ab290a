// SPDX-License-Identifier: GPL-3.0-or-later
// Single instance: the private socket folder, the claim (first, signalled,
// stale socket replaced), the peer check, the listener
// driving the shell, and the built program end to end.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/app_shell.h"
#include "app/instance_channel.h"
#include "app_fakes.h"

using namespace kelvoran::app;
using kelvoran::app::testing::FakeController;
using kelvoran::app::testing::RecordingPrompter;
using kelvoran::app::testing::ShellTexts;

// Needed so PrivateMessage can be a QTest data column.
Q_DECLARE_METATYPE(kelvoran::app::PrivateMessage)

namespace fs = std::filesystem;

namespace {

fs::path PathOf(const QTemporaryDir& dir) {
  return fs::path(dir.path().toStdString());
}

// lstat reports a symlink itself, not its target; only permission and special bits are kept, and a
// path that does not exist gives 0 from the zeroed stat.
mode_t ModeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Sends raw bytes as one record, as a misbehaving client would.
void SendRaw(const fs::path& socket_path, const std::vector<uint8_t>& bytes) {
  // SOCK_SEQPACKET keeps each send as one record, so the server receives exactly these bytes as
  // one message; with no bytes the client connects and closes without sending.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address is zeroed first and one byte is left for the terminator, so sun_path always ends
  // in a null byte.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
      !bytes.empty()) {
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }
  ::close(fd);
}

// A socket file nobody listens on: what a crashed instance leaves behind.
void LeaveStaleSocket(const fs::path& socket_path) {
  // Binding creates the socket file; with no listen, and the descriptor closed, any connect to it
  // fails while the file stays.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  ::close(fd);
}

// Calls `step` until it returns true or ten seconds pass (a safety net only).
template <typename Step>
bool RetryUntil(Step step) {
  // A bound, never a speed check; a thread-sanitized program starts slowly.
#if defined(__SANITIZE_THREAD__)
  QDeadlineTimer deadline(120000);
#else
  // Ten seconds normally, two minutes under the thread sanitizer.
  QDeadlineTimer deadline(10000);
#endif
  while (!step()) {
    if (deadline.hasExpired()) {
      return false;
    }
    // qWait keeps the event loop running between tries.
    QTest::qWait(10);
  }
  return true;
}

QString ProgramPath() {
  // KELVORAN_BIN_DIR is a string literal joined with the program's name.
  return QStringLiteral(KELVORAN_BIN_DIR "/kelvoran");
}

// The built program's environment: its instance socket in `runtime`, shown
// offscreen.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& runtime) {
  // The tests' own environment, with the runtime folder and offscreen platform put in on top.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  return environment;
}

}  // namespace

class AppInstanceTest : public QObject {
  Q_OBJECT

 private slots:
  // A valid message is exactly eight bytes; one byte fewer or more is refused, and so is nothing.
  void WireFormat_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");
    // clang-format off
    QTest::newRow("UM_OPEN")   << QByteArray::fromHex("50530000" "4e45504f") << true;
    QTest::newRow("empty")     << QByteArray()                              << false;
    QTest::newRow("short")     << QByteArray::fromHex("50530000" "4e4550")   << false;
    QTest::newRow("long")      << QByteArray::fromHex("50530000" "4e45504f" "00") << false;
    // clang-format on
  }

  // Encoding the decoded message must give back the same eight bytes.
  void WireFormat() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const auto message = DecodeWireMessage(std::span(data, static_cast<size_t>(bytes.size())));
    QCOMPARE(message.has_value(), valid);
    if (valid) {
      QCOMPARE(*message, MakeMessage(kUmOpen));
      const auto encoded = EncodeWireMessage(*message);
      QCOMPARE(QByteArray(reinterpret_cast<const char*>(encoded.data()), 8), bytes);
    }
  }

  // A peer is allowed only with the same user as this process; another user, user 0 included, is
  // refused.
  void PeerCheck() {
    const uid_t own = ::geteuid();
    QVERIFY(IsPeerAllowed(PeerCredential{123, own, 0}, own));
    QVERIFY(!IsPeerAllowed(PeerCredential{123, own + 1, 0}, own));
    QVERIFY(!IsPeerAllowed(PeerCredential{123, 0, 0}, 1000));
  }

  void RuntimeDirectory_data() {
    QTest::addColumn<QString>("xdg");       // "", "private", "relative", "open"
    QTest::addColumn<QString>("fallback");  // state before: "", "symlink", "open", "dir"
    QTest::addColumn<QString>("expected");  // "xdg", "fallback", "error"
    // clang-format off
    QTest::newRow("private runtime dir")    << "private"  << ""        << "xdg";
    QTest::newRow("unset -> fallback")      << ""         << ""        << "fallback";
    QTest::newRow("relative -> fallback")   << "relative" << ""        << "fallback";
    QTest::newRow("not private -> fallback")<< "open"     << ""        << "fallback";
    QTest::newRow("fallback exists")        << ""         << "dir"     << "fallback";
    QTest::newRow("fallback too open")      << ""         << "open"    << "fallback";
    QTest::newRow("fallback is a symlink")  << ""         << "symlink" << "error";
    // clang-format on
  }

  // root stands in for the parent of the fallback folder, named kelvoran- and the user id; an
  // empty xdg passes nullptr, as for an unset variable.
  void RuntimeDirectory() {
    QFETCH(QString, xdg);
    QFETCH(QString, fallback);
    QFETCH(QString, expected);
    QTemporaryDir runtime;
    QTemporaryDir root;
    QTemporaryDir elsewhere;
    const uid_t uid = ::geteuid();
    const fs::path own = PathOf(root) / ("kelvoran-" + std::to_string(uid));

    std::string xdg_value;
    if (xdg == "private") {
      xdg_value = runtime.path().toStdString();
    } else if (xdg == "relative") {
      xdg_value = "run/user";
    } else if (xdg == "open") {
      // Mode 0755 makes the runtime folder readable by others, so it is not taken.
      xdg_value = runtime.path().toStdString();
      ::chmod(xdg_value.c_str(), 0755);
    }
    if (fallback == "dir") {
      ::mkdir(own.c_str(), 0700);
    } else if (fallback == "open") {
      ::mkdir(own.c_str(), 0700);
      ::chmod(own.c_str(), 0777);
    } else if (fallback == "symlink") {
      // The fallback name is made a symlink to another folder, which must be refused, not
      // followed.
      fs::create_directory_symlink(PathOf(elsewhere), own);
    }

    const DirectoryResult result =
        InstanceDirectory(xdg.isEmpty() ? nullptr : xdg_value.c_str(), uid, PathOf(root));
    if (expected == "error") {
      QVERIFY(!result.Ok());
      return;
    }
    QVERIFY2(result.Ok(), result.error.c_str());
    if (expected == "xdg") {
      QCOMPARE(result.path, fs::path(xdg_value));
    } else {
      QCOMPARE(result.path, own);
      // The fallback is used with mode 0700 in every row, also when it existed with 0777 before.
      QCOMPARE(ModeOf(own), mode_t{0700});
    }
  }

  // A folder made by root is owned by root, not by user 4242, so it cannot be that user's
  // fallback; a runtime folder owned by someone else is not used either.
  void FallbackOfAnotherUserIsRefused() {
    if (::geteuid() != 0) {
      QSKIP("needs root to give a folder to another user");
    }
    QTemporaryDir root;
    const uid_t uid = 4242;
    const fs::path dir = PathOf(root) / "kelvoran-4242";
    ::mkdir(dir.c_str(), 0700);  // made by root, so owned by someone else than 4242
    QVERIFY(!InstanceDirectory(nullptr, uid, PathOf(root)).Ok());
    // A runtime folder of another user is not taken either.
    QVERIFY(InstanceDirectory(root.path().toUtf8().constData(), uid, PathOf(root)).path !=
            PathOf(root));
  }

  void SecondStartSignalsTheFirst() {
    QTemporaryDir dir;
    // The first claim listens and gets the server; the socket file has no group or other
    // permission bits.
    ClaimResult first = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    QCOMPARE(first.status, ClaimStatus::kFirst);
    QVERIFY(first.server);
    QCOMPARE(ModeOf(PathOf(dir) / kInstanceSocketName) & 077, mode_t{0});

    // The second claim finds the listener, hands it its message and gets no server.
    const ClaimResult second = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    QCOMPARE(second.status, ClaimStatus::kSignalled);
    QVERIFY(!second.server);

    // AcceptOne takes one waiting message; with nothing waiting it returns kNone at once.
    const auto accepted = first.server->AcceptOne();
    QCOMPARE(accepted.status, InstanceServer::AcceptStatus::kMessage);
    QCOMPARE(accepted.message, MakeMessage(kUmOpen));
    QCOMPARE(first.server->AcceptOne().status, InstanceServer::AcceptStatus::kNone);

    // Once released, the socket is gone and the next start is first again.
    first.server->Release();
    // Release removes the socket, so a signal finds no instance and a new claim is first again.
    QVERIFY(!fs::exists(PathOf(dir) / kInstanceSocketName));
    QCOMPARE(SignalRunningInstance(PathOf(dir), MakeMessage(kUmKill)), SignalStatus::kNoInstance);
    QCOMPARE(ClaimInstance(PathOf(dir), MakeMessage(kUmOpen)).status, ClaimStatus::kFirst);
  }

  void StaleSocketIsReplaced() {
    QTemporaryDir dir;
    const fs::path socket_path = PathOf(dir) / kInstanceSocketName;
    LeaveStaleSocket(socket_path);
    QVERIFY(fs::is_socket(socket_path));
    // A socket file without a listener is no running instance.
    QCOMPARE(SignalRunningInstance(PathOf(dir), MakeMessage(kUmKill)), SignalStatus::kNoInstance);

    // The claim replaces the stale file with a listening socket, which a second claim then
    // reaches.
    ClaimResult claim = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    QCOMPARE(claim.status, ClaimStatus::kFirst);
    QCOMPARE(ClaimInstance(PathOf(dir), MakeMessage(kUmOpen)).status, ClaimStatus::kSignalled);
    QCOMPARE(claim.server->AcceptOne().status, InstanceServer::AcceptStatus::kMessage);
  }

  void NonSocketInTheWayIsLeftAlone() {
    QTemporaryDir dir;
    // A regular file under the socket's name makes the claim fail with an error and is not
    // removed.
    const fs::path socket_path = PathOf(dir) / kInstanceSocketName;
    { std::ofstream(socket_path) << "not a socket"; }
    const ClaimResult claim = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    QCOMPARE(claim.status, ClaimStatus::kFailed);
    QVERIFY(!claim.error.empty());
    QVERIFY(fs::is_regular_file(socket_path));
  }

  void ReleaseLeavesAReplacementAlone() {
    QTemporaryDir dir;
    const fs::path socket_path = PathOf(dir) / kInstanceSocketName;
    ClaimResult claim = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    QCOMPARE(claim.status, ClaimStatus::kFirst);
    // The socket is swapped for another one under the same name; Release must remove only its own,
    // so the replacement survives.
    fs::remove(socket_path);
    LeaveStaleSocket(socket_path);  // someone else's socket under the same name
    claim.server->Release();
    QVERIFY(fs::is_socket(socket_path));
  }

  void ForeignPeerIsRefused() {
    QTemporaryDir dir;
    ClaimResult claim = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    QCOMPARE(claim.status, ClaimStatus::kFirst);
    // The credential reader is replaced to report another user for every peer.
    claim.server->SetCredentialReader([](int) {
      return std::optional<PeerCredential>(PeerCredential{1, ::geteuid() + 1, 0});
    });
    SignalStatus status = SignalStatus::kDelivered;
    // The client runs on its own thread so the test can accept while the client waits; a rejected
    // peer makes SignalRunningInstance report kFailed.
    std::jthread client([&] { status = SignalRunningInstance(PathOf(dir), MakeMessage(kUmKill)); });
    InstanceServer::Accepted accepted;
    QVERIFY(RetryUntil([&] {
      accepted = claim.server->AcceptOne();
      return accepted.status != InstanceServer::AcceptStatus::kNone;
    }));
    client.join();
    QCOMPARE(accepted.status, InstanceServer::AcceptStatus::kRejected);
    QCOMPARE(status, SignalStatus::kFailed);
  }

  void MalformedMessagesAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("nothing") << QByteArray();
    QTest::newRow("short") << QByteArray("\x50\x53\x00", 3);
    QTest::newRow("long") << QByteArray(64, 'x');
  }

  void MalformedMessagesAreRefused() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    ClaimResult claim = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    // Each record is sent and the connection closed before AcceptOne, which must reject it.
    SendRaw(PathOf(dir) / kInstanceSocketName, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    QCOMPARE(claim.server->AcceptOne().status, InstanceServer::AcceptStatus::kRejected);
  }

  // Messages from another start reach the shell only with their own tag, and
  // only the few meant for outside senders.
  void ListenerDrivesTheShell_data() {
    QTest::addColumn<PrivateMessage>("message");
    QTest::addColumn<QString>("effect");
    // clang-format off
    QTest::newRow("UM_OPEN")              << MakeMessage(kUmOpen)                   << "prompt";
    // The right number with a wrong tag reaches nothing.
    QTest::newRow("UM_OPEN wrong tag")    << PrivateMessage{kUmOpen.number, 0x4F50454F} << "";
    QTest::newRow("UM_KILL")              << MakeMessage(kUmKill)                   << "exit";
    QTest::newRow("UM_KILL wrong tag")    << PrivateMessage{kUmKill.number, kUmOpen.tag} << "";
    QTest::newRow("UM_GKEY_REFRESH")      << MakeMessage(kUmGkeyRefresh)            << "gkeys";
    // Messages meant for the program itself have no effect when they come from another start.
    QTest::newRow("UM_CLOSE_EDITORS")     << MakeMessage(kUmCloseEditors)           << "";
    QTest::newRow("UM_INIT")              << MakeMessage(kUmInit)                   << "";
    QTest::newRow("UM_PROFILE_RELOAD")    << MakeMessage(kUmProfileReload)          << "";
    QTest::newRow("unknown number")       << PrivateMessage{0x1234, kUmOpen.tag}    << "";
    // clang-format on
  }

  void ListenerDrivesTheShell() {
    QFETCH(PrivateMessage, message);
    QFETCH(QString, effect);
    QTemporaryDir dir;
    FakeController controller;
    RecordingPrompter prompter;
    AppShell shell(ShellTexts().Source(), controller, prompter, ShellSettings{});
    QSignalSpy exits(&shell, &AppShell::exitFinished);
    ClaimResult claim = ClaimInstance(PathOf(dir), MakeMessage(kUmOpen));
    shell.AdoptInstance(std::move(claim.server));
    // Cleared so that only calls caused by the listener are counted.
    controller.calls.clear();

    // The message, then a marker: once the marker is through, so is the message.
    std::jthread client([&] {
      SignalRunningInstance(PathOf(dir), message);
      SignalRunningInstance(PathOf(dir), MakeMessage(kUmGkeyRefresh));
    });
    // Waits until the marker's gkeys call shows up, or until the shell exits.
    QTRY_VERIFY(controller.Count("gkeys") > 0 || !exits.isEmpty());
    client.join();
    QCoreApplication::processEvents();

    QCOMPARE(prompter.boxes.size(), size_t{effect == "prompt" ? 1u : 0u});
    QCOMPARE(exits.size(), effect == "exit" ? 1 : 0);
    // gkeys is counted twice when the message itself was UM_GKEY_REFRESH, never after an exit (the
    // marker is not handled once the shell has exited), and once otherwise; an exit closes the
    // editors once.
    QCOMPARE(controller.Count("gkeys"), effect == "gkeys" ? 2 : effect == "exit" ? 0 : 1);
    QCOMPARE(controller.Count("close-editors"), effect == "exit" ? 1 : 0);
    QCOMPARE(controller.Count("reload"), 0);
    // No message shows the main window; UM_OPEN shows one prompt instead.
    QCOMPARE(controller.shown_, 0);
    if (effect == "exit") {
      // The exit released the instance: the socket is gone.
      QVERIFY(!shell.IsListening());
      QVERIFY(!fs::exists(PathOf(dir) / kInstanceSocketName));
    }
  }

  // The built program: a second start signals the first and ends, "/Kill" ends
  // the first, and a crashed instance's socket does not block the next start.
  void ProgramEndToEnd() {
    if (!QFileInfo::exists(ProgramPath())) {
      QSKIP("the kelvoran program is not built");
    }
    QTemporaryDir runtime;
    const QProcessEnvironment environment = ProgramEnvironment(runtime);
    const fs::path socket_path = PathOf(runtime) / kInstanceSocketName;
    // Returns the exit code, or -1 when the program did not finish in ten seconds or did not exit
    // normally.
    const auto run_once = [&](const QStringList& args) {
      QProcess process;
      process.setProcessEnvironment(environment);
      process.start(ProgramPath(), args);
      const bool finished = process.waitForFinished(10000);
      return finished && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };

    // With nothing running, "/Kill" finds no instance and exits with 0.
    QCOMPARE(run_once({"/Kill"}), 0);  // nothing runs: ends quietly

    QProcess first;
    first.setProcessEnvironment(environment);
    // The socket file appears once the first start listens.
    first.start(ProgramPath(), {"/Start", "--simulate"});
    QVERIFY(first.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(socket_path), 10000);

    // The second start signals the first and exits with 0, and the first keeps running.
    QCOMPARE(run_once({"--unknown"}), 0);
    QCOMPARE(first.state(), QProcess::Running);

    // "/KILL" wins over "/start": the first ends with code 0 and removes its socket.
    QCOMPARE(run_once({"/start", "/KILL"}), 0);
    QVERIFY(first.waitForFinished(10000));
    QCOMPARE(first.exitStatus(), QProcess::NormalExit);
    QCOMPARE(first.exitCode(), 0);
    QVERIFY(!fs::exists(socket_path));

    // A crash leaves the socket behind; the next start replaces it.
    QProcess crashed;
    crashed.setProcessEnvironment(environment);
    crashed.start(ProgramPath(), {"/Start"});
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(socket_path), 10000);
    // kill() ends the process without any cleanup, so the socket file stays.
    crashed.kill();
    QVERIFY(crashed.waitForFinished(10000));
    QVERIFY(fs::is_socket(socket_path));

    QProcess next;
    next.setProcessEnvironment(environment);
    next.start(ProgramPath(), {"/Start"});
    QVERIFY(next.waitForStarted(10000));
    // It listens before its event loop runs; the message waits until it does.
    QVERIFY(RetryUntil([&] {
      return SignalRunningInstance(PathOf(runtime), MakeMessage(kUmKill)) ==
             SignalStatus::kDelivered;
    }));
    QVERIFY(next.waitForFinished(10000));
    QCOMPARE(next.exitCode(), 0);
  }

  // Without a window system Qt would abort; the program says so in one line.
  void NoDisplayIsOneLineAndStatusOne() {
    if (!QFileInfo::exists(ProgramPath())) {
      QSKIP("the kelvoran program is not built");
    }
    QTemporaryDir runtime;
    QProcessEnvironment environment = ProgramEnvironment(runtime);
    // With all three variables gone there is no display and no platform, so the program must
    // refuse to start.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(name);
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ProgramPath(), {"--start"});
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QByteArray error = program.readAllStandardError();
    // The refusal is exactly one line on standard error.
    QCOMPARE(error.count('\n'), 1);
    QVERIFY2(error.startsWith("kelvoran: no display"), error.constData());
  }

  void TerminationSignalRunsTheOrderlyExit() {
    if (!QFileInfo::exists(ProgramPath())) {
      QSKIP("the kelvoran program is not built");
    }
    QTemporaryDir runtime;
    const QProcessEnvironment environment = ProgramEnvironment(runtime);
    const fs::path socket_path = PathOf(runtime) / kInstanceSocketName;
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(ProgramPath(), {"/Start"});
    QTRY_VERIFY_WITH_TIMEOUT(fs::exists(socket_path), 10000);
    // terminate() sends SIGTERM; the program must exit normally with 0 and remove its socket.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(!fs::exists(socket_path));
  }
};

// QTEST_MAIN makes the application object that the widgets and the event loop need.
QTEST_MAIN(AppInstanceTest)
#include "app_instance_test.moc"
