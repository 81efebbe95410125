/*
 * Captures stderr and checks the log lines written to it: the program's name in front, one newline
 * at the end, and no mixing when two threads write at once.
 */
#include "toolkit/runtime/log.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

namespace qv::runtime {
namespace {

TEST(Log, EachLineStartsWithTheProgramsNameAndEndsOnce) {
  ::testing::internal::CaptureStderr();
  log("dropped a frame that ", "is not a JPEG", " (", 3, " bytes)");
  logLine("the browser engine went away");
  setLogProgramName("quorvane-file-dialog");
  logLine("no parent window");
  // The name outlives the test, so it is put back for the next one, which expects lines starting
  // with "quorvane: ".
  setLogProgramName("quorvane");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "quorvane: dropped a frame that is not a JPEG (3 bytes)\n"
            "quorvane: the browser engine went away\n"
            "quorvane-file-dialog: no parent window\n");
}

TEST(Log, LinesFromSeveralThreadsNeverMix) {
  const std::string a(300, 'a');
  const std::string b(300, 'b');
  ::testing::internal::CaptureStderr();
  {
    // Both jthreads join at the end of this block, so writing is over before the capture is read.
    std::jthread first([&] {
      for (int i = 0; i < 200; ++i) logLine(a);
    });
    std::jthread second([&] {
      for (int i = 0; i < 200; ++i) log(b);
    });
  }
  std::istringstream said(::testing::internal::GetCapturedStderr());
  int lines = 0;
  for (std::string line; std::getline(said, line); ++lines) {
    // A line broken up by the other thread would equal neither text.
    ASSERT_TRUE(line == "quorvane: " + a || line == "quorvane: " + b) << line;
  }
  EXPECT_EQ(lines, 400);
}

}  // namespace
}  // namespace qv::runtime
