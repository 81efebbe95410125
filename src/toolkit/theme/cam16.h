#pragma once

#include <cstdint>

#include "toolkit/theme/color_math.h"

// CAM16 colour appearance model under one set of viewing conditions.
namespace qv::theme {

struct ViewingConditions {
  double n, aw, nbb, ncb, c, nc, fl, fLRoot, z;
  Vec3 rgbD;

  // Adapting luminance and background in lux and L*; surround 0 (dark) .. 2 (average).
  static ViewingConditions make(const Vec3& whitePoint, double adaptingLuminance,
                                double backgroundLstar, double surround,
                                bool discountingIlluminant);
  // sRGB under D65: an average surround, a mid-grey background (L* 50) and the adapting
  // luminance of that grey at 200 lux.
  static const ViewingConditions& standard();
};

struct Cam16 {
  double hue = 0;  // degrees, [0, 360)
  double chroma = 0;
  double j = 0;      // lightness
  double q = 0;      // brightness
  double m = 0;      // colourfulness
  double s = 0;      // saturation
  double jstar = 0;  // CAM16-UCS coordinates
  double astar = 0;
  double bstar = 0;

  static Cam16 fromArgb(std::uint32_t argb,
                        const ViewingConditions& vc = ViewingConditions::standard());
  static Cam16 fromXyz(const Vec3& xyz, const ViewingConditions& vc);
  static Cam16 fromJch(double j, double chroma, double hue,
                       const ViewingConditions& vc = ViewingConditions::standard());

  Vec3 toXyz(const ViewingConditions& vc = ViewingConditions::standard()) const;
  std::uint32_t toArgb(const ViewingConditions& vc = ViewingConditions::standard()) const;
};

namespace detail {
// The compressed cone response of a (scaled, discounted) cone signal, and its inverse.
double chromaticAdaptation(double component);
double inverseChromaticAdaptation(double adapted);
// Post-adaptation cone responses from the achromatic signal p2, the chroma term t, the hue term
// p1 and the hue's sine and cosine.
Vec3 adaptedResponses(double p2, double t, double p1, double hueSin, double hueCos);
}  // namespace detail

}  // namespace qv::theme
