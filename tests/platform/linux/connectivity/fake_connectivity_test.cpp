/*
 * Checks that the fake source queues what is pushed into it: reports and errors reach the listener
 * when the loop runs, not inside push() or pushError(), and nothing arrives once the subscription
 * is cancelled.
 */
#include "support/fake_connectivity.h"

#include <gtest/gtest.h>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::testing {
namespace {

using K = platform::ConnectivityKind;
using Report = FakeConnectivitySource::Report;

TEST(FakeConnectivitySource, PassesOnReportsAndErrorsInLaterTurns) {
  runtime::TestLoop loop;
  FakeConnectivitySource fake;
  std::vector<Report> reports;
  std::vector<std::string> errors;
  auto subscription =
      fake.changes().listen([&](const Report& r) { reports.push_back(r); },
                            [&](std::exception_ptr e) { errors.push_back(textForm(e)); });
  EXPECT_EQ(fake.changesCalls(), 1);
  EXPECT_TRUE(fake.hasListeners());

  fake.push({K::none});
  fake.pushError(Error("boom"));
  fake.push({K::none});  // the fake does not filter repeats
  EXPECT_TRUE(reports.empty());
  loop.runUntilIdle();
  EXPECT_EQ(reports, (std::vector<Report>{{K::none}, {K::none}}));
  EXPECT_EQ(errors, std::vector<std::string>{"boom"});

  subscription.cancel().ignore();
  // Must hold at once, before the loop runs again.
  EXPECT_FALSE(fake.hasListeners());
  fake.push({K::wifi});
  loop.runUntilIdle();
  // Still the two from before: {wifi} was pushed when nobody was listening.
  EXPECT_EQ(reports.size(), 2u);
}

}  // namespace
}  // namespace qv::testing
