#pragma once

#include <memory>
#include <vector>

#include "platform/connectivity.h"
#include "platform/connectivity_outlet.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/stream.h"

namespace qv::platform {

// Watches the interface and address notifications and, where it sends them, the network list
// manager's events, on a thread of its own that reads the adapters again after each. Watching
// starts with the first call to changes(); the state at that moment is reported in a later
// turn. A failure to watch arrives as an error event. Destroying the source stops the
// notifications and the thread and ends the stream.
class WindowsConnectivitySource final : public ConnectivitySource {
 public:
  // `loop` receives the reports and must outlive the source. Create and destroy on its thread.
  explicit WindowsConnectivitySource(runtime::EventLoop& loop = runtime::EventLoop::current());
  ~WindowsConnectivitySource() override;
  WindowsConnectivitySource(const WindowsConnectivitySource&) = delete;
  WindowsConnectivitySource& operator=(const WindowsConnectivitySource&) = delete;

  runtime::Stream<std::vector<ConnectivityKind>> changes() override;

 private:
  class Monitor;

  ConnectivityOutlet outlet_;
  std::unique_ptr<Monitor> monitor_;  // after the outlet: its thread stops first
  bool started_ = false;
};

}  // namespace qv::platform
