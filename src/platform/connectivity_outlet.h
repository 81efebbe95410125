#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/connectivity_report.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/stream.h"

namespace qv::platform {

// Carries what a connectivity watcher's thread sees to the stream on the UI loop. The
// callbacks it hands out may run on any thread and may outlive the outlet: what they carry
// after it is gone is dropped. Destroying the outlet ends the stream. Create, destroy and
// take the stream on the loop's thread.
class ConnectivityOutlet {
 public:
  using Deliver = std::function<void(ConnectivityReport)>;
  // Takes what failed ("socket: Too many open files"); the stream gets the error
  // "Cannot watch network connectivity: " followed by it.
  using Fail = std::function<void(const std::string& what)>;

  // `loop` must outlive every callback's run.
  explicit ConnectivityOutlet(runtime::EventLoop& loop);
  ~ConnectivityOutlet();
  ConnectivityOutlet(const ConnectivityOutlet&) = delete;
  ConnectivityOutlet& operator=(const ConnectivityOutlet&) = delete;

  runtime::Stream<ConnectivityReport> stream();
  Deliver deliver() const;
  Fail fail() const;

 private:
  struct Source;

  runtime::EventLoop& loop_;
  std::shared_ptr<Source> source_;
};

}  // namespace qv::platform
