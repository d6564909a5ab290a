// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main/lighting_panel.h"

#include "ui/main/main_controls.h"

namespace kelvoran::ui {

void PlaceholderLightingPanel::SetUp(LightingPanelHost& host) {
  host_ = &host;
  // The switch is disabled because this panel can never be on; a missing button is skipped.
  if (SkinButton* button = host_->SwitchButton()) {
    button->setEnabled(false);
  }
  // Labels the switch at once; the slot is not read.
  ApplyLanguage(0);
}

void PlaceholderLightingPanel::ApplyLanguage(int /*slot*/) {
  // Before SetUp there is no host, so nothing is done.
  if (host_ == nullptr) {
    return;
  }
  if (SkinButton* button = host_->SwitchButton()) {
    button->setText(TextOf(host_->Texts().light, "Deng"));
  }
}

void PlaceholderLightingPanel::Refresh() {
  if (host_ == nullptr) {
    return;
  }
  const int rate = host_->Lighting().report_rate;
  // Only the button whose index equals the rate is active; a rate outside 0..3 leaves all
  // inactive.
  for (size_t k = 0; k < main_controls::kReportRateButtons.size(); ++k) {
    if (SkinButton* button = host_->ReportRateButton(k)) {
      button->SetActive(static_cast<int>(k) == rate);
    }
  }
}

LightingResetJob PlaceholderLightingPanel::ResetProfileLighting(int profile) {
  // Only the shown profile's rate is cleared here; the empty job returned sends nothing.
  if (host_ != nullptr && host_->Lighting().profile == profile) {
    host_->Lighting().report_rate = 0;
    Refresh();
  }
  return {};
}

}  // namespace kelvoran::ui
