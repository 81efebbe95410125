/*
 * Puts a ConnectivityOverride over a fake real source and checks which reports its listeners see.
 * Reports pushed or forced are delivered when the test loop runs, so each test alternates changes
 * with runUntilIdle(). A forced report hides the real ones until force(std::nullopt), and a report
 * equal to the last one seen is not repeated.
 */
#include "hooks/common/connectivity_override.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/fake_connectivity.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::hooks {
namespace {

using platform::ConnectivityKind;
using Kinds = std::vector<ConnectivityKind>;
constexpr auto none = ConnectivityKind::none;
constexpr auto wifi = ConnectivityKind::wifi;
constexpr auto ethernet = ConnectivityKind::ethernet;

struct Fixture {
  runtime::TestLoop loop;
  testing::FakeConnectivitySource real;
  ConnectivityOverride source{real};
  std::vector<Kinds> seen;
  bool ended = false;
  // Declared last, so it ends before the members its callbacks write to. The callbacks hold this,
  // so a Fixture must stay where it was made.
  runtime::Subscription subscription =
      source.changes().listen([this](const Kinds& kinds) { seen.push_back(kinds); },
                              [](std::exception_ptr) {}, [this] { ended = true; });
};

TEST(ConnectivityOverride, ForcedReportsReplaceRealOnesUntilTheOverrideEnds) {
  Fixture f;
  f.real.push({wifi});
  f.loop.runUntilIdle();
  f.source.force(Kinds{});  // offline
  f.loop.runUntilIdle();
  f.real.push({ethernet});  // held back while forced
  f.loop.runUntilIdle();
  // The empty list forced above was reported as {none}, so this is no change.
  f.source.force(Kinds{none});  // the same as now: no repeated report
  f.loop.runUntilIdle();
  // The {ethernet} pushed while forced was remembered, and is reported now.
  f.source.force(std::nullopt);  // back to the real source's latest
  f.loop.runUntilIdle();
  EXPECT_EQ(f.seen, (std::vector<Kinds>{{wifi}, {none}, {ethernet}}));
}

TEST(ConnectivityOverride, EndingAnOverrideThatChangedNothingReportsNothing) {
  Fixture f;
  f.real.push({wifi});
  f.loop.runUntilIdle();
  f.source.force(Kinds{wifi});
  // No loop turn lies between forcing and ending, and the kinds equal the real ones, so neither
  // step is news.
  f.source.force(std::nullopt);
  f.real.push({wifi});  // a real source never repeats, but a repeat must not pass either
  f.loop.runUntilIdle();
  EXPECT_EQ(f.seen, (std::vector<Kinds>{{wifi}}));
}

TEST(ConnectivityOverride, TheRealSourcesEndAndErrorsPassOn) {
  Fixture f;
  std::vector<std::string> errors;
  // The fixture's own listener ignores errors, so a second one collects them.
  auto second = f.source.changes().listen([](const Kinds&) {},
                                          [&errors](std::exception_ptr e) {
                                            try {
                                              std::rethrow_exception(e);
                                            } catch (const Error& error) {
                                              errors.emplace_back(error.what());
                                            }
                                          });
  f.real.pushError(Error("netlink gone"));
  f.real.close();
  f.loop.runUntilIdle();
  EXPECT_EQ(errors, std::vector<std::string>{"netlink gone"});
  EXPECT_TRUE(f.ended);
  f.source.force(Kinds{none});  // after the end: dropped, no failure
  f.loop.runUntilIdle();
  EXPECT_TRUE(f.seen.empty());
}

TEST(ConnectivityOverride, ADriversWordsForceKindsOrGiveTheSystemBack) {
  Fixture f;
  f.real.push({wifi});
  f.loop.runUntilIdle();
  forceFromWords(f.source, "none");
  f.loop.runUntilIdle();
  // Extra spaces are skipped and the order of the words is kept: {ethernet, wifi}.
  forceFromWords(f.source, " ethernet  wifi ");
  f.loop.runUntilIdle();
  forceFromWords(f.source, "system");
  f.loop.runUntilIdle();
  EXPECT_EQ(f.seen, (std::vector<Kinds>{{wifi}, {none}, {ethernet, wifi}, {wifi}}));

  // Empty, blank and unknown words are refused. Case matters, and one bad word spoils the whole
  // command even after a good one.
  for (const char* words : {"", "  ", "wired", "wifi Wifi"}) {
    EXPECT_THROW(forceFromWords(f.source, words), Error) << '"' << words << '"';
  }
  f.loop.runUntilIdle();
  EXPECT_EQ(f.seen.size(), 4u) << "a refused command changes nothing";
}

}  // namespace
}  // namespace qv::hooks
