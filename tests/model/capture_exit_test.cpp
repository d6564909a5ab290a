// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/capture_exit.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace kelvoran::model {
namespace {

// Each case runs its presses through a fresh CaptureExit. A first Tab or Esc gives kCaptureFirst.
// The same key pressed again straight after gives kLeave. Any other press in between, or a
// different one of the two keys, starts the count over.
TEST(CaptureExitTest, OnlyARepeatedTabOrEscLeaves) {
  using enum ArmedPress;
  struct Case {
    const char* name;
    std::vector<std::pair<KeyCode, ArmedPress>> presses;
  };
  const Case cases[] = {
      {"ordinary keys are taken", {{kKeyLeftCtrl, kCapture}, {kKeyLeftCtrl, kCapture}}},
      {"Tab twice leaves", {{kKeyLeftCtrl, kCapture}, {kKeyTab, kCaptureFirst}, {kKeyTab, kLeave}}},
      {"Esc twice leaves", {{kKeyEscape, kCaptureFirst}, {kKeyEscape, kLeave}}},
      {"Tab then Esc are both taken", {{kKeyTab, kCaptureFirst}, {kKeyEscape, kCaptureFirst}}},
      {"a key between the two Tabs keeps the second",
       {{kKeyTab, kCaptureFirst}, {kKeyLeftCtrl, kCapture}, {kKeyTab, kCaptureFirst}}},
      {"after leaving, Tab starts over",
       {{kKeyTab, kCaptureFirst}, {kKeyTab, kLeave}, {kKeyTab, kCaptureFirst}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case keeps a pending first press from one case from arming the next.
    CaptureExit exit;
    for (const auto& [code, expected] : c.presses) {
      EXPECT_EQ(exit.OnPress(code), expected);
    }
  }
}

// Reset drops a pending first Tab, so the next Tab is again a first press and does not leave.
TEST(CaptureExitTest, ResetForgetsTheFirstPress) {
  CaptureExit exit;
  EXPECT_EQ(exit.OnPress(kKeyTab), ArmedPress::kCaptureFirst);
  exit.Reset();
  EXPECT_EQ(exit.OnPress(kKeyTab), ArmedPress::kCaptureFirst);
}

}  // namespace
}  // namespace kelvoran::model
