// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/skin/freed_memory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kelvoran::ui {
namespace {

// The C library's own default. Setting it also stops the threshold from
// rising to the size of each large block freed, after which pictures of that
// size would come from the heap and stay there.
constexpr int kMapThresholdBytes = 128 * 1024;

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  (void)malloc_trim(0);
#endif
}

}  // namespace

void KeepLargeBlocksReturnable() {
#if defined(__GLIBC__)
  (void)mallopt(M_MMAP_THRESHOLD, kMapThresholdBytes);
#endif
}

void ReturnFreedMemorySoon() {
  QCoreApplication* app = QCoreApplication::instance();
  if (app == nullptr) {
    return;
  }
  QTimer::singleShot(0, app, &ReturnFreedMemory);
}

}  // namespace kelvoran::ui
