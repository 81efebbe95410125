// Measured text boxes and the text drawn in them agree.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "paint_rig.h"
#include "pixels.h"
#include "toolkit/runtime/errors.h"

namespace qv::direct2d {
namespace {

using testing::PaintRig;

// Stands for "no wrapping limit"; the box in the agreement test tells it from a real limit with
// std::isfinite.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// One text with its style, wrapping limit and alignment, plus the number of lines it must break
// into. With the default limit the text is drawn in a box of its own measured width.
struct TextCase {
  std::string name;
  std::string text;
  graphics::TextStyle style;
  double maxWidth = kUnbounded;
  graphics::TextAlign align = graphics::TextAlign::start;
  int lines = 1;
};

// Fields not set here, the family among them, keep the defaults of TextStyle.
graphics::TextStyle style(double size, int weight, double lineHeight, double spacing = 0) {
  graphics::TextStyle s;
  s.size = size;
  s.weight = weight;
  s.lineHeight = lineHeight;
  s.letterSpacing = spacing;
  return s;
}

class TextAgreement : public ::testing::TestWithParam<TextCase> {
 protected:
  // Built on first use and shared by all cases of the suite, so the rig is set up once per
  // process. It is never deleted, so its destructor does not run at exit.
  static PaintRig& rig() {
    static PaintRig* shared = new PaintRig;
    return *shared;
  }
};

// The ink of the drawn text lies inside the measured box and reaches across most of it, and
// each measured line has ink.
TEST_P(TextAgreement, InkFallsWithinTheMeasuredBox) {
  const TextCase& c = GetParam();
  DirectWriteTextMeasurer measurer(rig().text);
  const graphics::Size size = measurer.measure(c.text, c.style, c.maxWidth);
  // The height comes from the style and not from the glyphs: three lines of 24 must measure
  // exactly 72.
  EXPECT_DOUBLE_EQ(size.height, c.lines * c.style.lineHeight);

  // With a limit the box is as wide as the limit, because alignment shows only against spare room:
  // "end" in a box of 200 starting at 20 must finish near 220.
  const graphics::Rect box{20, 20, std::isfinite(c.maxWidth) ? c.maxWidth : size.width,
                           size.height};
  // The image leaves 20 pixels free on every side, so ink that spills out of the box is seen and
  // not cropped. At ratio 1 image pixels and layout units are the same.
  const BgraImage image = rig().render({{box.right() + 20, box.bottom() + 20},
                                        1,
                                        {graphics::DrawText{box, c.text, c.style, c.align}}});
  const auto ink = testing::inkBounds(image, 0xFFFFFFFF);
  ASSERT_TRUE(ink.has_value()) << "nothing drawn";
  // Sideways one pixel of overhang is allowed; above and below none is, which is what the
  // descender case tries.
  EXPECT_GE(ink->left, box.left - 1);
  EXPECT_GE(ink->top, box.top);
  EXPECT_LE(ink->right(), box.right() + 1);
  EXPECT_LE(ink->bottom(), box.bottom());
  EXPECT_GT(ink->width, size.width * 0.8) << "the measured width is wider than the text";
  // With three lines of 24 the last one starts at 20 + 48 = 68, so ink must reach below 68.
  EXPECT_GT(ink->bottom(), box.top + (c.lines - 1) * c.style.lineHeight)
      << "no ink on the last line";
  if (c.align == graphics::TextAlign::center) {
    EXPECT_NEAR(ink->center().x, box.center().x, 2);
  } else if (c.align == graphics::TextAlign::end) {
    EXPECT_NEAR(ink->right(), box.right(), 2);
  }
}

// The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Styles, TextAgreement,
    ::testing::Values(
        TextCase{"OneLineBody", "Something went wrong", style(14, 400, 20)},
        TextCase{"OneLineMediumLabel", "Retry", style(14, 500, 20, 0.1)},
        TextCase{"LargeTitle", "Quorvane", style(28, 400, 36)},
        TextCase{"DescendersStayInTheLine", "Hgjy", style(32, 400, 40)},
        TextCase{"WrapsAtWords", "Unable to reach the service right now", style(16, 400, 24), 120,
                 graphics::TextAlign::start, 3},
        TextCase{"WrapsCentred", "Unable to reach the service right now", style(16, 400, 24), 140,
                 graphics::TextAlign::center, 2},
        TextCase{"AlignedToTheEnd", "end", style(16, 400, 24), 200, graphics::TextAlign::end},
        TextCase{"NewlinesStartLines", "one\ntwo\nthree", style(14, 400, 20), kUnbounded,
                 graphics::TextAlign::start, 3},
        TextCase{"MalformedUtf8StillDraws", "bad \xff\xfe bytes", style(14, 400, 20)}),
    [](const auto& info) { return info.param.name; });

TEST(TextMeasurement, WrappingAtTheMeasuredWidthKeepsOneLine) {
  PaintRig rig;
  DirectWriteTextMeasurer measurer(rig.text);
  for (const char* text : {"Retry", "Failed to load page (WebErrorStatus.hostNameNotResolved)"}) {
    for (int weight : {400, 500}) {
      const graphics::TextStyle s = style(14, weight, 20, 0.25);
      const graphics::Size natural = measurer.measure(text, s, kUnbounded);
      // A measured width even slightly too small would wrap the longer text at a space and double
      // the height, so the whole size is compared, without tolerance.
      EXPECT_EQ(measurer.measure(text, s, natural.width), natural) << text << " " << weight;
    }
  }
}

TEST(TextMeasurement, HeavierAndLargerTextIsWider) {
  PaintRig rig;
  DirectWriteTextMeasurer measurer(rig.text);
  const double regular = measurer.measure("Retry now", style(14, 400, 20), kUnbounded).width;
  EXPECT_GT(measurer.measure("Retry now", style(14, 700, 20), kUnbounded).width, regular);
  EXPECT_NEAR(measurer.measure("Retry now", style(28, 400, 40), kUnbounded).width, 2 * regular, 2);
  // Nine characters have eight gaps, so a spacing of 2 adds at least 16, whether or not it also
  // follows the last letter; 1 is left for rounding.
  EXPECT_GT(measurer.measure("Retry now", style(14, 400, 20, 2), kUnbounded).width,
            regular + 8 * 2 - 1);
}

TEST(TextMeasurement, EmptyTextIsOneLineTall) {
  PaintRig rig;
  DirectWriteTextMeasurer measurer(rig.text);
  EXPECT_EQ(measurer.measure("", style(14, 400, 20), kUnbounded), (graphics::Size{0, 20}));
}

TEST(TextMeasurement, AFamilyNotAmongTheFontsIsAnErrorNamingIt) {
  PaintRig rig;
  DirectWriteTextMeasurer measurer(rig.text);
  graphics::TextStyle s = style(14, 400, 20);
  s.family = "Comic Sans MS";
  try {
    measurer.measure("x", s, kUnbounded);
    // FAIL() returns from the test without throwing, so the handler below sees only errors of the
    // measurer.
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Comic Sans MS"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace qv::direct2d
