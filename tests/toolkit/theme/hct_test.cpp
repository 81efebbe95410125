// Properties of HCT that hold by construction, checked without the reference vectors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "toolkit/theme/cam16.h"
#include "toolkit/theme/color_math.h"
#include "toolkit/theme/contrast.h"
#include "toolkit/theme/hct.h"

namespace qv::theme {
namespace {

double hueDistance(double a, double b) {
  return 180.0 - std::abs(std::abs(a - b) - 180.0);
}

// CIE L* from 8-bit sRGB, written out from the standard definitions.
double referenceLstar(std::uint32_t argb) {
  const auto linear = [](int c) {
    const double v = c / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double y = 0.2126 * linear((argb >> 16) & 0xFF) + 0.7152 * linear((argb >> 8) & 0xFF) +
                   0.0722 * linear(argb & 0xFF);
  return y > 216.0 / 24389.0 ? 116.0 * std::cbrt(y) - 16.0 : y * 24389.0 / 27.0;
}

TEST(Hct, ToneIsLstar) {
  // The sRGB primaries' L* are well known: red 53.24, green 87.73, blue 32.30.
  const struct {
    std::uint32_t argb;
    double lstar;
  } known[] = {{0xFF000000, 0},
               {0xFFFFFFFF, 100},
               {0xFFFF0000, 53.24},
               {0xFF00FF00, 87.73},
               {0xFF0000FF, 32.30}};
  for (const auto& k : known) EXPECT_NEAR(Hct::fromArgb(k.argb).tone(), k.lstar, 0.01) << k.argb;
  for (std::uint32_t argb : {0xFF465FFFu, 0xFF777777u, 0xFF010203u, 0xFFFEDCBAu, 0xFF2F6BFFu}) {
    EXPECT_NEAR(Hct::fromArgb(argb).tone(), referenceLstar(argb), 1e-6) << argb;
    EXPECT_DOUBLE_EQ(Hct::fromArgb(argb).tone(), lstarFromArgb(argb));
  }
}

TEST(Hct, SolverKeepsHueAndToneOfReachableColours) {
  // 8-bit rounding limits how exactly hue and tone can be met (at chroma 16 the hue by about
  // 3 degrees); the bounds allow for that.
  for (double hue = 0; hue < 360; hue += 7.5) {
    for (double tone = 20; tone <= 80; tone += 5) {
      const Hct hct = Hct::from(hue, 16, tone);
      EXPECT_LT(hueDistance(hct.hue(), hue), 3.5) << hue << ' ' << tone;
      EXPECT_NEAR(hct.tone(), tone, 0.3) << hue << ' ' << tone;
      EXPECT_NEAR(hct.chroma(), 16, 1.0) << hue << ' ' << tone;
    }
  }
}

TEST(Hct, SolverReducesChromaOutOfGamutButKeepsHueAndTone) {
  for (double hue = 0; hue < 360; hue += 15) {
    for (double tone = 10; tone <= 90; tone += 10) {
      const Hct hct = Hct::from(hue, 200, tone);
      EXPECT_LT(hct.chroma(), 200) << hue << ' ' << tone;
      EXPECT_NEAR(hct.tone(), tone, 0.3) << hue << ' ' << tone;
      EXPECT_LT(hueDistance(hct.hue(), hue), 3.0) << hue << ' ' << tone;
      // The result is the most chroma there is: asking for a bit less than we got changes little.
      const Hct below = Hct::from(hue, hct.chroma() - 2, tone);
      EXPECT_LT(below.chroma(), hct.chroma() + 0.5) << hue << ' ' << tone;
    }
  }
}

TEST(Hct, SolverEdgeCases) {
  EXPECT_EQ(solveHctToArgb(123, 50, 0), 0xFF000000u);
  EXPECT_EQ(solveHctToArgb(123, 50, 100), 0xFFFFFFFFu);
  const std::uint32_t grey = solveHctToArgb(250, 0, 50);
  EXPECT_TRUE(redOf(grey) == greenOf(grey) && greenOf(grey) == blueOf(grey)) << grey;
  EXPECT_EQ(solveHctToArgb(-30, 40, 60), solveHctToArgb(330, 40, 60));
  EXPECT_EQ(solveHctToArgb(390, 40, 60), solveHctToArgb(30, 40, 60));
  // Out-of-range tones give black or white rather than garbage.
  EXPECT_EQ(solveHctToArgb(10, 40, -5), 0xFF000000u);
  EXPECT_EQ(solveHctToArgb(10, 40, 150), 0xFFFFFFFFu);
  // Non-finite input gives some opaque colour, never a crash.
  EXPECT_EQ(solveHctToArgb(10, 40, std::nan("")) >> 24, 0xFFu);
  EXPECT_EQ(solveHctToArgb(std::nan(""), 40, 50) >> 24, 0xFFu);
  EXPECT_EQ(solveHctToArgb(10, INFINITY, 50) >> 24, 0xFFu);
}

TEST(Cam16, ColoursSurviveTheModelAndBack) {
  for (std::uint32_t argb : {0xFF465FFFu, 0xFF000001u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu,
                             0xFFFFFFFFu, 0xFF808080u, 0xFFFEDCBAu, 0xFF123456u}) {
    const Cam16 cam = Cam16::fromArgb(argb);
    EXPECT_EQ(cam.toArgb(), argb) << std::hex << argb;
    EXPECT_EQ(Cam16::fromJch(cam.j, cam.chroma, cam.hue).toArgb(), argb) << std::hex << argb;
  }
}

TEST(Contrast, RatiosOfTones) {
  EXPECT_DOUBLE_EQ(contrastRatioOfTones(0, 100), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatioOfTones(100, 0), 21.0);
  EXPECT_DOUBLE_EQ(contrastRatioOfTones(40, 40), 1.0);
  for (double tone : {0.0, 20.0, 40.0}) {
    const double lighter = lighterTone(tone, 4.5);
    ASSERT_GE(lighter, 0) << tone;
    EXPECT_GE(contrastRatioOfTones(lighter, tone), 4.5) << tone;
  }
  for (double tone : {100.0, 80.0, 50.0}) {
    const double darker = darkerTone(tone, 4.5);
    ASSERT_GE(darker, 0) << tone;
    EXPECT_GE(contrastRatioOfTones(darker, tone), 4.5) << tone;
  }
  EXPECT_EQ(lighterTone(90, 7), -1);  // nothing is that much lighter than tone 90
  EXPECT_EQ(lighterToneOrWhite(90, 7), 100);
  EXPECT_EQ(darkerTone(10, 7), -1);
  EXPECT_EQ(darkerToneOrBlack(10, 7), 0);
}

}  // namespace
}  // namespace qv::theme
