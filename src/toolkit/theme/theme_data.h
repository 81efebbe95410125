#pragma once

#include <cstdint>

#include "toolkit/theme/scheme.h"
#include "toolkit/theme/type_scale.h"

namespace qv::theme {

struct ThemeData {
  ColorScheme colors;
  TypeScale text;  // coloured onSurface
  friend bool operator==(const ThemeData&, const ThemeData&) = default;
};

// The light theme of a seed colour: tonal-spot scheme at standard contrast.
ThemeData lightTheme(std::uint32_t seedArgb);

}  // namespace qv::theme
