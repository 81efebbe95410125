/*
 * Checks that a ConnectivityOutlet carries reports and failures from callbacks, which may run on
 * another thread, to a stream on the loop, and that the callbacks may outlive it.
 */
#include "platform/connectivity_outlet.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::platform {
namespace {

using Kinds = std::vector<ConnectivityKind>;

TEST(ConnectivityOutlet, AWatcherThreadsReportsAndFailuresReachTheStreamOnTheLoop) {
  runtime::TestLoop loop;
  ConnectivityOutlet outlet(loop);
  std::vector<Kinds> seen;
  std::vector<std::string> errors;
  auto subscription = outlet.stream().listen(
      [&seen](const Kinds& kinds) { seen.push_back(kinds); },
      [&errors](std::exception_ptr e) {
        try {
          std::rethrow_exception(e);
        } catch (const Error& error) {
          errors.emplace_back(error.what());
        }
      });
  // The thread holds just the two callbacks, not the outlet.
  std::thread watcher([deliver = outlet.deliver(), fail = outlet.fail()] {
    deliver({ConnectivityKind::wifi});
    fail("poll: Interrupted system call");
  });
  // Joining first means both calls have been made and nothing else touches the vectors, so an
  // empty list proves that delivery waits for the loop.
  watcher.join();
  EXPECT_TRUE(seen.empty()) << "nothing arrives outside the loop's turn";
  loop.runUntilIdle();
  EXPECT_EQ(seen, std::vector<Kinds>{{ConnectivityKind::wifi}});
  EXPECT_EQ(errors, std::vector<std::string>{
                        "Cannot watch network connectivity: poll: Interrupted system call"});
}

TEST(ConnectivityOutlet, CallbacksThatOutliveTheOutletDropWhatTheyCarryAndTheStreamEnds) {
  runtime::TestLoop loop;
  // Optional, so that the outlet can be destroyed in the middle of the test.
  std::optional<ConnectivityOutlet> outlet(std::in_place, loop);
  bool ended = false;
  int events = 0;
  auto subscription = outlet->stream().listen([&events](const Kinds&) { ++events; },
                                              [&events](std::exception_ptr) { ++events; },
                                              [&ended] { ended = true; });
  auto deliver = outlet->deliver();
  auto fail = outlet->fail();
  deliver({ConnectivityKind::ethernet});  // posted, not yet run
  // One report is still queued and one failure comes after this. Neither may arrive, yet the
  // listener is still told of the end.
  outlet.reset();
  fail("late");
  loop.runUntilIdle();
  EXPECT_TRUE(ended);
  EXPECT_EQ(events, 0);
}

}  // namespace
}  // namespace qv::platform
