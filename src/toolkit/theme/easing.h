#pragma once

namespace qv::theme {

// A timing curve through (0,0) and (1,1) with control points (x1,y1) and (x2,y2), as in CSS.
class CubicBezier {
 public:
  constexpr CubicBezier(double x1, double y1, double x2, double y2)
      : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  // Progress at time fraction t; t is clamped to 0..1.
  double transform(double t) const;

 private:
  double x1_, y1_, x2_, y2_;
};

// Material's standard easing: leaves quickly, settles slowly.
inline constexpr CubicBezier kFastOutSlowIn{0.4, 0.0, 0.2, 1.0};

}  // namespace qv::theme
