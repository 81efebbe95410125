/*
 * Checks the theme's numbers: type scale, button measures and colours, easing curve, and the
 * angles of the indeterminate progress arc. The theme and button tests take most expected colours
 * from the same ThemeData, so they check which role is used where rather than the colour itself.
 * The progress tests treat the arc as a function of time alone and sample it at chosen moments.
 * Where whole turns may differ, they compare angles through unwrap().
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>

#include "toolkit/theme/easing.h"
#include "toolkit/theme/theme.h"

namespace qv::theme {
namespace {

using namespace std::chrono_literals;
using graphics::Color;
using graphics::TextStyle;
constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kAppSeed = 0xFF465FFF;

TEST(TypeScale, MaterialValuesInRoboto) {
  const TypeScale t = materialTypeScale();
  const struct {
    const char* name;
    // Refers into t, which therefore has to live as long as the rows.
    const TextStyle& style;
    double size;
    int weight;
    double lineHeight;
    double letterSpacing;
  } rows[] = {
      {"displayLarge", t.displayLarge, 57, 400, 64, -0.25},
      {"displayMedium", t.displayMedium, 45, 400, 52, 0},
      {"displaySmall", t.displaySmall, 36, 400, 44, 0},
      {"headlineLarge", t.headlineLarge, 32, 400, 40, 0},
      {"headlineMedium", t.headlineMedium, 28, 400, 36, 0},
      {"headlineSmall", t.headlineSmall, 24, 400, 32, 0},
      {"titleLarge", t.titleLarge, 22, 400, 28, 0},
      {"titleMedium", t.titleMedium, 16, 500, 24, 0.15},
      {"titleSmall", t.titleSmall, 14, 500, 20, 0.1},
      {"labelLarge", t.labelLarge, 14, 500, 20, 0.1},
      {"labelMedium", t.labelMedium, 12, 500, 16, 0.5},
      {"labelSmall", t.labelSmall, 11, 500, 16, 0.5},
      {"bodyLarge", t.bodyLarge, 16, 400, 24, 0.5},
      {"bodyMedium", t.bodyMedium, 14, 400, 20, 0.25},
      {"bodySmall", t.bodySmall, 12, 400, 16, 0.4},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(r.style.family, "Roboto") << r.name;
    EXPECT_EQ(r.style.size, r.size) << r.name;
    EXPECT_EQ(r.style.weight, r.weight) << r.name;
    EXPECT_EQ(r.style.lineHeight, r.lineHeight) << r.name;
    EXPECT_EQ(r.style.letterSpacing, r.letterSpacing) << r.name;
  }
}

TEST(LightTheme, SchemeOfTheSeedAndTextInOnSurface) {
  const ThemeData theme = lightTheme(kAppSeed);
  EXPECT_EQ(theme.colors, lightTonalSpotScheme(kAppSeed));
  EXPECT_EQ(theme.text, materialTypeScale(theme.colors.onSurface));
  EXPECT_EQ(theme.text.titleMedium.color, theme.colors.onSurface);
  // Rules out opaque black, so the text colour is seen to come from the scheme.
  EXPECT_NE(theme.colors.onSurface, Color{0xFF000000});
}

TEST(FilledButton, StadiumInPrimaryWithStateLayersOfOnPrimary) {
  const ThemeData theme = lightTheme(kAppSeed);
  const FilledButtonStyle style = filledButtonStyle(theme);
  EXPECT_EQ(style.container, theme.colors.primary);
  EXPECT_EQ(style.content, theme.colors.onPrimary);
  EXPECT_EQ(style.height, 40);
  // Half the height, 40 / 2 = 20, which makes each end a half circle.
  EXPECT_EQ(style.cornerRadius(), 20);
  EXPECT_EQ(style.leadingIconPaddingStart, 16);
  EXPECT_EQ(style.paddingStart, 24);
  EXPECT_EQ(style.paddingEnd, 24);
  EXPECT_EQ(style.iconSize, 18);
  EXPECT_EQ(style.gap, 8);
  EXPECT_EQ(style.minWidth, 64);
  EXPECT_EQ(style.label.size, theme.text.labelLarge.size);
  EXPECT_EQ(style.label.weight, theme.text.labelLarge.weight);
  EXPECT_EQ(style.label.color, theme.colors.onPrimary);

  const Color content = theme.colors.onPrimary;
  // Alpha is the percentage of 255, rounded: 0.08 * 255 = 20.4 gives 20 and 0.10 * 255 = 25.5
  // gives 26. Further down, 30.6 gives 31 and 96.9 gives 97.
  EXPECT_EQ(stateLayerColor(style, InteractionState::hovered), content.withAlpha(20));  // 8%
  EXPECT_EQ(stateLayerColor(style, InteractionState::focused), content.withAlpha(26));  // 10%
  EXPECT_EQ(stateLayerColor(style, InteractionState::pressed), content.withAlpha(26));  // 10%
  // Only alpha is checked, since the colour of a fully transparent layer does not show.
  EXPECT_EQ(stateLayerColor(style, InteractionState::none).alpha(), 0);
  EXPECT_EQ(style.disabledContainer, theme.colors.onSurface.withAlpha(31));  // 12%
  EXPECT_EQ(style.disabledContent, theme.colors.onSurface.withAlpha(97));    // 38%
}

TEST(Easing, CubicBezier) {
  // CSS `ease` is 80.24% done half-way through.
  EXPECT_NEAR(CubicBezier(0.25, 0.1, 0.25, 1).transform(0.5), 0.8024, 1e-4);
  EXPECT_EQ(kFastOutSlowIn.transform(0), 0);
  EXPECT_EQ(kFastOutSlowIn.transform(1), 1);
  // Input outside 0 to 1 is held at the end values, so a time before the start or past the end
  // cannot overshoot.
  EXPECT_EQ(kFastOutSlowIn.transform(-3), 0);
  EXPECT_EQ(kFastOutSlowIn.transform(7), 1);
  double previous = 0;
  for (double t = 0.01; t < 1; t += 0.01) {
    const double v = kFastOutSlowIn.transform(t);
    // Equal neighbours are allowed, but the curve must never turn back.
    EXPECT_GE(v, previous) << t;
    previous = v;
  }
  EXPECT_GT(kFastOutSlowIn.transform(0.5), 0.7);  // fast out
}

// Brings an angle difference to its equivalent between -pi and pi, so that a step across a full
// turn stays small: 2 * kPi - 0.01 becomes -0.01.
double unwrap(double delta) {
  return std::remainder(delta, 2 * kPi);
}

TEST(IndeterminateProgress, CycleShape) {
  const ProgressArc atStart = indeterminateCircularProgressAt(0ns);
  EXPECT_DOUBLE_EQ(atStart.startAngle, -kPi / 2);  // 12 o'clock
  EXPECT_DOUBLE_EQ(atStart.sweepAngle, 0.001);
  // Half-way through a cycle the head has swept the full 270 degrees and the tail not moved.
  const ProgressArc half = indeterminateCircularProgressAt(666500us);
  EXPECT_NEAR(half.sweepAngle, 1.5 * kPi, 1e-9);
  // The terms are 12 o'clock, a steady rotation of one turn per 2222 ms, and half of the extra
  // quarter turn gained over a cycle. In degrees that is about -90 + 108 + 45 = 63.
  EXPECT_NEAR(half.startAngle, -kPi / 2 + 666.5 / 2222 * 2 * kPi + 0.5 * 0.5 * kPi, 1e-9);
  // A quarter of the way through, the head is past half-way: it leaves fast.
  EXPECT_GT(indeterminateCircularProgressAt(333250us).sweepAngle, 0.75 * kPi);
  // The second cycle starts a quarter turn further on, plus the rotation meanwhile.
  const ProgressArc second = indeterminateCircularProgressAt(1333ms);
  // Over a cycle the tail makes up the 270 degrees of the sweep and the arc gains 90 more.
  // Together that is a full turn, which unwrap() removes, so only the steady rotation remains.
  EXPECT_NEAR(unwrap(second.startAngle - (-kPi / 2 + 1333.0 / 2222 * 2 * kPi)), 0, 1e-9);
  EXPECT_DOUBLE_EQ(second.sweepAngle, 0.001);
}

TEST(IndeterminateProgress, HeadAndTailOnlyMoveForwardAndNeverJump) {
  ProgressArc previous = indeterminateCircularProgressAt(0ns);
  double maxSweep = 0;
  // 6000 ms is about four and a half cycles, so several changes from one cycle to the next are
  // sampled.
  for (auto t = 1ms; t <= 6000ms; t += 1ms) {
    const ProgressArc arc = indeterminateCircularProgressAt(t);
    const double tailStep = unwrap(arc.startAngle - previous.startAngle);
    // The head is the start angle plus the sweep, so this is its new position less its old one.
    const double headStep =
        unwrap(arc.startAngle + arc.sweepAngle - previous.startAngle - previous.sweepAngle);
    // ASSERT stops at the first bad step instead of reporting thousands. The bounds forgive
    // rounding backwards and limit a forward step to 0.05 radians, about 2.9 degrees per
    // millisecond.
    ASSERT_GE(tailStep, -1e-9) << t.count();
    ASSERT_GE(headStep, -1e-9) << t.count();
    ASSERT_LT(tailStep, 0.05) << t.count();
    ASSERT_LT(headStep, 0.05) << t.count();
    ASSERT_GE(arc.sweepAngle, 0.001);
    ASSERT_LE(arc.sweepAngle, 1.5 * kPi + 1e-12);
    maxSweep = std::max(maxSweep, arc.sweepAngle);
    previous = arc;
  }
  EXPECT_NEAR(maxSweep, 1.5 * kPi, 1e-4);  // sampled near the peak
}

TEST(IndeterminateProgress, AnyTimeIncludingFarAndNegative) {
  // With cycles of 1333 ms and rotations of 2222 ms, the product holds exactly 2222 cycles and
  // 1333 rotations. That is 2961926 ms, or about 49 minutes.
  const auto period = std::chrono::duration_cast<std::chrono::nanoseconds>(
      kProgressArcCycle * kProgressRotationPeriod.count());  // both repeat after this
  for (auto t : {0ns, 123456789ns, 987654321ns}) {
    const ProgressArc a = indeterminateCircularProgressAt(t);
    // Each t is below one second, so t - period is negative. A thousand periods are about 34 days,
    // which checks that precision holds far from zero.
    for (auto shifted : {t + period, t + 1000 * period, t - period}) {
      const ProgressArc b = indeterminateCircularProgressAt(shifted);
      EXPECT_NEAR(unwrap(a.startAngle - b.startAngle), 0, 1e-9) << shifted.count();
      EXPECT_NEAR(a.sweepAngle, b.sweepAngle, 1e-9) << shifted.count();
    }
  }
  // In nanoseconds 200 years are about 6.3e18, still below the int64 limit of about 9.2e18.
  const ProgressArc far = indeterminateCircularProgressAt(std::chrono::hours(24 * 365 * 200));
  EXPECT_TRUE(std::isfinite(far.startAngle));
  EXPECT_GE(far.sweepAngle, 0.001);
}

}  // namespace
}  // namespace qv::theme
