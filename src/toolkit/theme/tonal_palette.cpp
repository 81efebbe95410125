/*
 * Solves each tone on request from a stored hue and chroma.
 */
#include "toolkit/theme/tonal_palette.h"

#include "toolkit/theme/color_math.h"

namespace qv::theme {
namespace {

bool isYellow(double hue) {
  return hue >= 105 && hue < 125;
}

// Works channel by channel; dividing by 2.0 keeps the half of an odd sum for the rounding.
std::uint32_t average(std::uint32_t a, std::uint32_t b) {
  const auto mid = [](int x, int y) { return static_cast<int>(roundHalfUp((x + y) / 2.0)); };
  return argbFromRgb(mid(redOf(a), redOf(b)), mid(greenOf(a), greenOf(b)),
                     mid(blueOf(a), blueOf(b)));
}

}  // namespace

TonalPalette TonalPalette::fromArgb(std::uint32_t argb) {
  const Hct hct = Hct::fromArgb(argb);
  return TonalPalette(hct.hue(), hct.chroma());
}

// The tone-99 case calls itself with 98 and 100, which miss that test, so it ends there.
std::uint32_t TonalPalette::tone(double tone) const {
  // Yellows at tone 99 come out greenish; the mean of 98 and 100 looks right.
  if (tone == 99 && isYellow(hue_)) return average(this->tone(98), this->tone(100));
  return solveHctToArgb(hue_, chroma_, tone);
}

}  // namespace qv::theme
