#pragma once

#include <string>

#include "toolkit/graphics/geometry.h"

namespace qv::graphics {

enum class TextAlign { start, center, end };

struct TextStyle {
  std::string family = "Roboto";
  double size = 14;         // logical pixels
  int weight = 400;         // 100..900
  double lineHeight = 20;   // logical pixels per line
  double letterSpacing = 0; // logical pixels
  Color color{0xFF000000};
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// Lays out text; the window host implements it with the real font engine, tests may use a
// simple one. Widths and heights are logical pixels.
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // The size of the text wrapped at maxWidth (unbounded when maxWidth is infinite).
  virtual Size measure(const std::string& text, const TextStyle& style, double maxWidth) = 0;
};

}  // namespace qv::graphics
