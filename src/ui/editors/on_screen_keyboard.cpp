// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editors/on_screen_keyboard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kelvoran::ui {

namespace {

const QStringList& Candidates() {
  static const QStringList names = {QStringLiteral("onboard"), QStringLiteral("florence")};
  return names;
}

QString FindInstalled() {
  for (const QString& name : Candidates()) {
    const QString path = QStandardPaths::findExecutable(name);
    if (!path.isEmpty()) {
      return path;
    }
  }
  return {};
}

// A process whose command name is the program's file name. The kernel cuts
// command names to 15 characters, so the name is cut alike.
bool RunsAlready(const QString& program) {
  const QString wanted = QFileInfo(program).fileName().left(15);
  const QStringList pids =
      QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  for (const QString& pid : pids) {
    bool numeric = false;
    (void)pid.toUInt(&numeric);
    if (!numeric) {
      continue;
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.read(64)).trimmed() == wanted) {
      return true;
    }
  }
  return false;
}

}  // namespace

OnScreenKeyboard OnScreenKeyboard::System() {
  return OnScreenKeyboard{FindInstalled, RunsAlready, [](const QString& program) {
                            return QProcess::startDetached(program, QStringList());
                          }};
}

}  // namespace kelvoran::ui
