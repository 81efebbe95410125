/*
 * Keeps one static pointer to the current loop, which LoopScope sets and later puts back, so
 * nested scopes must end in reverse order.
 */
#include "toolkit/runtime/event_loop.h"

#include <stdexcept>

namespace qv::runtime {

EventLoop* EventLoop::current_ = nullptr;

EventLoop& EventLoop::current() {
  if (current_ == nullptr) {
    throw std::logic_error("no event loop is installed on this thread");
  }
  return *current_;
}

bool EventLoop::hasCurrent() { return current_ != nullptr; }

LoopScope::LoopScope(EventLoop& loop) : previous_(EventLoop::current_) {
  EventLoop::current_ = &loop;
}

LoopScope::~LoopScope() { EventLoop::current_ = previous_; }

}  // namespace qv::runtime
