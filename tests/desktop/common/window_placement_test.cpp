/*
 * Covers the text form of a window's position, size and maximised flag, and the fitting of such a
 * placement onto a list of screens. Decoding gives back what was encoded and refuses any other
 * spelling, and fitting gives no placement when no screen has any area.
 */
#include "desktop/common/window_placement.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv::desktop {

// Lets gtest print placements as text. It is found through the namespace of its argument, so it
// must stay outside the unnamed namespace below.
void PrintTo(const WindowPlacement& p, std::ostream* out) {
  *out << encodePlacement(p);
}

namespace {

TEST(WindowPlacement, EncodesAndDecodesStrictly) {
  const WindowPlacement p{-20, 40, 1280, 800, true};
  EXPECT_EQ(encodePlacement(p), "-20 40 1280 800 maximised");
  EXPECT_EQ(decodePlacement(encodePlacement(p)), p);
  EXPECT_EQ(decodePlacement("0 0 360 480 normal"), (WindowPlacement{0, 0, 360, 480, false}));
  // Fields are split by exactly one space, sizes must be positive, and numbers out of range are
  // refused, even one too long for 64 bits.
  for (const char* bad : {"", "1 2 3 4", "1 2 3 4 normal extra", "1 2 0 4 normal",
                          "1 2 3 -4 normal", "1 2 3 4 Normal", "1  2 3 4 normal", "1 2 3 4 normal ",
                          "x 2 3 4 normal", "1 2 3 4.5 normal", "1 2 100001 4 normal",
                          "2000000 2 3 4 normal", "99999999999999999999 2 3 4 normal"}) {
    EXPECT_FALSE(decodePlacement(bad)) << '"' << bad << '"';
  }
}

TEST(WindowPlacement, LandsOnAScreenThatExists) {
  const std::vector<ScreenArea> two = {{0, 0, 1920, 1040}, {1920, 0, 1280, 1024}};
  const graphics::Size minimum{360, 480};
  // The window across both screens runs from x 1700 to 2500, with 220 columns on the first and 580
  // on the second, so it moves to 1920. The one from a lost screen is pushed back to 1920 - 800 =
  // 1120 and 1040 - 600 = 440.
  struct Case {
    const char* name;
    WindowPlacement last;
    WindowPlacement placed;
  } cases[] = {
      {"inside the first", {100, 100, 1280, 800, false}, {100, 100, 1280, 800, false}},
      {"inside the second, maximised", {2000, 50, 800, 600, true}, {2000, 50, 800, 600, true}},
      {"across both: the one it covers most",
       {1700, 100, 800, 600, false},
       {1920, 100, 800, 600, false}},
      {"on a screen that went: the first, at the nearest corner",
       {5000, 3000, 800, 600, false},
       {1120, 440, 800, 600, false}},
      {"larger than its screen", {0, 0, 4000, 3000, false}, {0, 0, 1920, 1040, false}},
      {"half off the top left", {-400, -300, 800, 600, false}, {0, 0, 800, 600, false}},
      {"below the least size", {10, 10, 100, 100, false}, {10, 10, 360, 480, false}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(placeOnScreens(c.last, two, minimum), c.placed) << c.name;
  }
  // The screen's size wins over the least size, or the window would reach past its edges.
  const std::vector<ScreenArea> tiny = {{0, 0, 300, 400}};
  EXPECT_EQ(placeOnScreens({0, 0, 800, 600, false}, tiny, minimum),
            (WindowPlacement{0, 0, 300, 400, false}))
      << "a screen smaller than the least size";
  EXPECT_FALSE(placeOnScreens({0, 0, 800, 600, false}, {}, minimum)) << "no screen";
  const std::vector<ScreenArea> empty = {{0, 0, 0, 0}};
  EXPECT_FALSE(placeOnScreens({0, 0, 800, 600, false}, empty, minimum)) << "an empty screen";
}

}  // namespace
}  // namespace qv::desktop
