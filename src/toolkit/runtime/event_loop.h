#pragma once

#include <chrono>
#include <functional>

namespace qv::runtime {

using Task = std::function<void()>;
using Clock = std::chrono::steady_clock;
using Duration = Clock::duration;
using TimePoint = Clock::time_point;

// The UI thread's loop: tasks run one at a time, in the order posted.
class EventLoop {
 public:
  virtual ~EventLoop() = default;

  // UI thread only.
  virtual void post(Task task) = 0;
  virtual void postDelayed(Duration delay, Task task) = 0;
  virtual TimePoint now() const = 0;

  // The one place where threads meet: safe from any thread.
  virtual void postFromAnyThread(Task task) = 0;
  // Runs the tasks posted so far and those they post, until none is waiting; delayed tasks
  // stay. For the end of the program, when the loop no longer runs on its own. UI thread.
  virtual void runReadyTasks() = 0;

  // The loop of this process's UI thread; installed by LoopScope.
  static EventLoop& current();
  static bool hasCurrent();

 protected:
  friend class LoopScope;
  static EventLoop* current_;
};

// Makes a loop the current one for its lifetime.
class LoopScope {
 public:
  explicit LoopScope(EventLoop& loop);
  ~LoopScope();
  LoopScope(const LoopScope&) = delete;
  LoopScope& operator=(const LoopScope&) = delete;

 private:
  EventLoop* previous_;
};

// Shorthands on the current loop.
inline void post(Task task) { EventLoop::current().post(std::move(task)); }

}  // namespace qv::runtime
