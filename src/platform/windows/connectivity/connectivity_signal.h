#pragma once

// An auto-reset event that notifications from any thread raise and one waiter consumes:
// many notifications before the waiter wakes count as one.

#include <windows.h>

namespace qv::platform {

class ChangeSignal {
 public:
  // Throws Error when Windows gives no event.
  ChangeSignal();
  ~ChangeSignal();
  ChangeSignal(const ChangeSignal&) = delete;
  ChangeSignal& operator=(const ChangeSignal&) = delete;

  void raise() { ::SetEvent(event_); }
  HANDLE handle() const { return event_; }

 private:
  HANDLE event_;
};

}  // namespace qv::platform
