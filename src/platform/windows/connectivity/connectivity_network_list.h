#pragma once

// The network list manager: what it says of the computer's connectivity, and its events.

#include <memory>

#include "platform/windows/connectivity/connectivity_kinds.h"
#include "platform/windows/connectivity/connectivity_signal.h"

namespace qv::platform {

// Joins the calling thread to the multithreaded apartment and, where the manager exists and
// sends events, raises `signal` on every connectivity change. Best effort: without it, reach()
// is unknown and nothing is raised. Create and destroy on one thread.
class NetworkList {
 public:
  explicit NetworkList(std::weak_ptr<ChangeSignal> signal);
  ~NetworkList();
  NetworkList(const NetworkList&) = delete;
  NetworkList& operator=(const NetworkList&) = delete;

  NetworkReach reach() const;

 private:
  struct Com;
  std::unique_ptr<Com> com_;
};

}  // namespace qv::platform
