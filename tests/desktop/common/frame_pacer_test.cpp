/*
 * Checks the pacer that merges frame requests and holds drawing to about sixty frames a second. A
 * frame goes through request, wait, beginDraw, endDraw and presented, and the presented times
 * decide how long the next wait is. Times are passed in as arguments, so nothing here has to
 * sleep.
 */
#include "desktop/common/frame_pacer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv::desktop {
namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

const runtime::TimePoint kPresented = runtime::TimePoint{} + std::chrono::seconds(100);

TEST(FramePacer, RequestsBeforeTheFrameAreOneAndDrawingTakesIt) {
  FramePacer pacer;
  EXPECT_FALSE(pacer.pending());
  EXPECT_TRUE(pacer.request());
  EXPECT_FALSE(pacer.request());
  EXPECT_TRUE(pacer.pending());
  ASSERT_TRUE(pacer.beginDraw());
  EXPECT_FALSE(pacer.pending());
  EXPECT_TRUE(pacer.request());     // asked for during the draw: a new frame
  EXPECT_FALSE(pacer.beginDraw());  // never a frame inside another
  // The refused beginDraw leaves the request in place for the draw that follows endDraw.
  EXPECT_TRUE(pacer.pending());
  pacer.endDraw();
  EXPECT_TRUE(pacer.beginDraw());
}

TEST(FramePacer, KeepsASixtyHertzScheduleAFrameMayComeOneIntervalAheadOf) {
  struct Row {
    std::string name;
    std::vector<runtime::Duration> presents;  // after kPresented
    runtime::Duration now;
    bool drawing;
    runtime::Duration want;
  };
  const runtime::Duration i = kFrameInterval;
  const auto s5 = std::chrono::seconds(5);
  // Each present uses up one interval and a frame may come one interval early, so two at the same
  // instant leave a full 16.67 ms, given as 17; 10 ms later 6.67 remain, given as 7. Rounding up
  // keeps a caller from waking before the frame is due. After the five-second pause the late frame
  // counts like a first one, so only the second at that instant causes a wait.
  const Row rows[] = {
      {"nothing presented yet: at once", {}, {}, false, {}},
      {"one frame just presented: the next may come at once", {{}}, {}, false, {}},
      {"two frames at once: a whole interval, rounded up", {{}, {}}, {}, false, milliseconds(17)},
      {"two at once, ten ms later: the rest", {{}, {}}, milliseconds(10), false, milliseconds(7)},
      {"two at once, a microsecond short: a millisecond",
       {{}, {}},
       i - microseconds(1),
       false,
       milliseconds(1)},
      {"two at once, one interval later: at once", {{}, {}}, i, false, {}},
      {"on the schedule: at once", {{}, i, 2 * i}, 2 * i, false, {}},
      {"a late frame starts the schedule again: no credit for the pause",
       {{}, s5, s5},
       s5,
       false,
       milliseconds(17)},
      {"drawing, schedule free: look again soon", {}, s5, true, milliseconds(1)},
      {"drawing, ahead of the schedule: the rest", {{}, {}}, {}, true, milliseconds(17)},
  };
  for (const Row& row : rows) {
    FramePacer pacer;
    for (auto at : row.presents) pacer.presented(kPresented + at);
    pacer.request();
    if (row.drawing) pacer.beginDraw();
    EXPECT_EQ(pacer.wait(kPresented + row.now), row.want) << row.name;
  }
}

TEST(FramePacer, FramesAskedForWithoutPauseDrawAtSixtyASecond) {
  FramePacer pacer;
  runtime::TimePoint now = kPresented;
  int frames = 0;
  while (now < kPresented + std::chrono::seconds(1)) {
    pacer.request();
    // Only the wait moves the clock, as if drawing itself took no time.
    now += pacer.wait(now);
    ASSERT_TRUE(pacer.beginDraw());
    pacer.endDraw();
    pacer.presented(now);
    ++frames;
  }
  EXPECT_GE(frames, 59);
  EXPECT_LE(frames, 62);  // one interval early at most: never a second's worth more
}

TEST(FramePacer, TheFirstFrameDrawsAtOnce) {
  FramePacer pacer;
  pacer.request();
  EXPECT_EQ(pacer.wait(runtime::Clock::now()), runtime::Duration::zero());
}

}  // namespace
}  // namespace qv::desktop
