#pragma once

#include <array>
#include <cstdint>

// sRGB, CIE XYZ and L*a*b* conversions under D65. Linear RGB and XYZ are on a 0..100 scale.
namespace qv::theme {

using Vec3 = std::array<double, 3>;

constexpr std::uint8_t redOf(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb >> 16);
}
constexpr std::uint8_t greenOf(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb >> 8);
}
constexpr std::uint8_t blueOf(std::uint32_t argb) {
  return static_cast<std::uint8_t>(argb);
}
constexpr std::uint32_t argbFromRgb(int r, int g, int b) {
  return 0xFF000000u | (static_cast<std::uint32_t>(r & 0xFF) << 16) |
         (static_cast<std::uint32_t>(g & 0xFF) << 8) | static_cast<std::uint32_t>(b & 0xFF);
}

// Rounds half-way cases upwards (towards +infinity), exactly.
double roundHalfUp(double x);
double sanitizeDegrees(double degrees);  // into [0, 360)
double clampDouble(double lo, double hi, double x);
double lerp(double from, double to, double amount);
double signum(double x);

// An sRGB component (0..255) to linear light (0..100) and back (rounded, clamped).
double linearized(double component);
int delinearized(double linear);
// The unrounded inverse: 0..255 for 0..100.
double delinearizedUnrounded(double linear);

std::uint32_t argbFromLinrgb(const Vec3& linrgb);
Vec3 xyzFromArgb(std::uint32_t argb);
std::uint32_t argbFromXyz(const Vec3& xyz);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(std::uint32_t argb);
// The grey of that L*.
std::uint32_t argbFromLstar(double lstar);

}  // namespace qv::theme
