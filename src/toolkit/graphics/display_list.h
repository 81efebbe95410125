#pragma once

// What a frame paints, in window coordinates (logical pixels), in painting order.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "toolkit/graphics/geometry.h"
#include "toolkit/graphics/text_style.h"

namespace qv::graphics {

enum class FilterQuality { none, low, medium, high };

struct FillRect {
  Rect rect;
  Color color;
};
struct FillRoundedRect {
  Rect rect;
  double radius = 0;
  Color color;
};
// An outline `width` wide just inside the rounded rectangle (a keyboard focus ring).
struct StrokeRoundedRect {
  Rect rect;
  double radius = 0;
  double width = 1;
  Color color;
};
// Text laid out in box: wrapped at box.width, aligned within it.
struct DrawText {
  Rect box;
  std::string text;
  TextStyle style;
  TextAlign align = TextAlign::start;
};
// One glyph of the rounded Material icon font, centred in box.
struct DrawIcon {
  Rect box;
  char32_t codepoint = 0;
  double size = 24;
  Color color;
};
// An image asset by name, fitted whole into box (aspect ratio kept).
struct DrawImage {
  Rect box;
  std::string asset;
};
// A stroked arc of the circle inscribed in box; angles in radians, clockwise from 3 o'clock.
struct DrawArc {
  Rect box;
  double startAngle = 0;
  double sweepAngle = 0;
  double strokeWidth = 1;
  Color color;
};
// The newest frame of an external texture, scaled into rect.
struct DrawTexture {
  Rect rect;
  std::int64_t textureId = 0;
  FilterQuality filter = FilterQuality::low;
};
struct PushClip {
  Rect rect;
};
struct PopClip {};

using PaintOp = std::variant<FillRect, FillRoundedRect, StrokeRoundedRect, DrawText, DrawIcon,
                             DrawImage, DrawArc, DrawTexture, PushClip, PopClip>;

struct DisplayList {
  Size size;  // logical pixels
  double devicePixelRatio = 1;
  std::vector<PaintOp> ops;
};

}  // namespace qv::graphics
