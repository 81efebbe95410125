/*
 * Checks how the measured size of a text responds to width limits, line breaks and style. The
 * tests share a base style with a line height of 24, so a height of 24 or 48 tells how many lines
 * were laid out. Tests that vary the style do so on copies of it.
 */
#include "desktop/qt/text_layout.h"

#include <gtest/gtest.h>

#include <limits>

#include "qt_app.h"

namespace qv::desktop {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt's font code needs a live application object, so this comes before any measuring.
    testing::qtApp();
    style_.size = 16;
    style_.lineHeight = 24;
  }
  graphics::TextStyle style_;
  QtTextMeasurer measurer_;
};

TEST_F(TextLayout, OneLineWhenUnbounded) {
  const auto size = measurer_.measure("No internet connection", style_, kInf);
  EXPECT_EQ(size.height, 24);
  // The width depends on the font in use, so a loose range is checked; the height is exact because
  // the style fixes it.
  EXPECT_GT(size.width, 100);
  EXPECT_LT(size.width, 250);
}

TEST_F(TextLayout, WrapsAtTheWidthAndEachLineTakesTheLineHeight) {
  const auto one = measurer_.measure("No internet connection", style_, kInf);
  const auto wrapped = measurer_.measure("No internet connection", style_, one.width / 2 + 10);
  EXPECT_EQ(wrapped.height, 48);
  EXPECT_LE(wrapped.width, one.width / 2 + 10);
}

TEST_F(TextLayout, WrappingAtTheMeasuredWidthKeepsTheLines) {
  const std::string text =
      "Microsoft Edge WebView2 Runtime is required. Install it, then tap Retry.";
  const auto at300 = measurer_.measure(text, style_, 300);
  // The measured width may be less than 300. Laying out at that width must not push a word onto
  // another line.
  const auto again = measurer_.measure(text, style_, at300.width);
  EXPECT_EQ(again, at300);
}

TEST_F(TextLayout, LongWordBreaksAnywhere) {
  // With no space to break at, the word has to split between letters.
  const auto size = measurer_.measure(std::string(60, 'W'), style_, 100);
  EXPECT_LE(size.width, 100);
  EXPECT_GT(size.height, 24);
}

TEST_F(TextLayout, NewlineStartsALine) {
  EXPECT_EQ(measurer_.measure("a\nb", style_, kInf).height, 48);
}

TEST_F(TextLayout, EmptyTextIsOneLineTall) {
  const auto size = measurer_.measure("", style_, 200);
  EXPECT_EQ(size.width, 0);
  EXPECT_EQ(size.height, 24);
}

TEST_F(TextLayout, StyleChangesTheSize) {
  const auto base = measurer_.measure("Retry", style_, kInf);
  auto bigger = style_;
  bigger.size = 32;
  auto bolder = style_;
  bolder.weight = 700;
  auto spaced = style_;
  spaced.letterSpacing = 2;
  auto taller = style_;
  taller.lineHeight = 40;
  EXPECT_GT(measurer_.measure("Retry", bigger, kInf).width, base.width * 1.8);
  EXPECT_GT(measurer_.measure("Retry", bolder, kInf).width, base.width);
  // Five letters with 2 extra each add 10. The tolerance of 2.01 also admits a layout that leaves
  // out one letter's spacing.
  EXPECT_NEAR(measurer_.measure("Retry", spaced, kInf).width, base.width + 5 * 2, 2.01);
  EXPECT_EQ(measurer_.measure("Retry", taller, kInf).height, 40);
}

}  // namespace
}  // namespace qv::desktop
