// A page held at birth: what its release waits for and what it loads then.

#include <gtest/gtest.h>

#include "browser_plugin/chromium/page_set_up.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin {
namespace {

TEST(HeldPage, TheReleaseWaitsForTheSetUpTheDenialsAndEverySettledStepThenLoadsTheLatestAddress) {
  runtime::TestLoop loop;
  HeldPage held;
  runtime::Completer<void> setUp, denied;
  runtime::Completer<json> script, color;
  held.hold(setUp.pending());
  EXPECT_TRUE(held.holding());
  // Steps on a held page complete at once: their replies come only once it runs.
  auto settled = held.settle(script.pending());
  EXPECT_TRUE(settled.isComplete());
  EXPECT_TRUE(held.keep("https://a.test/1"));
  auto released = held.release([&] { return denied.pending(); });
  EXPECT_FALSE(held.keep("https://a.test/2"));  // already being released
  EXPECT_TRUE(held.holding());
  auto late = held.settle(color.pending());
  EXPECT_TRUE(late.isComplete());
  for (auto* step : {&setUp, &denied}) {
    loop.runUntilIdle();
    EXPECT_FALSE(released.isComplete());
    step->complete();
  }
  script.complete(json::object());
  loop.runUntilIdle();
  EXPECT_FALSE(released.isComplete());
  color.complete(json::object());
  loop.runUntilIdle();
  ASSERT_TRUE(released.isComplete());
  ASSERT_FALSE(released.failed());
  EXPECT_EQ(released.peek(), "https://a.test/2");
  EXPECT_FALSE(held.holding());
  // A running page's steps are their own replies.
  runtime::Completer<json> after;
  EXPECT_FALSE(held.settle(after.pending()).isComplete());
}

TEST(HeldPage, AStepTheEngineRefusedFailsTheReleaseAndTheDroppedPageWaitsForNothing) {
  runtime::TestLoop loop;
  HeldPage held;
  runtime::Completer<json> refused;
  held.hold(runtime::Pending<void>::done());
  held.settle(refused.pending()).ignore();
  held.keep("https://a.test/");
  auto released = held.release(nullptr);
  refused.completeError(std::make_exception_ptr(Error("no such session")));
  loop.runUntilIdle();
  ASSERT_TRUE(released.isComplete());
  EXPECT_TRUE(released.failed());
  EXPECT_FALSE(held.holding());

  runtime::Completer<void> never;
  held.hold(never.pending());
  held.drop();
  EXPECT_FALSE(held.holding());
}

}  // namespace
}  // namespace qv::browser_plugin
