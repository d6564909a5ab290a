#include "ui/editors/macro_recorder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <chrono>

#include "ui/editors/key_capture.h"

namespace kelvoran::ui {

uint64_t MonotonicMilliseconds() {
  const auto since = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

MacroRecorderFilter::MacroRecorderFilter(Record record, Clock clock, QWidget* owner)
    : QObject(owner), record_(std::move(record)), clock_(std::move(clock)), owner_(owner) {}

MacroRecorderFilter::~MacroRecorderFilter() {
  SetInstalled(false);
}

void MacroRecorderFilter::SetInstalled(bool installed) {
  if (installed == installed_ || QCoreApplication::instance() == nullptr) {
    return;
  }
  installed_ = installed;
  if (installed) {
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

bool MacroRecorderFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
    return QObject::eventFilter(watched, event);
  }
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != owner_) {
    return QObject::eventFilter(watched, event);
  }
  const auto& key = static_cast<const QKeyEvent&>(*event);
  const model::RecordVerdict verdict = record_(KeyCodeFromEvent(key), PhaseOfEvent(key), clock_());
  if (verdict == model::RecordVerdict::kPass) {
    return QObject::eventFilter(watched, event);
  }
  return true;
}

}  // namespace kelvoran::ui
