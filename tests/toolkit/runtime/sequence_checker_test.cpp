/*
 * Checks that a SequenceChecker lets its own thread through and ends the process, naming the call,
 * when another thread uses it.
 */
#include <gtest/gtest.h>

#include <thread>

#include "toolkit/runtime/sequence_checker.h"

namespace qv::runtime {
namespace {

#if !defined(NDEBUG) && GTEST_HAS_DEATH_TEST && !defined(_WIN32)
// The threadsafe style runs the statement in a freshly started copy of the test program.
TEST(SequenceCheckerDeathTest, OnlyAnotherThreadEndsTheProcessNamingTheCall) {
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_DEATH(
      {
        SequenceChecker checker;
        checker.check("Thing::own");  // the owner passes
        std::thread([&] { checker.check("Thing::use"); }).join();
      },
      "Thing::use called off its owning thread");
}
#endif

}  // namespace
}  // namespace qv::runtime
