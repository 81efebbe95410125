/*
 * Moves reports and errors from the calling thread to a stream on the loop, by posting a task for
 * each one that arrives.
 */
#include "platform/connectivity_outlet.h"

#include <utility>

#include "toolkit/runtime/errors.h"

namespace qv::platform {

// The callbacks hold this only weakly, so one kept after the outlet is gone cannot keep the stream
// alive.
struct ConnectivityOutlet::Source {
  runtime::StreamSource<ConnectivityReport> reports;
};

ConnectivityOutlet::ConnectivityOutlet(runtime::EventLoop& loop)
    : loop_(loop), source_(std::make_shared<Source>()) {}

ConnectivityOutlet::~ConnectivityOutlet() {
  source_->reports.close();
}

runtime::Stream<ConnectivityReport> ConnectivityOutlet::stream() {
  return source_->reports.stream();
}

ConnectivityOutlet::Deliver ConnectivityOutlet::deliver() const {
  return [&loop = loop_, source = std::weak_ptr<Source>(source_)](ConnectivityReport report) {
    loop.postFromAnyThread([source, report = std::move(report)] {
      // The lock is tried here in the posted task, not when the callback is called, so only the
      // loop's thread touches the stream.
      if (auto s = source.lock()) s->reports.add(report);
    });
  };
}

ConnectivityOutlet::Fail ConnectivityOutlet::fail() const {
  return [&loop = loop_, source = std::weak_ptr<Source>(source_)](const std::string& what) {
    loop.postFromAnyThread([source, message = "Cannot watch network connectivity: " + what] {
      if (auto s = source.lock()) s->reports.addError(Error(message));
    });
  };
}

}  // namespace qv::platform
