#include "toolkit/theme/easing.h"

namespace qv::theme {
namespace {

// One coordinate of the curve at parameter s, for control values a and b.
double evaluate(double a, double b, double s) {
  return 3 * a * (1 - s) * (1 - s) * s + 3 * b * (1 - s) * s * s + s * s * s;
}

}  // namespace

double CubicBezier::transform(double t) const {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  // x(s) rises monotonically for control x values in 0..1, so bisection always converges.
  double lo = 0;
  double hi = 1;
  double s = t;
  for (int i = 0; i < 60; ++i) {
    s = (lo + hi) / 2;
    const double x = evaluate(x1_, x2_, s);
    if (x == t) break;
    (x < t ? lo : hi) = s;
  }
  return evaluate(y1_, y2_, s);
}

}  // namespace qv::theme
