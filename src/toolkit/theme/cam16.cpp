/*
 * Converts colours between XYZ or sRGB and CAM16 appearance values. The forward path turns XYZ
 * into cone responses, discounts the illuminant, compresses the result and derives hue, lightness
 * and chroma from opponent axes; toXyz undoes these steps in reverse order. Both directions need
 * the same viewing conditions, whose factors are computed once by make and then only read. A
 * change to a formula on one path needs its counterpart on the other, or round trips drift.
 */
#include "toolkit/theme/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::theme {
namespace {

constexpr double kPi = std::numbers::pi;

// CAT16: XYZ to cone responses, and its inverse.
constexpr double kCat16[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};
constexpr double kCat16Inverse[3][3] = {
    {1.86206786, -1.01125463, 0.14918677},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.04996444},
};

Vec3 cat16(const Vec3& xyz) {
  Vec3 out;
  for (int row = 0; row < 3; ++row) {
    out[row] = kCat16[row][0] * xyz[0] + kCat16[row][1] * xyz[1] + kCat16[row][2] * xyz[2];
  }
  return out;
}

// Colours are on a 0..100 scale, so the signal is divided by 100 before compression; unadapted
// undoes both the scale and fl.
double adapted(double fl, double component) {
  return detail::chromaticAdaptation(fl * component / 100.0);
}

double unadapted(double fl, double component) {
  return 100.0 / fl * detail::inverseChromaticAdaptation(component);
}

// Ranges from 0.7 to 1.2 as the cosine goes from -1 to 1.
double eccentricity(double hueRadians) {
  return 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
}

// Shared by both directions: fromXyz multiplies by it and toXyz divides by it.
double achromaticExponentFactor(const ViewingConditions& vc) {
  return std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
}

// Keeps the ends fixed and lifts the middle: 0 stays 0, 100 stays 100, and 50 becomes 85 / 1.35,
// about 63.
double ucsLightness(double j) {
  return (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
}

// Logarithmic, so equal steps count for less at high colourfulness; 0 stays 0.
double ucsColourfulness(double m) {
  return 1.0 / 0.0228 * std::log(1.0 + 0.0228 * m);
}

// The appearance, with its CAM16-UCS coordinates.
Cam16 withUcs(double hue, double chroma, double j, double q, double m, double s,
              double hueRadians) {
  const double mstar = ucsColourfulness(m);
  return Cam16{hue,
               chroma,
               j,
               q,
               m,
               s,
               ucsLightness(j),
               mstar * std::cos(hueRadians),
               mstar * std::sin(hueRadians)};
}

}  // namespace

// The background L* must be above 0, because its relative luminance n is a divisor in nbb.
ViewingConditions ViewingConditions::make(const Vec3& whitePoint, double adaptingLuminance,
                                          double backgroundLstar, double surround,
                                          bool discountingIlluminant) {
  const Vec3 white = cat16(whitePoint);
  // Surround 0, 1 and 2 give f = 0.8, 0.9 and 1.0, and c = 0.525, 0.59 and 0.69. The two ranges
  // meet at 0.59, so c has no jump there.
  const double f = 0.8 + surround / 10.0;
  const double c =
      f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
  // The degree of adaptation: 1 means that the eye discounts the illuminant completely.
  double d = discountingIlluminant
                 ? 1.0
                 : f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
  d = clampDouble(0.0, 1.0, d);
  // Blends per channel between no scaling (d = 0) and scaling the white's response to 100 (d = 1).
  const Vec3 rgbD = {d * (100.0 / white[0]) + 1.0 - d, d * (100.0 / white[1]) + 1.0 - d,
                     d * (100.0 / white[2]) + 1.0 - d};
  const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
  const double k4 = k * k * k * k;
  const double k4F = 1.0 - k4;
  const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
  // Background luminance relative to the white: L* 50 against a white of Y 100 gives about 0.184.
  const double n = yFromLstar(backgroundLstar) / whitePoint[1];
  const double z = 1.48 + std::sqrt(n);
  const double nbb = 0.725 / std::pow(n, 0.2);
  Vec3 whiteAdapted;
  for (int i = 0; i < 3; ++i) {
    const double factor = std::pow(fl * rgbD[i] * white[i] / 100.0, 0.42);
    whiteAdapted[i] = 400.0 * factor / (factor + 27.13);
  }
  // The white's achromatic response, with the same weights as p2 in fromXyz (40, 20 and 1 over
  // 20). They must agree for the white itself to come out at j = 100.
  const double aw = (2.0 * whiteAdapted[0] + whiteAdapted[1] + 0.05 * whiteAdapted[2]) * nbb;
  // The order follows the fields of the struct: nbb also fills ncb, and f serves as nc.
  return ViewingConditions{n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
}

const ViewingConditions& ViewingConditions::standard() {
  // Built at the first call and shared afterwards. The adapting luminance comes to about 11.7.
  static const ViewingConditions conditions =
      make({95.047, 100.0, 108.883}, 200.0 / kPi * yFromLstar(50.0) / 100.0, 50.0, 2.0, false);
  return conditions;
}

Cam16 Cam16::fromArgb(std::uint32_t argb, const ViewingConditions& vc) {
  return fromXyz(xyzFromArgb(argb), vc);
}

Cam16 Cam16::fromXyz(const Vec3& xyz, const ViewingConditions& vc) {
  const Vec3 cone = cat16(xyz);
  const double rA = adapted(vc.fl, vc.rgbD[0] * cone[0]);
  const double gA = adapted(vc.fl, vc.rgbD[1] * cone[1]);
  const double bA = adapted(vc.fl, vc.rgbD[2] * cone[2]);

  // Opponent axes, and the achromatic response.
  const double a = (11.0 * rA + -12.0 * gA + bA) / 11.0;
  const double b = (rA + gA - 2.0 * bA) / 9.0;
  const double u = (20.0 * rA + 20.0 * gA + 21.0 * bA) / 20.0;
  const double p2 = (40.0 * rA + 20.0 * gA + bA) / 20.0;

  // atan2 yields -180 to 180 degrees, so negative hues are moved up by a turn.
  const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
  const double hueRadians = hue * kPi / 180.0;

  const double ac = p2 * vc.nbb;
  // Black has ac = 0 and gives j = 0; a colour whose ac equals aw gives 100.
  const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
  const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
  // The added turn does not change the cosine in eccentricity, which is why toXyz can pass its hue
  // without this step.
  const double huePrime = hue < 20.14 ? hue + 360 : hue;
  const double p1 = 50000.0 / 13.0 * eccentricity(huePrime * kPi / 180.0) * vc.nc * vc.ncb;
  // The 0.305 keeps the divisor above zero for black, where u is 0.
  const double t = p1 * std::sqrt(a * a + b * b) / (u + 0.305);
  const double alpha = std::pow(t, 0.9) * achromaticExponentFactor(vc);
  const double chroma = alpha * std::sqrt(j / 100.0);
  const double m = chroma * vc.fLRoot;
  const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
  return withUcs(hue, chroma, j, q, m, s, hueRadians);
}

// The hue, chroma and lightness are kept as given. The other values follow from the formulas of
// fromXyz, with alpha recovered by dividing the lightness factor out of the chroma.
Cam16 Cam16::fromJch(double j, double chroma, double hue, const ViewingConditions& vc) {
  const double q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.fLRoot;
  const double m = chroma * vc.fLRoot;
  const double alpha = chroma / std::sqrt(j / 100.0);
  const double s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
  const double hueRadians = hue * kPi / 180.0;
  return withUcs(hue, chroma, j, q, m, s, hueRadians);
}

// Reads only hue, chroma and j; changing the other fields has no effect on the result.
Vec3 Cam16::toXyz(const ViewingConditions& vc) const {
  // Black would divide by zero here; alpha 0 makes it, like any colour without chroma, a neutral.
  const double alpha = chroma == 0.0 || j == 0.0 ? 0.0 : chroma / std::sqrt(j / 100.0);
  const double t = std::pow(alpha / achromaticExponentFactor(vc), 1.0 / 0.9);
  const double hueRadians = hue * kPi / 180.0;
  const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
  const double p1 = eccentricity(hueRadians) * (50000.0 / 13.0) * vc.nc * vc.ncb;
  const double p2 = ac / vc.nbb;
  const Vec3 responses =
      detail::adaptedResponses(p2, t, p1, std::sin(hueRadians), std::cos(hueRadians));
  // Undoes the compression first and the illuminant scaling second, the reverse of fromXyz.
  const Vec3 cone = {unadapted(vc.fl, responses[0]) / vc.rgbD[0],
                     unadapted(vc.fl, responses[1]) / vc.rgbD[1],
                     unadapted(vc.fl, responses[2]) / vc.rgbD[2]};
  Vec3 xyz;
  for (int row = 0; row < 3; ++row) {
    xyz[row] = kCat16Inverse[row][0] * cone[0] + kCat16Inverse[row][1] * cone[1] +
               kCat16Inverse[row][2] * cone[2];
  }
  return xyz;
}

namespace detail {

// The power is taken of the magnitude, since a negative base would give NaN, and the sign is put
// back afterwards. Results approach 400 in magnitude but stay below it.
double chromaticAdaptation(double component) {
  const double f = std::pow(std::abs(component), 0.42);
  return signum(component) * 400.0 * f / (f + 27.13);
}

// A magnitude above 400 lies outside the forward curve and makes the quotient negative; max turns
// that into 0 instead of a NaN from pow.
double inverseChromaticAdaptation(double adapted) {
  const double magnitude = std::abs(adapted);
  const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
  return signum(adapted) * std::pow(base, 1.0 / 0.42);
}

// Solves the opponent equations of fromXyz for the three responses. With t = 0, gamma, a and b
// vanish and all three equal 460 * p2 / 1403, the same as p2 * 20 / 61.
Vec3 adaptedResponses(double p2, double t, double p1, double hueSin, double hueCos) {
  const double gamma =
      23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hueCos + 108.0 * t * hueSin);
  const double a = gamma * hueCos;
  const double b = gamma * hueSin;
  return {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
          (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
          (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
}

}  // namespace detail

// Colours outside sRGB are clipped channel by channel, so reading the result back can give another
// hue, chroma or lightness. Alpha is always 255.
std::uint32_t Cam16::toArgb(const ViewingConditions& vc) const {
  return argbFromXyz(toXyz(vc));
}

}  // namespace qv::theme
