/*
 * Builds a light theme from a seed; colours come first, as text uses them.
 */
#include "toolkit/theme/theme_data.h"

namespace qv::theme {

ThemeData lightTheme(std::uint32_t seedArgb) {
  ThemeData theme;
  theme.colors = lightTonalSpotScheme(seedArgb);
  theme.text = materialTypeScale(theme.colors.onSurface);
  return theme;
}

}  // namespace qv::theme
