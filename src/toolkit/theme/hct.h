#pragma once

#include <cstdint>

// HCT: CAM16 hue and chroma with L* as tone, the colour space of dynamic colour.
namespace qv::theme {

// The sRGB colour (opaque ARGB) with the given hue (degrees) and tone (L*, 0..100) whose chroma
// is as close to the requested one as sRGB allows: hue and tone are kept, chroma is reduced
// when the request lies outside the gamut.
std::uint32_t solveHctToArgb(double hue, double chroma, double tone);

class Hct {
 public:
  static Hct fromArgb(std::uint32_t argb);
  // Solves for the nearest displayable colour; see solveHctToArgb.
  static Hct from(double hue, double chroma, double tone);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  double tone() const { return tone_; }
  std::uint32_t argb() const { return argb_; }

 private:
  explicit Hct(std::uint32_t argb);
  double hue_ = 0;
  double chroma_ = 0;
  double tone_ = 0;
  std::uint32_t argb_ = 0;
};

}  // namespace qv::theme
