/*
 * Wraps a ui::CKelvoranDlg as the controller: the command sink passes straight to it, and
 * FreeStores finishes its device work before calling free_stores, if one was given.
 */
#include "app/skinned_main_window.h"

namespace kelvoran::app {

SkinnedMainWindow::SkinnedMainWindow(ui::CKelvoranDlg& window, std::function<void()> free_stores)
    : window_(window), free_stores_(std::move(free_stores)) {}

void SkinnedMainWindow::SetCommandSink(CommandSink sink) {
  window_.SetCommandSink(std::move(sink));
}

void SkinnedMainWindow::FreeStores() {
  window_.FinishDeviceWork();
  if (free_stores_) {
    free_stores_();
  }
}

}  // namespace kelvoran::app
