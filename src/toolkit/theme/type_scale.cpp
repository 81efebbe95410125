/*
 * Fills a table of text styles that share one typeface and the caller's colour; a single helper
 * builds each entry.
 */
#include "toolkit/theme/type_scale.h"

namespace qv::theme {
namespace {

constexpr int kRegular = 400;
constexpr int kMedium = 500;

graphics::TextStyle style(double size, int weight, double lineHeight, double letterSpacing,
                          graphics::Color color) {
  // TextStyle is filled by position, so the order must match its fields; swapping line height and
  // letter spacing would still compile.
  return graphics::TextStyle{"Roboto", size, weight, lineHeight, letterSpacing, color};
}

}  // namespace

TypeScale materialTypeScale(graphics::Color color) {
  // C++ requires designated initializers in declaration order, so a new style takes the same place
  // here as in TypeScale.
  return TypeScale{
      .displayLarge = style(57, kRegular, 64, -0.25, color),
      .displayMedium = style(45, kRegular, 52, 0, color),
      .displaySmall = style(36, kRegular, 44, 0, color),
      .headlineLarge = style(32, kRegular, 40, 0, color),
      .headlineMedium = style(28, kRegular, 36, 0, color),
      .headlineSmall = style(24, kRegular, 32, 0, color),
      .titleLarge = style(22, kRegular, 28, 0, color),
      .titleMedium = style(16, kMedium, 24, 0.15, color),
      .titleSmall = style(14, kMedium, 20, 0.1, color),
      .labelLarge = style(14, kMedium, 20, 0.1, color),
      .labelMedium = style(12, kMedium, 16, 0.5, color),
      .labelSmall = style(11, kMedium, 16, 0.5, color),
      .bodyLarge = style(16, kRegular, 24, 0.5, color),
      .bodyMedium = style(14, kRegular, 20, 0.25, color),
      .bodySmall = style(12, kRegular, 16, 0.4, color),
  };
}

}  // namespace qv::theme
