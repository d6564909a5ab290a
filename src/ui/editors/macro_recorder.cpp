// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editors/macro_recorder.h"

#include <QKeyEvent>

#include <chrono>

#include "ui/editors/key_capture.h"

namespace kelvoran::ui {

// The epoch of steady_clock is unspecified, so only the difference between two readings means
// anything; it never goes back when the wall clock is set.
uint64_t MonotonicMilliseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

MacroRecorderFilter::MacroRecorderFilter(Record record, Clock clock, QWidget* owner)
    : ApplicationKeyFilter(owner), record_(std::move(record)), clock_(std::move(clock)) {}

bool MacroRecorderFilter::HandleKey(const QKeyEvent& key) {
  // Swallows the event unless the rules answer kPass.
  return record_(KeyCodeFromEvent(key), PhaseOfEvent(key), clock_()) != model::RecordVerdict::kPass;
}

}  // namespace kelvoran::ui
