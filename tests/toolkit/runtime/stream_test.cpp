/*
 * Checks how StreamSource hands events, errors and the end to its listeners, which happens only
 * when the TestLoop runs. What a listener gets depends on when listen(), cancel() and close() were
 * called relative to add(), so the order of statements inside each test matters.
 */
#include "toolkit/runtime/stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/unhandled_errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::runtime {
namespace {

using ::testing::ElementsAre;

TEST(Stream, DeliversInLaterTurnsInOrderOnlyWhatCameAfterSubscribing) {
  TestLoop loop;
  StreamSource<int> source;
  std::vector<std::string> log;
  source.add(0);  // nobody listens yet
  auto a = source.stream().listen([&](int v) { log.push_back("a" + std::to_string(v)); });
  source.add(1);
  // b joins after 1 was added, so it gets only 2, while a gets 1 and 2. For the same event a comes
  // first, having subscribed first.
  auto b = source.stream().listen([&](int v) { log.push_back("b" + std::to_string(v)); });
  source.add(2);
  EXPECT_TRUE(log.empty());
  loop.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("a1", "a2", "b2"));
}

TEST(Stream, CancelStopsDeliveryAtOnceEvenForQueuedEvents) {
  TestLoop loop;
  StreamSource<int> source;
  std::vector<int> got;
  auto sub = source.stream().listen([&](int v) { got.push_back(v); });
  source.add(1);
  // Event 1 is already queued at this point and is still withheld, so after cancel() the callback
  // no longer runs and what it captured may go away.
  auto cancelled = sub.cancel();
  source.add(2);
  loop.runUntilIdle();
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(cancelled.isComplete());
}

TEST(Stream, ErrorsGoToTheHandlerOrToTheReport) {
  TestLoop loop;
  testing::UnhandledErrors unhandled;
  StreamSource<int> source;
  std::vector<std::string> errors;
  auto withHandler = source.stream().listen([](int) {}, [&](std::exception_ptr e) {
    errors.push_back(textForm(e));
  });
  auto without = source.stream().listen([](int) {});
  // Both listeners receive this one error: the first passes it to its callback, the second has
  // none.
  source.addError(Error("bad"));
  loop.runUntilIdle();
  EXPECT_THAT(errors, ElementsAre("bad"));
  EXPECT_THAT(unhandled.take(), ElementsAre("bad")) << "reported once, for the one without";
}

TEST(Stream, CloseEndsEveryListenerAndLateListenersGetOnlyTheEnd) {
  TestLoop loop;
  StreamSource<int> source;
  std::vector<std::string> log;
  auto a = source.stream().listen([&](int v) { log.push_back(std::to_string(v)); }, nullptr,
                                  [&] { log.push_back("end a"); });
  source.add(1);
  // The end queues behind event 1, so a still gets its value first.
  source.close();
  EXPECT_THROW(source.add(2), StateError);
  // Listening to a closed source is allowed, unlike adding to it, and the end still comes through
  // the loop.
  auto late = source.stream().listen([&](int) { log.push_back("late data"); }, nullptr,
                                     [&] { log.push_back("end late"); });
  loop.runUntilIdle();
  EXPECT_THAT(log, ElementsAre("1", "end a", "end late"));
}

}  // namespace
}  // namespace qv::runtime
