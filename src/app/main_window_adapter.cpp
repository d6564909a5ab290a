// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window_adapter.h"

namespace kelvoran::app {

MainWindowAdapter::MainWindowAdapter(ui::MainWindow& window, std::function<void()> free_stores)
    : window_(window), free_stores_(std::move(free_stores)) {}

void MainWindowAdapter::SetCommandSink(CommandSink sink) {
  window_.SetCommandSink(std::move(sink));
}

// FinishDeviceWork runs before free_stores_, so queued transfers end while the stores still exist;
// an empty free_stores_ releases nothing.
void MainWindowAdapter::FreeStores() {
  window_.FinishDeviceWork();
  if (free_stores_) {
    free_stores_();
  }
}

}  // namespace kelvoran::app
