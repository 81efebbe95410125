#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

#include "toolkit/runtime/event_loop.h"

namespace qv::runtime {

// A deterministic loop with a fake clock, pumped by hand. Installs itself as the current loop.
class TestLoop final : public EventLoop {
 public:
  TestLoop();
  ~TestLoop() override;

  void post(Task task) override;
  void postDelayed(Duration delay, Task task) override;
  void postFromAnyThread(Task task) override;
  TimePoint now() const override { return now_; }
  void runReadyTasks() override { runUntilIdle(); }

  // Runs one ready task; false when none is ready.
  bool runOne();
  // Runs ready tasks (and those they post) until none is ready; returns how many ran.
  std::size_t runUntilIdle();
  // Moves the clock forward, running every task that falls due on the way, in time order.
  void advance(Duration by);
  std::size_t pendingCount() const;

 private:
  void drainForeign();

  TimePoint now_{};
  std::deque<Task> ready_;
  std::multimap<TimePoint, Task> delayed_;
  mutable std::mutex foreignMutex_;
  std::deque<Task> foreign_;
  LoopScope scope_;
};

}  // namespace qv::runtime
