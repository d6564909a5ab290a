// SPDX-License-Identifier: GPL-3.0-or-later
// The macro recorder's source of key events: an application-wide event
// filter that hands every key event of this program, with its time, to the
// macro page's rules and swallows what they record or refuse.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

#include "model/macro_page.h"
#include "ui/editors/key_capture.h"

class QWidget;

namespace kelvoran::ui {

class MacroRecorderFilter final : public ApplicationKeyFilter {
  Q_OBJECT

 public:
  // `record` judges one event (key code, phase, milliseconds); `owner` is the
  // editor (see ApplicationKeyFilter).
  using Record = std::function<model::RecordVerdict(model::KeyCode, model::KeyPhase, uint64_t)>;
  using Clock = std::function<uint64_t()>;
  MacroRecorderFilter(Record record, Clock clock, QWidget* owner);

 protected:
  bool HandleKey(const QKeyEvent& key) override;

 private:
  Record record_;
  Clock clock_;
};

// Milliseconds of a monotonic clock.
uint64_t MonotonicMilliseconds();

}  // namespace kelvoran::ui
