/*
 * Holds tasks in a ready queue, a map of delayed tasks keyed by due time, and a mutex-guarded
 * queue for other threads. runOne moves the foreign tasks over before it takes the front of the
 * ready queue. Time stands still except in advance.
 */
#include "toolkit/runtime/test_loop.h"

namespace qv::runtime {

TestLoop::TestLoop() : scope_(*this) {}

TestLoop::~TestLoop() {
  // Tasks may own suspended work whose teardown posts more; drop them until none is left.
  while (!ready_.empty() || !delayed_.empty()) {
    // Moved into locals so that tasks posted by these destructors land in the emptied members,
    // where the loop finds them.
    auto ready = std::move(ready_);
    auto delayed = std::move(delayed_);
    ready_.clear();
    delayed_.clear();
  }
}

void TestLoop::post(Task task) { ready_.push_back(std::move(task)); }

void TestLoop::postDelayed(Duration delay, Task task) {
  if (delay <= Duration::zero()) {
    post(std::move(task));
    return;
  }
  delayed_.emplace(now_ + delay, std::move(task));
}

void TestLoop::postFromAnyThread(Task task) {
  std::lock_guard lock(foreignMutex_);
  foreign_.push_back(std::move(task));
}

void TestLoop::drainForeign() {
  std::lock_guard lock(foreignMutex_);
  while (!foreign_.empty()) {
    ready_.push_back(std::move(foreign_.front()));
    foreign_.pop_front();
  }
}

bool TestLoop::runOne() {
  drainForeign();
  if (ready_.empty()) return false;
  Task task = std::move(ready_.front());
  ready_.pop_front();
  task();
  return true;
}

std::size_t TestLoop::runUntilIdle() {
  std::size_t count = 0;
  while (runOne()) ++count;
  return count;
}

void TestLoop::advance(Duration by) {
  const TimePoint end = now_ + by;
  runUntilIdle();
  while (!delayed_.empty() && delayed_.begin()->first <= end) {
    auto it = delayed_.begin();
    // The clock shows the due time while the task runs, so a delay it posts counts from there:
    // advance(10) runs a task due at 4 and its follow-up of 5 at 9.
    now_ = it->first;
    Task task = std::move(it->second);
    delayed_.erase(it);
    task();
    runUntilIdle();
  }
  now_ = end;
  runUntilIdle();
}

std::size_t TestLoop::pendingCount() const {
  std::lock_guard lock(foreignMutex_);
  return ready_.size() + delayed_.size() + foreign_.size();
}

}  // namespace qv::runtime
