// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/notification_listener.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "device/keyboard_ids.h"
#include "device/keyboard_search.h"

namespace kelvoran::device {

NotificationAction ActionOf(uint16_t value) {
  switch (value) {
    case kNotifyTrayOverrideOn:
      return NotificationAction::kTrayOverrideOn;
    case kNotifyTrayOverrideOff:
      return NotificationAction::kTrayOverrideOff;
    case kNotifyLightingChanged:
      return NotificationAction::kLightingChanged;
    case kNotifyKeyboardReset:
      return NotificationAction::kKeyboardReset;
    default:
      return NotificationAction::kNone;
  }
}

uint16_t NotificationValueOf(std::span<const InputDataItem> items) {
  auto first = std::find_if(items.begin(), items.end(), [](const InputDataItem& item) {
    return item.kind == InputDataItem::Kind::kButton && item.found;
  });
  if (first == items.end() || first->active_usages.empty()) {
    return 0;
  }
  return first->active_usages.front();
}

NotificationListener::NotificationListener(HidDevice& consumer, std::chrono::milliseconds retry,
                                           ValueHandler handler)
    : consumer_(consumer), retry_(retry), handler_(std::move(handler)) {}

NotificationListener::~NotificationListener() {
  Stop();
}

void NotificationListener::Start() {
  worker_.Start([this](std::stop_token stop) { return Run(std::move(stop)); });
}

void NotificationListener::Stop() {
  worker_.Stop();
}

WorkerState NotificationListener::Run(std::stop_token stop) {
  // The read has no time-out: closing the interface is what ends it.
  std::stop_callback cancel(stop, [this] { consumer_.CloseHidInterface(); });
  WorkerState end = WorkerState::kStopped;
  try {
    if (!Loop(stop)) {
      end = WorkerState::kEnumerationFailed;
    }
  } catch (...) {
    // Nothing may leave the thread; the state tells the owner it ended.
    end = WorkerState::kFailed;
  }
  consumer_.CloseHidInterface();
  return end;
}

bool NotificationListener::Loop(std::stop_token stop) {
  // Made before the first search, so that no arrival after it goes unseen.
  const std::unique_ptr<HidChangeWatch> watch = consumer_.Backend().WatchChanges();
  while (!stop.stop_requested()) {
    const SearchResult result = SearchKeyboardInterface(consumer_, KeyboardInterface::kConsumer);
    if (result == SearchResult::kEnumerationFailed) {
      return false;
    }
    if (result == SearchResult::kFound) {
      ReadUntilFailure(stop);
      consumer_.CloseHidInterface();
    }
    // Nothing to read: sleep until an interface comes or goes. A failed read
    // on an interface that may still be there is retried after the pause.
    if (watch == nullptr) {
      (void)SleepUnlessStopped(stop, retry_);
    } else {
      (void)watch->Wait(result == SearchResult::kNotFound ? kWaitForever : retry_, stop);
    }
  }
  return true;
}

namespace {

bool IsConsumerReport(const std::optional<TopLevelCollection>& consumer, bool numbered,
                      std::span<const uint8_t> report) {
  if (!numbered) {
    return true;  // one collection, nothing else to tell apart
  }
  return !report.empty() && consumer.has_value() && consumer->HasReportId(report[0]);
}

}  // namespace

// A failed read means the keyboard is gone (or the interface was closed to
// stop this thread). On a node that holds the vendor collection too, every
// command answer (of this and every other program) arrives here as well:
// only the consumer collection's report IDs are decoded.
void NotificationListener::ReadUntilFailure(std::stop_token stop) {
  const HidCapabilities caps = consumer_.Capabilities();
  const std::optional<TopLevelCollection> consumer =
      consumer_.FindCollection(CollectionUsage{kConsumerUsagePage, kConsumerUsage});
  const size_t length = std::max<size_t>(caps.input_report_length, 1);
  std::vector<uint8_t> report(length);
  // Checked after the interface was opened: a stop requested before then
  // found nothing to close.
  while (!stop.stop_requested()) {
    const TransferResult read = consumer_.ReadReport(report, kWaitForever);
    if (!read.ok()) {
      return;
    }
    const std::span<const uint8_t> bytes = std::span<const uint8_t>(report).first(read.bytes);
    if (!IsConsumerReport(consumer, caps.uses_report_ids, bytes)) {
      continue;
    }
    consumer_.DecodeInputReport(bytes);
    handler_(NotificationValueOf(consumer_.InputDataItems()));
  }
}

}  // namespace kelvoran::device
