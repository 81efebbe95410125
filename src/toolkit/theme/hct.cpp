#include "toolkit/theme/hct.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "toolkit/theme/cam16.h"
#include "toolkit/theme/color_math.h"

namespace qv::theme {
namespace {

constexpr double kPi = std::numbers::pi;
using Matrix = std::array<Vec3, 3>;

Vec3 multiply(const Matrix& m, const Vec3& v) {
  return {v[0] * m[0][0] + v[1] * m[0][1] + v[2] * m[0][2],
          v[0] * m[1][0] + v[1] * m[1][1] + v[2] * m[1][2],
          v[0] * m[2][0] + v[1] * m[2][1] + v[2] * m[2][2]};
}

Matrix inverse(const Matrix& m) {
  const double c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
  const double c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
  const double c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
  const double det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
  return {{{c00 / det, (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det,
            (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det},
           {c01 / det, (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det,
            (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det},
           {c02 / det, (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det,
            (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det}}};
}

// Luminance Y of linear sRGB.
constexpr Vec3 kYFromLinrgb = {0.2126, 0.7152, 0.0722};

// The solver works in the standard viewing conditions with the cone transform, the white
// balance and the luminance factor folded into one matrix.
struct SolverConstants {
  Matrix scaledFromLinrgb;
  Matrix linrgbFromScaled;
  // Linear values half-way between neighbouring 8-bit levels: where a channel's rounding flips.
  std::array<double, 255> criticalPlanes;
  double tInnerCoefficient;
  const ViewingConditions* vc;

  SolverConstants() : vc(&ViewingConditions::standard()) {
    constexpr Matrix cat16 = {{{0.401288, 0.650173, -0.051461},
                               {-0.250268, 1.204414, 0.045854},
                               {-0.002079, 0.048952, 0.953127}}};
    constexpr Matrix xyzFromLinrgb = {{{0.41233895, 0.35762064, 0.18051042},
                                       {0.2126, 0.7152, 0.0722},
                                       {0.01932141, 0.11916382, 0.95034478}}};
    for (int row = 0; row < 3; ++row) {
      for (int col = 0; col < 3; ++col) {
        double sum = 0;
        for (int k = 0; k < 3; ++k) sum += cat16[row][k] * xyzFromLinrgb[k][col];
        scaledFromLinrgb[row][col] = sum * vc->rgbD[row] * vc->fl / 100;
      }
    }
    linrgbFromScaled = inverse(scaledFromLinrgb);
    for (int i = 0; i < 255; ++i) criticalPlanes[i] = linearized(i + 0.5);
    tInnerCoefficient = 1 / std::pow(1.64 - std::pow(0.29, vc->n), 0.73);
  }
};

const SolverConstants& constants() {
  static const SolverConstants instance;
  return instance;
}

double luminance(const Vec3& linrgb) {
  return kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
}

// Hue angle (radians, -pi..pi) of a linear sRGB colour.
double hueRadiansOf(const Vec3& linrgb) {
  const Vec3 scaled = multiply(constants().scaledFromLinrgb, linrgb);
  const double rA = detail::chromaticAdaptation(scaled[0]);
  const double gA = detail::chromaticAdaptation(scaled[1]);
  const double bA = detail::chromaticAdaptation(scaled[2]);
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  return std::atan2(b, a);
}

double sanitizeRadians(double angle) {
  return std::fmod(angle + kPi * 8, kPi * 2);
}

// Whether going round the circle from a, b comes before c.
bool inCyclicOrder(double a, double b, double c) {
  return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

// Newton's method on J, from the J that would give Y for a grey. Succeeds when the colour of
// that hue and chroma exists in sRGB at that luminance.
std::optional<std::uint32_t> solveInGamut(double hueRadians, double chroma, double y) {
  const SolverConstants& k = constants();
  const ViewingConditions& vc = *k.vc;
  const double p1 = 0.25 * (std::cos(hueRadians + 2.0) + 3.8) * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double hSin = std::sin(hueRadians);
  const double hCos = std::cos(hueRadians);
  double j = std::sqrt(y) * 11.0;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    const double jNormalized = j / 100.0;
    const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(jNormalized);
    const double t = std::pow(alpha * k.tInnerCoefficient, 1.0 / 0.9);
    const double p2 = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z) / vc.nbb;
    const Vec3 adapted = detail::adaptedResponses(p2, t, p1, hSin, hCos);
    const Vec3 scaled = {detail::inverseChromaticAdaptation(adapted[0]),
                         detail::inverseChromaticAdaptation(adapted[1]),
                         detail::inverseChromaticAdaptation(adapted[2])};
    const Vec3 linrgb = multiply(k.linrgbFromScaled, scaled);
    if (linrgb[0] < 0 || linrgb[1] < 0 || linrgb[2] < 0) return std::nullopt;
    const double fnj = luminance(linrgb);
    if (fnj <= 0) return std::nullopt;
    if (round == kRounds - 1 || std::abs(fnj - y) < 0.002) {
      if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01) return std::nullopt;
      return argbFromLinrgb(linrgb);
    }
    // Y grows roughly with J squared.
    j = j - (fnj - y) * j / (2 * fnj);
  }
  return std::nullopt;
}

// The n-th of the twelve cube edges cut by the plane of luminance y, where it cuts: edges
// 0-3 run along red, 4-7 along green, 8-11 along blue. Absent when the cut is off the edge.
std::optional<Vec3> edgeCut(double y, int n) {
  const double first = n % 4 <= 1 ? 0.0 : 100.0;
  const double second = n % 2 == 0 ? 0.0 : 100.0;
  int free;
  Vec3 point;
  if (n < 4) {
    free = 0;
    point = {0, first, second};
  } else if (n < 8) {
    free = 1;
    point = {second, 0, first};
  } else {
    free = 2;
    point = {first, second, 0};
  }
  double rest = y;
  for (int axis = 0; axis < 3; ++axis) {
    if (axis != free) rest -= point[axis] * kYFromLinrgb[axis];
  }
  point[free] = rest / kYFromLinrgb[free];
  if (!(0.0 <= point[free] && point[free] <= 100.0)) return std::nullopt;
  return point;
}

// The side of the plane's polygon (in the RGB cube) that the target hue falls on.
std::pair<Vec3, Vec3> bracketingSegment(double y, double targetHue) {
  Vec3 left{};
  Vec3 right{};
  double leftHue = 0.0;
  double rightHue = 0.0;
  bool initialized = false;
  bool uncut = true;
  for (int n = 0; n < 12; ++n) {
    const std::optional<Vec3> mid = edgeCut(y, n);
    if (!mid) continue;
    const double midHue = hueRadiansOf(*mid);
    if (!initialized) {
      left = right = *mid;
      leftHue = rightHue = midHue;
      initialized = true;
      continue;
    }
    if (uncut || inCyclicOrder(leftHue, midHue, rightHue)) {
      uncut = false;
      if (inCyclicOrder(leftHue, targetHue, midHue)) {
        right = *mid;
        rightHue = midHue;
      } else {
        left = *mid;
        leftHue = midHue;
      }
    }
  }
  return {left, right};
}

// The point of segment a-b whose `axis` coordinate is `value`.
Vec3 pointAt(const Vec3& a, double value, const Vec3& b, int axis) {
  const double t = (value - a[axis]) / (b[axis] - a[axis]);
  return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

// On the boundary of the gamut: narrows the bracketing segment axis by axis, stepping between
// the planes where that channel's 8-bit value changes, since nothing finer can be shown.
Vec3 solveOnGamutBoundary(double y, double targetHue) {
  const SolverConstants& k = constants();
  auto [left, right] = bracketingSegment(y, targetHue);
  double leftHue = hueRadiansOf(left);
  for (int axis = 0; axis < 3; ++axis) {
    if (left[axis] == right[axis]) continue;
    const double leftLevel = delinearizedUnrounded(left[axis]);
    const double rightLevel = delinearizedUnrounded(right[axis]);
    int leftPlane;
    int rightPlane;
    if (left[axis] < right[axis]) {
      leftPlane = static_cast<int>(std::floor(leftLevel - 0.5));
      rightPlane = static_cast<int>(std::ceil(rightLevel - 0.5));
    } else {
      leftPlane = static_cast<int>(std::ceil(leftLevel - 0.5));
      rightPlane = static_cast<int>(std::floor(rightLevel - 0.5));
    }
    for (int step = 0; step < 8 && std::abs(rightPlane - leftPlane) > 1; ++step) {
      const int midPlane = static_cast<int>(std::floor((leftPlane + rightPlane) / 2.0));
      if (midPlane < 0 || midPlane >= static_cast<int>(k.criticalPlanes.size())) break;
      const Vec3 mid = pointAt(left, k.criticalPlanes[midPlane], right, axis);
      const double midHue = hueRadiansOf(mid);
      if (inCyclicOrder(leftHue, targetHue, midHue)) {
        right = mid;
        rightPlane = midPlane;
      } else {
        left = mid;
        leftHue = midHue;
        leftPlane = midPlane;
      }
    }
  }
  return {(left[0] + right[0]) / 2, (left[1] + right[1]) / 2, (left[2] + right[2]) / 2};
}

}  // namespace

std::uint32_t solveHctToArgb(double hue, double chroma, double tone) {
  if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return argbFromLstar(tone);
  const double hueRadians = sanitizeDegrees(hue) / 180 * kPi;
  const double y = yFromLstar(tone);
  if (const std::optional<std::uint32_t> exact = solveInGamut(hueRadians, chroma, y)) {
    return *exact;
  }
  return argbFromLinrgb(solveOnGamutBoundary(y, hueRadians));
}

Hct::Hct(std::uint32_t argb) : argb_(argb) {
  const Cam16 cam = Cam16::fromArgb(argb);
  hue_ = cam.hue;
  chroma_ = cam.chroma;
  tone_ = lstarFromArgb(argb);
}

Hct Hct::fromArgb(std::uint32_t argb) {
  return Hct(argb);
}

Hct Hct::from(double hue, double chroma, double tone) {
  return Hct(solveHctToArgb(hue, chroma, tone));
}

}  // namespace qv::theme
