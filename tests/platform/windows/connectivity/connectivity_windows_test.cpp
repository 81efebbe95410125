#include "platform/windows/connectivity/connectivity_windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "toolkit/runtime/test_loop.h"

namespace qv::platform {
namespace {

using K = ConnectivityKind;
using Report = std::vector<ConnectivityKind>;
using namespace std::chrono_literals;

// The monitor thread posts from outside; pump the loop until `done` holds or time runs out.
bool pumpUntil(runtime::TestLoop& loop, const std::function<bool()>& done,
               std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    loop.runUntilIdle();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
}

bool wellFormed(const Report& r) {
  if (r.empty()) return false;
  if (r.size() > 1 && std::count(r.begin(), r.end(), K::none) > 0) return false;
  return std::is_sorted(r.begin(), r.end()) && std::adjacent_find(r.begin(), r.end()) == r.end();
}

struct Listener {
  std::vector<Report> reports;
  std::vector<std::string> errors;
  bool done = false;
  runtime::Subscription listen(ConnectivitySource& source) {
    return source.changes().listen([this](const Report& r) { reports.push_back(r); },
                                   [this](std::exception_ptr e) { errors.push_back(textForm(e)); },
                                   [this] { done = true; });
  }
};

TEST(WindowsConnectivitySource, ReportsTheCurrentStateThenStopsCleanly) {
  runtime::TestLoop loop;
  Listener first;
  Listener second;
  {
    WindowsConnectivitySource source;
    first.listen(source);
    second.listen(source);  // the same watch: one reading, both hear it
    ASSERT_TRUE(pumpUntil(loop, [&] { return !first.reports.empty() || !first.errors.empty(); }));
    ASSERT_TRUE(first.errors.empty()) << first.errors.front();
    EXPECT_TRUE(wellFormed(first.reports.front()));
    EXPECT_EQ(second.reports, first.reports);
  }
  loop.runUntilIdle();
  EXPECT_TRUE(first.done);
  EXPECT_TRUE(second.done);
  // Without a change nothing more is said, not even on the way out.
  EXPECT_EQ(first.reports.size(), 1u);
}

TEST(WindowsConnectivitySource, DestroyedBeforeItsFirstReadingSaysNothingMore) {
  runtime::TestLoop loop;
  Listener listener;
  {
    WindowsConnectivitySource source;
    listener.listen(source);
  }
  // Whatever the thread posted before it stopped finds the stream gone.
  std::this_thread::sleep_for(50ms);
  loop.runUntilIdle();
  EXPECT_TRUE(listener.done);
  EXPECT_TRUE(listener.reports.empty());
  EXPECT_TRUE(listener.errors.empty());
}

TEST(WindowsConnectivitySource, NeverListenedToNeverStarts) {
  runtime::TestLoop loop;
  { WindowsConnectivitySource source; }
  EXPECT_EQ(loop.runUntilIdle(), 0u);
}

}  // namespace
}  // namespace qv::platform
