#pragma once

#include <QObject>
#include <atomic>
#include <memory>

#include "toolkit/runtime/event_loop.h"

namespace qv::desktop {

// The toolkit's loop on Qt's: tasks become queued calls on a context object that lives on
// the thread that made the loop (the UI thread). Tasks still queued when the loop goes away
// are dropped. A QCoreApplication must exist.
class QtEventLoop final : public runtime::EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  void post(runtime::Task task) override;
  void postDelayed(runtime::Duration delay, runtime::Task task) override;
  runtime::TimePoint now() const override { return runtime::Clock::now(); }
  void postFromAnyThread(runtime::Task task) override;
  void runReadyTasks() override;

 private:
  void queue(runtime::Task task);

  std::unique_ptr<QObject> context_;
  // Tasks posted and not yet run; Qt cannot tell how many of its queued calls remain.
  std::shared_ptr<std::atomic<long>> waiting_ = std::make_shared<std::atomic<long>>(0);
};

}  // namespace qv::desktop
