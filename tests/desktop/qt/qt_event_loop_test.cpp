/*
 * Drives the loop built on Qt from a test and checks when and where its tasks run. The tasks
 * change locals they capture by reference, and spinUntil turns Qt's loop until those locals show
 * the result or the time limit passes, so a lost task fails the test and does not hang it.
 */
#include "desktop/qt/qt_event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <atomic>
#include <thread>
#include <vector>

#include "qt_app.h"

namespace qv::desktop {
namespace {

using namespace std::chrono_literals;

// Runs Qt's loop until done() or the limit.
template <typename Done>
bool spinUntil(Done done, int limitMs = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < limitMs) {
    // Waits for an event, but no longer than 20 ms, so that the limit is checked even when nothing
    // arrives.
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
  }
  return done();
}

class QtLoop : public ::testing::Test {
 protected:
  void SetUp() override { testing::qtApp(); }
};

TEST_F(QtLoop, PostedTasksRunLaterInOrder) {
  QtEventLoop loop;
  std::vector<int> ran;
  loop.post([&] {
    ran.push_back(1);
    // Posted while task 1 runs, so it lands behind task 2, which already waits: 1, 2, 3.
    loop.post([&] { ran.push_back(3); });
  });
  loop.post([&] { ran.push_back(2); });
  EXPECT_TRUE(ran.empty());  // never at once
  ASSERT_TRUE(spinUntil([&] { return ran.size() == 3; }));
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(QtLoop, RunReadyTasksRunsWhatWaitsAndWhatItPostsButNotDelayedTasks) {
  QtEventLoop loop;
  std::vector<int> ran;
  loop.post([&] {
    ran.push_back(1);
    loop.post([&] { ran.push_back(3); });
  });
  // Joined first, so the task is surely queued before runReadyTasks looks.
  std::thread([&] { loop.postFromAnyThread([&] { ran.push_back(2); }); }).join();
  loop.postDelayed(1h, [&] { ran.push_back(99); });
  loop.runReadyTasks();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST_F(QtLoop, DelayedTaskWaitsItsTime) {
  QtEventLoop loop;
  const auto start = loop.now();
  runtime::TimePoint ranAt{};
  bool ran = false;
  loop.postDelayed(30ms, [&] {
    ran = true;
    ranAt = loop.now();
  });
  loop.postDelayed(-5ms, [] {});  // a negative delay is no delay
  ASSERT_TRUE(spinUntil([&] { return ran; }));
  EXPECT_GE(ranAt - start, 30ms);
}

TEST_F(QtLoop, TasksFromOtherThreadsRunOnTheLoopThread) {
  QtEventLoop loop;
  const auto uiThread = std::this_thread::get_id();
  std::atomic<int> ranOnUi{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        loop.postFromAnyThread([&] {
          if (std::this_thread::get_id() == uiThread) ++ranOnUi;
        });
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads times 50 tasks; one run on a wrong thread is not counted and leaves the total short.
  ASSERT_TRUE(spinUntil([&] { return ranOnUi.load() == 200; }));
}

TEST_F(QtLoop, TasksOfALoopThatIsGoneAreDropped) {
  bool ran = false;
  {
    QtEventLoop loop;
    loop.post([&] { ran = true; });
    loop.postDelayed(1ms, [&] { ran = true; });
  }
  // 30 ms is well past the 1 ms delay, so a timer left behind would have fired.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 30) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace qv::desktop
