/*
 * Small value types for positions, sizes, boxes, margins and colours, copied freely and compared
 * member by member. A Rect stores its origin and extent and works out right, bottom and centre on
 * demand, so moving one changes only left and top. Equality on the doubles is exact, without
 * tolerance.
 */
#pragma once

#include <cmath>
#include <cstdint>

namespace qv::graphics {

struct Offset {
  double x = 0;
  double y = 0;
  friend Offset operator+(Offset a, Offset b) { return {a.x + b.x, a.y + b.y}; }
  friend Offset operator-(Offset a, Offset b) { return {a.x - b.x, a.y - b.y}; }
  friend bool operator==(Offset, Offset) = default;
};

struct Size {
  double width = 0;
  double height = 0;
  friend bool operator==(Size, Size) = default;
};

struct Rect {
  double left = 0;
  double top = 0;
  double width = 0;
  double height = 0;

  static Rect fromOffsetSize(Offset o, Size s) { return {o.x, o.y, s.width, s.height}; }
  double right() const { return left + width; }
  double bottom() const { return top + height; }
  Offset topLeft() const { return {left, top}; }
  Offset center() const { return {left + width / 2, top + height / 2}; }
  Size size() const { return {width, height}; }
  // Half-open: with left 10 and width 5, x = 10 is inside and x = 15 is not, so boxes that share
  // an edge do not both claim a point on it. An empty rectangle contains nothing.
  bool contains(Offset p) const { return p.x >= left && p.x < right() && p.y >= top && p.y < bottom(); }
  Rect translated(Offset by) const { return {left + by.x, top + by.y, width, height}; }
  friend bool operator==(Rect, Rect) = default;
};

// Left, top, right, bottom.
struct Insets {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  static Insets all(double v) { return {v, v, v, v}; }
  friend bool operator==(Insets, Insets) = default;
};

// 32-bit ARGB: alpha in bits 31-24, then red, green, blue.
struct Color {
  std::uint32_t argb = 0;
  constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(argb >> 24); }
  constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(argb >> 16); }
  constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(argb >> 8); }
  constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(argb); }
  // Replaces the top byte and keeps the rest: 0xFF102030 with a = 0x80 gives 0x80102030.
  constexpr Color withAlpha(std::uint8_t a) const {
    return Color{(argb & 0x00FFFFFFu) | (std::uint32_t{a} << 24)};
  }
  friend constexpr bool operator==(Color, Color) = default;
};

}  // namespace qv::graphics
