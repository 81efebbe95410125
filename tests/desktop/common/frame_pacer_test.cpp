#include "desktop/common/frame_pacer.h"

#include <gtest/gtest.h>

#include <string>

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
  EXPECT_TRUE(pacer.pending());
  pacer.endDraw();
  EXPECT_TRUE(pacer.beginDraw());
}

TEST(FramePacer, WaitsOutTheFrameIntervalAndNeverDrawsInsideADraw) {
  struct Row {
    std::string name;
    runtime::Duration sincePresent;
    bool drawing;
    runtime::Duration want;
  };
  const Row rows[] = {
      {"long after the last frame: at once", std::chrono::seconds(5), false, {}},
      {"exactly one interval after", kFrameInterval, false, {}},
      {"just presented: a whole interval, rounded up", {}, false, milliseconds(17)},
      {"ten ms after: the rest", milliseconds(10), false, milliseconds(7)},
      {"a microsecond short: a millisecond", kFrameInterval - microseconds(1), false,
       milliseconds(1)},
      {"drawing, interval over: look again soon", std::chrono::seconds(5), true, milliseconds(1)},
      {"drawing, just presented: the interval", {}, true, milliseconds(17)},
  };
  for (const Row& row : rows) {
    FramePacer pacer;
    pacer.presented(kPresented);
    pacer.request();
    if (row.drawing) pacer.beginDraw();
    EXPECT_EQ(pacer.wait(kPresented + row.sincePresent), row.want) << row.name;
  }
}

TEST(FramePacer, TheFirstFrameDrawsAtOnce) {
  FramePacer pacer;
  pacer.request();
  EXPECT_EQ(pacer.wait(runtime::Clock::now()), runtime::Duration::zero());
}

}  // namespace
}  // namespace qv::desktop
