#include "platform/windows/connectivity/connectivity_windows.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/windows/connectivity/connectivity_network_list.h"
#include "platform/windows/connectivity/connectivity_signal.h"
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

TEST(WindowsChangeSignal, ManyRaisesBeforeAWaitWakeItOnce) {
  ChangeSignal signal;
  EXPECT_EQ(::WaitForSingleObject(signal.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
  for (int i = 0; i < 3; ++i) signal.raise();
  EXPECT_EQ(::WaitForSingleObject(signal.handle(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(::WaitForSingleObject(signal.handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(WindowsNetworkList, LeavesTheThreadsApartmentAsItFoundIt) {
  // On a thread of its own, as the source uses it; with or without a signal to raise.
  for (bool withSignal : {true, false}) {
    SCOPED_TRACE(withSignal);
    HRESULT afterwards = E_FAIL;
    std::thread([&] {
      auto signal = std::make_shared<ChangeSignal>();
      std::weak_ptr<ChangeSignal> handle = signal;
      if (!withSignal) signal.reset();
      {
        NetworkList list(handle);
        list.reach();
      }
      // S_OK, not S_FALSE: the list's own joining of the apartment was undone.
      afterwards = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      if (SUCCEEDED(afterwards)) ::CoUninitialize();
    }).join();
    EXPECT_EQ(afterwards, S_OK);
  }
}

}  // namespace
}  // namespace qv::platform
