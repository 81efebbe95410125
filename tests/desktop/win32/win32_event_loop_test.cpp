#include "desktop/win32/win32_event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace qv::desktop {
namespace {

using namespace std::chrono_literals;

// Dispatches messages until done() or the limit, without a timer of its own in the way.
template <typename Done>
bool spinUntil(Done done, std::chrono::milliseconds limit = 5000ms) {
  const auto end = runtime::Clock::now() + limit;
  MSG m;
  while (!done() && runtime::Clock::now() < end) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  }
  return done();
}

TEST(Win32Loop, PostedTasksRunLaterInOrderEachInItsOwnTurn) {
  Win32EventLoop loop;
  std::vector<int> ran;
  loop.post([&] {
    ran.push_back(1);
    loop.post([&] { ran.push_back(4); });  // after those already posted
  });
  loop.post([&] { ran.push_back(2); });
  loop.postDelayed(0ms, [&] { ran.push_back(3); });  // no delay is a plain post
  EXPECT_TRUE(ran.empty());                          // never at once
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Win32Loop, RunReadyTasksRunsWhatWaitsAndWhatItPostsButNotDelayedTasks) {
  Win32EventLoop loop;
  std::vector<int> ran;
  loop.post([&] {
    ran.push_back(1);
    loop.post([&] { ran.push_back(3); });
  });
  std::thread([&] { loop.postFromAnyThread([&] { ran.push_back(2); }); }).join();
  loop.postDelayed(1h, [&] { ran.push_back(99); });
  loop.runReadyTasks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  // The wake messages left behind, already posted, find an empty list.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(Win32Loop, ANestedMessageLoopGoesOnWithTheListInOrder) {
  Win32EventLoop loop;
  std::vector<int> ran;
  loop.post([&] {
    ran.push_back(1);
    // A modal loop inside a task: the rest of the list runs inside it, still in order.
    spinUntil([&] { return ran.size() == 3; });
    ran.push_back(4);
  });
  loop.post([&] { ran.push_back(2); });
  loop.post([&] { ran.push_back(3); });
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 4; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(Win32Loop, DelayedTasksWaitTheirTimeAndRunInTheOrderOfTheirTimes) {
  Win32EventLoop loop;
  const auto start = loop.now();
  std::vector<std::pair<int, runtime::TimePoint>> ran;
  auto note = [&](int n) { return [&, n] { ran.emplace_back(n, loop.now()); }; };
  loop.postDelayed(60ms, note(3));
  loop.postDelayed(20ms, note(1));
  loop.postDelayed(20ms, note(2));  // the same time: the order posted
  loop.post(note(0));
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 4; }));
  ASSERT_EQ(ran.size(), 4u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ran[i].first, i);
  EXPECT_GE(ran[1].second - start, 20ms);
  EXPECT_GE(ran[3].second - start, 60ms);
}

// run() wakes for a delayed task on a timer of its own, without the window timer, which ticks
// too coarsely for frames.
TEST(Win32Loop, RunReleasesDelayedTasksOnItsOwnTimerInTheOrderOfTheirTimes) {
  Win32EventLoop loop(DelayTimers::waitableOnly);
  const auto start = loop.now();
  std::vector<int> ran;
  runtime::TimePoint last{};
  loop.postDelayed(40ms, [&] {
    ran.push_back(2);
    last = loop.now();
    loop.quit(5);
  });
  loop.postDelayed(17ms, [&] {
    ran.push_back(1);
    // Posted from a delayed task: the timer is armed again for it.
    loop.postDelayed(1ms, [&] { ran.push_back(11); });
  });
  loop.post([&] { ran.push_back(0); });
  EXPECT_EQ(loop.run(), 5);
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 11, 2}));
  EXPECT_GE(last - start, 40ms);
  std::printf("high-resolution timer: %s\n", loop.highResolutionTimer() ? "yes" : "no");
}

TEST(Win32Loop, TasksFromOtherThreadsRunOnTheLoopThreadInEachThreadsOrder) {
  Win32EventLoop loop;
  const auto uiThread = std::this_thread::get_id();
  std::atomic<int> ranOnUi{0};
  std::vector<std::vector<int>> seen(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i) {
        loop.postFromAnyThread([&, t, i] {
          if (std::this_thread::get_id() == uiThread) ++ranOnUi;
          seen[t].push_back(i);
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_TRUE(spinUntil([&] { return ranOnUi.load() == 200; }));
  for (const auto& s : seen) {
    ASSERT_EQ(s.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(s[i], i);
  }
}

TEST(Win32Loop, RunReturnsTheCodeGivenToQuit) {
  Win32EventLoop loop;
  std::vector<int> ran;
  loop.post([&] { ran.push_back(1); });
  loop.postDelayed(10ms, [&] {
    ran.push_back(2);
    loop.quit(7);
  });
  EXPECT_EQ(loop.run(), 7);
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(Win32Loop, AFailureEscapingATaskEndsRunAsThatFailure) {
  Win32EventLoop loop;
  bool later = false;
  loop.post([] { throw std::runtime_error("task failed"); });
  loop.post([&] { later = true; });
  try {
    loop.run();
    ADD_FAILURE() << "run returned";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "task failed");
  }
  EXPECT_FALSE(later);
  // The loop goes on afterwards, with the failure gone.
  loop.postDelayed(5ms, [&] { loop.quit(3); });
  EXPECT_EQ(loop.run(), 3);
  EXPECT_TRUE(later);
}

TEST(Win32Loop, TasksOfALoopThatIsGoneAreDropped) {
  bool ran = false;
  {
    Win32EventLoop loop;
    loop.post([&] { ran = true; });
    loop.postDelayed(1ms, [&] { ran = true; });
  }
  Win32EventLoop other;  // a loop of its own keeps the thread's messages flowing
  bool otherRan = false;
  other.postDelayed(30ms, [&] { otherRan = true; });
  ASSERT_TRUE(spinUntil([&] { return otherRan; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qv::desktop
