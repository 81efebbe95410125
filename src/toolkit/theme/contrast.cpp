/*
 * Turns tones into relative luminance Y, does the contrast arithmetic there and converts back. The
 * two solvers invert the ratio formula for one side and return -1 when the result falls outside
 * 0..100; the OrWhite and OrBlack forms wrap them and replace that -1 with the end of the range.
 */
#include "toolkit/theme/contrast.h"

#include <cmath>

#include "toolkit/theme/color_math.h"

namespace qv::theme {
namespace {

double ratioOfYs(double y1, double y2) {
  const double lighter = y1 > y2 ? y1 : y2;
  const double darker = lighter == y2 ? y1 : y2;
  return (lighter + 5.0) / (darker + 5.0);
}

// The luminance solution is nudged by 0.4 L* so that rounding to 8 bits keeps the ratio.
constexpr double kToneMargin = 0.4;
// How far below the requested ratio an exact solution may fall before it counts as none.
constexpr double kRatioSlack = 0.04;

}  // namespace

double contrastRatioOfTones(double toneA, double toneB) {
  toneA = clampDouble(0.0, 100.0, toneA);
  toneB = clampDouble(0.0, 100.0, toneB);
  return ratioOfYs(yFromLstar(toneA), yFromLstar(toneB));
}

double lighterTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double darkY = yFromLstar(tone);
  // Solves (lightY + 5) / (darkY + 5) = ratio for lightY; from tone 0 at ratio 4.5 this gives 4.5
  // * 5 - 5 = 17.5.
  const double lightY = ratio * (darkY + 5.0) - 5.0;
  const double reached = ratioOfYs(lightY, darkY);
  if (reached < ratio && std::abs(reached - ratio) > kRatioSlack) return -1.0;
  const double result = lstarFromY(lightY) + kToneMargin;
  // The margin itself can push a tone past 100, which then counts as unreachable.
  return result < 0 || result > 100 ? -1.0 : result;
}

double darkerTone(double tone, double ratio) {
  if (tone < 0.0 || tone > 100.0) return -1.0;
  const double lightY = yFromLstar(tone);
  const double darkY = (lightY + 5.0) / ratio - 5.0;
  const double reached = ratioOfYs(lightY, darkY);
  if (reached < ratio && std::abs(reached - ratio) > kRatioSlack) return -1.0;
  const double result = lstarFromY(darkY) - kToneMargin;
  return result < 0 || result > 100 ? -1.0 : result;
}

double lighterToneOrWhite(double tone, double ratio) {
  const double found = lighterTone(tone, ratio);
  return found < 0.0 ? 100.0 : found;
}

double darkerToneOrBlack(double tone, double ratio) {
  const double found = darkerTone(tone, ratio);
  return found < 0.0 ? 0.0 : found;
}

}  // namespace qv::theme
