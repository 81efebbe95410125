#pragma once

#include <memory>
#include <vector>

#include "platform/connectivity.h"
#include "platform/connectivity_outlet.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/stream.h"

namespace qv::platform {

// Watches the routing netlink (links and addresses) on a thread of its own. Watching starts
// with the first call to changes(); the state at that moment is reported in a later turn, so a
// listener that subscribes in the same turn gets it. A failure to watch arrives as an error
// event. Destroying the source stops the thread, closes its descriptors and ends the stream.
class LinuxConnectivitySource final : public ConnectivitySource {
 public:
  // `loop` receives the reports and must outlive the source. Create and destroy on its thread.
  explicit LinuxConnectivitySource(runtime::EventLoop& loop = runtime::EventLoop::current());
  ~LinuxConnectivitySource() override;
  LinuxConnectivitySource(const LinuxConnectivitySource&) = delete;
  LinuxConnectivitySource& operator=(const LinuxConnectivitySource&) = delete;

  runtime::Stream<std::vector<ConnectivityKind>> changes() override;

 private:
  class Monitor;

  void start();

  ConnectivityOutlet outlet_;
  std::unique_ptr<Monitor> monitor_;  // after the outlet: its thread stops first
  bool started_ = false;
};

}  // namespace qv::platform
