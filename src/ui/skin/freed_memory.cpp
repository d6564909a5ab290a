// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/freed_memory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvoran::ui {
namespace {

// Only glibc is asked to trim its heap; with other C libraries this does nothing.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

}  // namespace

void ReturnFreedMemorySoon() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    return;
  }
  // A zero delay runs it once the event loop regains control.
  QTimer::singleShot(0, app, &ReturnFreedMemory);
}

}  // namespace kelvoran::ui
