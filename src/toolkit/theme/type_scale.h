#pragma once

#include "toolkit/graphics/geometry.h"
#include "toolkit/graphics/text_style.h"

namespace qv::theme {

// The Material Design 3 type scale in Roboto: size, weight, line height and letter spacing in
// logical pixels. Colour is the caller's.
struct TypeScale {
  graphics::TextStyle displayLarge, displayMedium, displaySmall;
  graphics::TextStyle headlineLarge, headlineMedium, headlineSmall;
  graphics::TextStyle titleLarge, titleMedium, titleSmall;
  graphics::TextStyle labelLarge, labelMedium, labelSmall;
  graphics::TextStyle bodyLarge, bodyMedium, bodySmall;

  friend bool operator==(const TypeScale&, const TypeScale&) = default;
};

// Every style coloured `color` (opaque black unless given).
TypeScale materialTypeScale(graphics::Color color = graphics::Color{0xFF000000});

}  // namespace qv::theme
