#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "toolkit/graphics/geometry.h"
#include "toolkit/theme/tonal_palette.h"

namespace qv::theme {

enum class Brightness { light, dark };

struct ColorScheme {
  graphics::Color primary, onPrimary, primaryContainer, onPrimaryContainer;
  graphics::Color secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  graphics::Color tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
  graphics::Color error, onError, errorContainer, onErrorContainer;
  graphics::Color background, onBackground;
  graphics::Color surface, onSurface, surfaceVariant, onSurfaceVariant;
  graphics::Color outline, outlineVariant, shadow, scrim;
  graphics::Color inverseSurface, inverseOnSurface, inversePrimary, surfaceTint;
  graphics::Color surfaceDim, surfaceBright;
  graphics::Color surfaceContainerLowest, surfaceContainerLow, surfaceContainer,
      surfaceContainerHigh, surfaceContainerHighest;
  graphics::Color primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant;
  graphics::Color secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant;
  graphics::Color tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant;

  friend bool operator==(const ColorScheme&, const ColorScheme&) = default;
};

// Every role of ColorScheme by its member name, for code that walks all of them.
struct ColorRole {
  std::string_view name;
  graphics::Color ColorScheme::*member;
};
std::span<const ColorRole> colorRoles();

// The six palettes the tonal-spot variant takes from a seed.
struct SchemePalettes {
  TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};
SchemePalettes tonalSpotPalettes(std::uint32_t seedArgb);

// Contrast level runs from -1 (reduced) through 0 (standard) and 0.5 (medium) to 1 (high).
ColorScheme tonalSpotScheme(std::uint32_t seedArgb, Brightness brightness, double contrastLevel);
ColorScheme lightTonalSpotScheme(std::uint32_t seedArgb);  // contrast level 0

}  // namespace qv::theme
