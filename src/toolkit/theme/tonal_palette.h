#pragma once

#include <cstdint>

#include "toolkit/theme/hct.h"

namespace qv::theme {

// All tones of one hue at one chroma (or the most chroma sRGB has at each tone).
class TonalPalette {
 public:
  TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
  static TonalPalette fromArgb(std::uint32_t argb);

  double hue() const { return hue_; }
  double chroma() const { return chroma_; }
  // Opaque ARGB of the tone (L*, 0..100).
  std::uint32_t tone(double tone) const;

 private:
  double hue_;
  double chroma_;
};

}  // namespace qv::theme
