/*
 * Converts between packed sRGB, linear light, XYZ and L*. Packed colours are split into channels,
 * made linear and multiplied by a matrix; the way back applies the other matrix, then encodes,
 * rounds and clamps each channel. L* depends on Y alone, so the lightness functions skip the rest
 * of XYZ.
 */
#include "toolkit/theme/color_math.h"

#include <algorithm>
#include <cmath>

namespace qv::theme {
namespace {

// Rows: X, Y, Z from linear R, G, B.
constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};
// Rows: linear R, G, B from X, Y, Z. It has to stay the inverse of the matrix above.
constexpr double kXyzToSrgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};

// The threshold is (6/29)^3, about 0.00886. Its product with kKappa is 8, the L* at which the cube
// root and the straight line meet.
constexpr double kEpsilon = 216.0 / 24389.0;
constexpr double kKappa = 24389.0 / 27.0;

double labF(double t) {
  return t > kEpsilon ? std::pow(t, 1.0 / 3.0) : (kKappa * t + 16) / 116;
}

// Tests the cube against the threshold labF applies to its input, so both switch at the same
// point.
double labInvF(double ft) {
  const double cubed = ft * ft * ft;
  return cubed > kEpsilon ? cubed : (116 * ft - 16) / kKappa;
}

}  // namespace

// 2.5 becomes 3 and -2.5 becomes -2. Comparing the fraction avoids floor(x + 0.5), whose sum
// rounds up to 1 for the largest double below 0.5.
double roundHalfUp(double x) {
  const double down = std::floor(x);
  return x - down >= 0.5 ? down + 1 : down;
}

// fmod keeps the sign of its input: -390 becomes -30 and then 330.
double sanitizeDegrees(double degrees) {
  degrees = std::fmod(degrees, 360.0);
  return degrees < 0 ? degrees + 360.0 : degrees;
}

// The bounds come first and the value last, unlike std::clamp.
double clampDouble(double lo, double hi, double x) {
  return x < lo ? lo : (x > hi ? hi : x);
}

double lerp(double from, double to, double amount) {
  return (1.0 - amount) * from + amount * to;
}

double signum(double x) {
  return x < 0 ? -1.0 : (x == 0 ? 0.0 : 1.0);
}

// Component 10 (0.0392) is still on the straight part, 11 (0.0431) on the power curve.
double linearized(double component) {
  const double normalized = component / 255.0;
  if (normalized <= 0.040449936) return normalized / 12.92 * 100.0;
  return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

// Negative input takes the straight part, so pow does not see a negative base. The result is not
// clamped.
double delinearizedUnrounded(double linear) {
  const double normalized = linear / 100.0;
  const double encoded = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
  return encoded * 255.0;
}

int delinearized(double linear) {
  const double rounded = roundHalfUp(delinearizedUnrounded(linear));
  // NaN falls through both tests and lands on 0 rather than in undefined behaviour.
  if (!(rounded >= 0)) return 0;
  return rounded > 255 ? 255 : static_cast<int>(rounded);
}

std::uint32_t argbFromLinrgb(const Vec3& linrgb) {
  return argbFromRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

// Alpha is ignored. The Y weights add up to 1, so white has Y 100.
Vec3 xyzFromArgb(std::uint32_t argb) {
  const double r = linearized(redOf(argb));
  const double g = linearized(greenOf(argb));
  const double b = linearized(blueOf(argb));
  Vec3 out;
  for (int row = 0; row < 3; ++row) {
    out[row] = r * kSrgbToXyz[row][0] + g * kSrgbToXyz[row][1] + b * kSrgbToXyz[row][2];
  }
  return out;
}

std::uint32_t argbFromXyz(const Vec3& xyz) {
  Vec3 linear;
  for (int row = 0; row < 3; ++row) {
    linear[row] =
        kXyzToSrgb[row][0] * xyz[0] + kXyzToSrgb[row][1] * xyz[1] + kXyzToSrgb[row][2] * xyz[2];
  }
  return argbFromLinrgb(linear);
}

// L* 50 gives (66 / 116)^3 * 100, about 18.4.
double yFromLstar(double lstar) {
  return 100.0 * labInvF((lstar + 16.0) / 116.0);
}

double lstarFromY(double y) {
  return labF(y / 100.0) * 116.0 - 16.0;
}

double lstarFromArgb(std::uint32_t argb) {
  return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0;
}

// Equal channels make the grey; L* 50 gives 119 for each.
std::uint32_t argbFromLstar(double lstar) {
  const int grey = delinearized(yFromLstar(lstar));
  return argbFromRgb(grey, grey, grey);
}

}  // namespace qv::theme
