/*
 * Pins down how Pending and Completer work with coroutines and callbacks. A coroutine runs at once
 * up to its first co_await, and whatever follows a completion waits for a later turn of the
 * TestLoop, so tests complete a result, run the loop and then read peek() or error(). Other cases
 * cover failures that nobody looks at and a coroutine that can never go on.
 */
#include "toolkit/runtime/pending.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unhandled_errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::runtime {
namespace {

using ::testing::ElementsAre;

// The frame keeps its own a and b but only a reference to log, so the caller's vector has to
// outlive the coroutine.
Pending<int> addLater(Pending<int> a, int b, std::vector<std::string>& log) {
  log.push_back("started");
  const int v = co_await a;
  log.push_back("resumed");
  co_return v + b;
}

// The exception is thrown after the suspension, so it ends up in the returned Pending and not in
// the code that completed a.
Pending<void> failAfter(Pending<int> a) {
  co_await a;
  throw Error("boom");
}

TEST(Pending, CoroutineStartsAtOnceAndResumesInALaterTurn) {
  TestLoop loop;
  std::vector<std::string> log;
  Completer<int> c;
  auto result = addLater(c.pending(), 2, log);
  EXPECT_THAT(log, ElementsAre("started"));
  c.complete(40);
  EXPECT_THAT(log, ElementsAre("started")) << "continuations never run inside complete()";
  loop.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("started", "resumed"));
  ASSERT_TRUE(result.isComplete());
  EXPECT_EQ(result.peek(), 42);
}

TEST(Pending, AwaitingACompletedResultStillYields) {
  TestLoop loop;
  std::vector<std::string> log;
  auto result = addLater(Pending<int>::value(1), 1, log);
  // Without the yield the coroutine would have finished inside addLater() and the result would be
  // complete here.
  EXPECT_FALSE(result.isComplete());
  loop.runUntilIdle();
  EXPECT_EQ(result.peek(), 2);
}

TEST(Pending, ContinuationsRunInOrderOfRegistration) {
  TestLoop loop;
  std::vector<int> order;
  Completer<int> c;
  c.pending().then([&](int v) { order.push_back(v); });
  c.pending().then([&](int v) { order.push_back(v + 1); });
  c.complete(1);
  // Registered after the completion, this one still queues behind the first two; the added 0, 1
  // and 2 make the order visible.
  c.pending().then([&](int v) { order.push_back(v + 2); });
  loop.runUntilIdle();
  EXPECT_THAT(order, ElementsAre(1, 2, 3));
}

TEST(Pending, SecondCompletionIsAStateError) {
  TestLoop loop;
  Completer<void> c;
  c.complete();
  EXPECT_THROW(c.complete(), StateError);
  EXPECT_THROW(c.completeError(std::make_exception_ptr(Error("x"))), StateError);
}

TEST(Pending, FailurePropagatesThroughAwaitAndIsReportedOnceWhenUnhandled) {
  TestLoop loop;
  testing::UnhandledErrors unhandled;
  {
    Completer<int> c;
    // The returned Pending dies at the end of this statement, before the coroutine throws, so the
    // failure has no observer.
    failAfter(c.pending());  // nobody keeps the result
    c.complete(1);
    loop.runUntilIdle();
  }
  EXPECT_THAT(unhandled.take(), ElementsAre("boom"));

  Completer<int> c;
  auto handled = failAfter(c.pending());
  c.complete(1);
  loop.runUntilIdle();
  ASSERT_TRUE(handled.failed());
  EXPECT_EQ(textForm(handled.error()), "boom");
  // Drops the result while unhandled is still recording, so a wrong report at this point would be
  // caught.
  handled = {};
  EXPECT_TRUE(unhandled.texts().empty()) << "an observed failure is not reported";
}

TEST(Pending, ThenWithoutErrorHandlerReportsTheFailure) {
  TestLoop loop;
  testing::UnhandledErrors unhandled;
  Pending<int>::failure(Error("lost")).then([](int) { FAIL(); });
  loop.runUntilIdle();
  EXPECT_THAT(unhandled.take(), ElementsAre("lost"));
}

TEST(Pending, ACoroutineWaitingOnAResultNobodyCanCompleteIsReclaimed) {
  // Counts destructions of the coroutine's locals, which shows whether its frame was freed.
  struct Tracker {
    int* destroyed;
    ~Tracker() { ++*destroyed; }
  };
  int destroyed = 0;
  TestLoop loop;
  auto waiter = [](Pending<void> never, int* counter) -> Pending<void> {
    Tracker t{counter};
    co_await std::move(never);  // a copy kept in the frame would keep the result alive
  };
  {
    Completer<void> c;
    waiter(c.pending(), &destroyed);
    // The coroutine is suspended and c could still complete it. When c goes at the end of the
    // block, nothing can, and the frame is destroyed.
    EXPECT_EQ(destroyed, 0);
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
}  // namespace qv::runtime
