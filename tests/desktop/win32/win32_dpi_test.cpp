/*
 * Checks the arithmetic between DPI, scale, logical sizes and device pixels, and the reading of
 * WM_DPICHANGED. Input that no real monitor or message would give yields no value instead of a
 * strange scale or size.
 */
#include "desktop/win32/win32_dpi.h"

#include <gtest/gtest.h>

namespace qv::desktop {
namespace {

TEST(Win32Dpi, ScaleIsTheDpiOver96AndImpossibleDpisHaveNone) {
  struct Row {
    UINT dpi;
    std::optional<double> want;
  };
  // 768 is eight times 96 and the largest DPI accepted; 769 is the first one refused.
  const Row rows[] = {{96, 1.0},  {120, 1.25},       {144, 1.5},          {192, 2.0},
                      {768, 8.0}, {0, std::nullopt}, {769, std::nullopt}, {0xffff, std::nullopt}};
  for (const Row& row : rows) EXPECT_EQ(scaleForDpi(row.dpi), row.want) << row.dpi;
}

TEST(Win32Dpi, LogicalSizeAndDevicePixelsRoundTrip) {
  struct Row {
    SIZE pixels;
    double scale;
    graphics::Size logical;
  };
  // Device pixels divided by the scale give the logical size: 1600 / 1.25 = 1280 and 1000 / 1.25 =
  // 800.
  const Row rows[] = {
      {{1280, 800}, 1.0, {1280, 800}},
      {{1600, 1000}, 1.25, {1280, 800}},
      {{2560, 1600}, 2.0, {1280, 800}},
      {{540, 720}, 1.5, {360, 480}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.scale);
    EXPECT_EQ(logicalSize(row.pixels, row.scale), row.logical);
    const SIZE back = devicePixels(row.logical, row.scale);
    EXPECT_EQ(back.cx, row.pixels.cx);
    EXPECT_EQ(back.cy, row.pixels.cy);
  }
  // A size between pixels rounds up, so the logical size always fits.
  const SIZE odd = devicePixels({100.5, 10}, 1.0);
  EXPECT_EQ(odd.cx, 101);
  const SIZE tenPercent = devicePixels({1280, 800}, 1.1);
  EXPECT_EQ(tenPercent.cx, 1408);
  // As doubles, 800 * 1.1 comes out slightly above 880, and a bare rounding up would give 881. The
  // conversion has to forgive such an error while still taking 100.5 to 101.
  EXPECT_EQ(tenPercent.cy, 880);
}

TEST(Win32Dpi, DpiChangedGivesTheNewScaleAndSuggestedRectangle) {
  RECT suggested{100, 50, 100 + 1600, 50 + 1000};
  // wParam holds the DPI of the two axes in its low and high words, and lParam points to the
  // suggested rectangle.
  const auto change =
      describeDpiChanged(MAKEWPARAM(120, 120), reinterpret_cast<LPARAM>(&suggested));
  ASSERT_TRUE(change);
  EXPECT_EQ(change->dpi, 120u);
  EXPECT_EQ(change->scale, 1.25);
  EXPECT_EQ(change->suggested.left, 100);
  EXPECT_EQ(change->suggested.bottom, 1050);
}

TEST(Win32Dpi, ImpossibleDpiChangesAreIgnored) {
  RECT good{0, 0, 800, 600};
  RECT empty{10, 10, 10, 600};
  RECT inverted{800, 600, 0, 0};
  struct Row {
    const char* name;
    WPARAM wParam;
    const RECT* rect;
  };
  // Each row has one fault and is otherwise valid, so each check is tried by itself.
  const Row rows[] = {
      {"zero dpi", MAKEWPARAM(0, 0), &good},
      {"huge dpi", MAKEWPARAM(5000, 5000), &good},
      {"axes differ", MAKEWPARAM(96, 120), &good},
      {"no rectangle", MAKEWPARAM(120, 120), nullptr},
      {"empty rectangle", MAKEWPARAM(120, 120), &empty},
      {"inverted rectangle", MAKEWPARAM(120, 120), &inverted},
  };
  for (const Row& row : rows) {
    EXPECT_FALSE(describeDpiChanged(row.wParam, reinterpret_cast<LPARAM>(row.rect))) << row.name;
  }
}

}  // namespace
}  // namespace qv::desktop
