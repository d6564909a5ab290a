// SPDX-License-Identifier: GPL-3.0-or-later
// With "KELVORAN_REPORT_SHOWN" set, the program prints "shown" on stdout once
// the main window has painted its first frame: how a start-up bench tells
// from outside when the user would see the window.
#pragma once

#include <QObject>

class QWidget;

namespace kelvoran::app {

inline constexpr const char* kReportShownVariable = "KELVORAN_REPORT_SHOWN";

class ShownReporter final : public QObject {
  Q_OBJECT

 public:
  explicit ShownReporter(QWidget& window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  bool reported_ = false;
};

}  // namespace kelvoran::app
