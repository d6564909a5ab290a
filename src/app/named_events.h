// The named events other programs may open while the application runs: POSIX
// named semaphores "/Kelvoran_Event_Main_01" .. "/Kelvoran_Event_Main_212",
// created unsignalled and removed again when the set is destroyed. Nothing in
// this program waits on them or posts them.
#pragma once

#include <semaphore.h>

#include <string>
#include <string_view>
#include <vector>

namespace kelvoran::app {

inline constexpr std::string_view kDeviceEventPrefix = "/Kelvoran_Event_";
inline constexpr int kDeviceEventCount = 212;

// "%sMain_%02d" with the prefix and the number.
std::string DeviceEventName(std::string_view prefix, int number);

class NamedEventSet {
 public:
  // Creates `count` semaphores named from `prefix`. One that cannot be created
  // is skipped and noted in Errors(); the others still exist.
  explicit NamedEventSet(std::string_view prefix = kDeviceEventPrefix,
                         int count = kDeviceEventCount);
  NamedEventSet(const NamedEventSet&) = delete;
  NamedEventSet& operator=(const NamedEventSet&) = delete;
  ~NamedEventSet();

  // Closes and removes every semaphore; safe to call twice.
  void CloseAll();

  size_t OpenCount() const { return events_.size(); }
  const std::vector<std::string>& Errors() const { return errors_; }

 private:
  struct Event {
    std::string name;
    sem_t* handle;
  };
  std::vector<Event> events_;
  std::vector<std::string> errors_;
};

}  // namespace kelvoran::app
