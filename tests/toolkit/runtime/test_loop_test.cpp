/*
 * Checks the TestLoop's hand-driven clock and its entry for other threads: tasks run when the test
 * calls advance() or runUntilIdle().
 */
#include "toolkit/runtime/test_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace qv::runtime {
namespace {

using ::testing::ElementsAre;
using std::chrono::milliseconds;

TEST(TestLoop, DelayedTasksRunInTimeOrderAsTheClockAdvances) {
  TestLoop loop;
  std::vector<int> order;
  loop.postDelayed(milliseconds(30), [&] { order.push_back(30); });
  loop.postDelayed(milliseconds(10), [&] {
    order.push_back(10);
    loop.post([&] { order.push_back(11); });
  });
  loop.post([&] { order.push_back(0); });
  // Runs the undelayed task, then the one due at 10 ms and the task it posts. The one due at 30 ms
  // needs the further 10.
  loop.advance(milliseconds(20));
  EXPECT_THAT(order, ElementsAre(0, 10, 11));
  loop.advance(milliseconds(10));
  EXPECT_THAT(order, ElementsAre(0, 10, 11, 30));
}

TEST(TestLoop, TasksPostedFromOtherThreadsRunOnTheLoop) {
  TestLoop loop;
  int ran = 0;
  std::thread t([&] { loop.postFromAnyThread([&] { ++ran; }); });
  t.join();
  // After join() the task is queued but has not run, so ran is changed only by this thread.
  EXPECT_EQ(ran, 0);
  loop.runUntilIdle();
  EXPECT_EQ(ran, 1);
}

}  // namespace
}  // namespace qv::runtime
