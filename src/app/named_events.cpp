/*
 * Creates a numbered set of POSIX named semaphores, one for each number from 1 to `count`, and
 * removes them again in CloseAll or at destruction. CreateEvent makes each one exclusively and
 * takes over and drains any left behind. A name that cannot be made is skipped and its message
 * kept in `errors_`, so the set may hold fewer events than asked.
 */
#include "app/named_events.h"

#include <fcntl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvoran::app {

namespace {

// One left behind by a crashed run is taken over and drained, so every event
// starts unsignalled as a fresh one would.
sem_t* CreateEvent(const std::string& name, std::string& error) {
  // With O_EXCL the call fails with EEXIST when the name already exists; it is then reopened
  // without flags, and sem_trywait is repeated until the count is zero.
  sem_t* handle = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
  if (handle == SEM_FAILED && errno == EEXIST) {
    handle = ::sem_open(name.c_str(), 0);
    while (handle != SEM_FAILED && ::sem_trywait(handle) == 0) {
    }
  }
  if (handle == SEM_FAILED) {
    error = name + ": " + std::strerror(errno);
    return nullptr;
  }
  return handle;
}

}  // namespace

std::string DeviceEventName(std::string_view prefix, int number) {
  char suffix[16];
  // %02d pads to at least two digits: number 7 gives "Main_07", and 212 gives "Main_212".
  std::snprintf(suffix, sizeof(suffix), "Main_%02d", number);
  return std::string(prefix) + suffix;
}

NamedEventSet::NamedEventSet(std::string_view prefix, int count) {
  // A zero or negative count reserves nothing and the loop does not run.
  events_.reserve(static_cast<size_t>(count > 0 ? count : 0));
  for (int number = 1; number <= count; ++number) {
    std::string name = DeviceEventName(prefix, number);
    std::string error;
    if (sem_t* handle = CreateEvent(name, error)) {
      events_.push_back(Event{std::move(name), handle});
    } else {
      errors_.push_back(std::move(error));
    }
  }
}

NamedEventSet::~NamedEventSet() {
  CloseAll();
}

void NamedEventSet::CloseAll() {
  // sem_unlink removes the name, so the next run creates a fresh event; clearing the list makes a
  // second call do nothing.
  for (const Event& event : events_) {
    ::sem_close(event.handle);
    ::sem_unlink(event.name.c_str());
  }
  events_.clear();
}

}  // namespace kelvoran::app
