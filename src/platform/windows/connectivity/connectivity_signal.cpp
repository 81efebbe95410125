/*
 * Creates and closes the event behind ChangeSignal; it starts unsignalled, and a failed creation
 * throws, so a constructed object holds a real handle.
 */
#include "platform/windows/connectivity/connectivity_signal.h"

#include <string>
#include <system_error>

#include "toolkit/runtime/errors.h"

namespace qv::platform {

ChangeSignal::ChangeSignal() : event_(::CreateEventW(nullptr, FALSE, FALSE, nullptr)) {
  if (event_ == nullptr) {
    throw Error("Cannot create an event: " +
                std::system_category().message(static_cast<int>(::GetLastError())));
  }
}

ChangeSignal::~ChangeSignal() {
  ::CloseHandle(event_);
}

}  // namespace qv::platform
