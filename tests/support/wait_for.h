#pragma once

#include <chrono>
#include <thread>

#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::testing {

// Turns the loop until a result that another thread completes through it has arrived. The
// deadline only keeps a broken source from hanging the run; it measures nothing.
template <class T>
void waitFor(runtime::TestLoop& loop, const runtime::Pending<T>& pending) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!pending.isComplete() && std::chrono::steady_clock::now() < deadline) {
    loop.runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  loop.runUntilIdle();
}

}  // namespace qv::testing
