#pragma once

#include <exception>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/pending.h"

namespace qv::platform {

// Runs blocking system queries on threads of their own, so that the UI thread never waits
// on them, and completes each result on the UI loop. The loop must outlive this object,
// which waits for its work when destroyed.
class OffLoopWork {
 public:
  OffLoopWork() = default;
  ~OffLoopWork() {
    for (auto& worker : workers_) worker.join();
  }
  OffLoopWork(const OffLoopWork&) = delete;
  OffLoopWork& operator=(const OffLoopWork&) = delete;

  // UI thread only. A failure of work becomes the failure of the result.
  template <class T>
  runtime::Pending<T> run(std::function<T()> work) {
    runtime::Completer<T> completer;
    auto& loop = runtime::EventLoop::current();
    workers_.emplace_back([work = std::move(work), completer, &loop] {
      std::exception_ptr error;
      T value{};
      try {
        value = work();
      } catch (...) {
        error = std::current_exception();
      }
      loop.postFromAnyThread([completer, value = std::move(value), error]() mutable {
        if (error) {
          completer.completeError(error);
        } else {
          completer.complete(std::move(value));
        }
      });
    });
    return completer.pending();
  }

 private:
  std::vector<std::thread> workers_;
};

}  // namespace qv::platform
