// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shown_reporter.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>

namespace kelvoran::app {

ShownReporter::ShownReporter(QWidget& window) : QObject(&window), window_(window) {
  window_.installEventFilter(this);
}

bool ShownReporter::eventFilter(QObject* watched, QEvent* event) {
  if (watched == &window_ && event->type() == QEvent::Paint && !reported_) {
    reported_ = true;
    // Queued: the line follows the frame, not the start of its painting.
    QTimer::singleShot(0, this, [] {
      std::puts("shown");
      std::fflush(stdout);
    });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace kelvoran::app
