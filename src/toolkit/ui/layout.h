#pragma once

// Elements that place and paint: every one takes the space its parent allows as described
// on it. A null child is no child.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/graphics/display_list.h"
#include "toolkit/graphics/text_style.h"
#include "toolkit/ui/element.h"

namespace qv::ui {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Base of the elements in this file (the toolkit's own layout and paint nodes).
class LayoutElement : public Element {
 public:
  using Element::Element;
};

// Every child stretched over the whole area, the last on top. Takes all the space allowed.
class Layers final : public LayoutElement {
 public:
  explicit Layers(std::vector<ElementPtr> children, ElementKey key = {})
      : LayoutElement(std::move(key)), children(std::move(children)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::vector<ElementPtr> children;
};

// Its child forced to the whole area allowed.
class Fill final : public LayoutElement {
 public:
  explicit Fill(ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const ElementPtr child;
};

// Its child at its own size, centred in the whole area allowed.
class Centered final : public LayoutElement {
 public:
  explicit Centered(ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const ElementPtr child;
};

// Children top to bottom, as tall as their sum, as wide as the widest, each centred
// horizontally.
class VerticalGroup final : public LayoutElement {
 public:
  explicit VerticalGroup(std::vector<ElementPtr> children, ElementKey key = {})
      : LayoutElement(std::move(key)), children(std::move(children)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::vector<ElementPtr> children;
};

// Children left to right, as wide as their sum, as tall as the tallest, each centred
// vertically.
class HorizontalGroup final : public LayoutElement {
 public:
  explicit HorizontalGroup(std::vector<ElementPtr> children, ElementKey key = {})
      : LayoutElement(std::move(key)), children(std::move(children)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::vector<ElementPtr> children;
};

class Padded final : public LayoutElement {
 public:
  Padded(graphics::Insets padding, ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), padding(padding), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const graphics::Insets padding;
  const ElementPtr child;
};

// A box of the given width and height (each clamped to what the parent allows); an absent
// dimension follows the child (zero without one); kUnbounded takes all the parent allows.
class Box final : public LayoutElement {
 public:
  Box(std::optional<double> width, std::optional<double> height, ElementPtr child = nullptr,
      ElementKey key = {})
      : LayoutElement(std::move(key)), width(width), height(height), child(std::move(child)) {}
  // A box as large as its parent allows.
  static ElementPtr unbounded(ElementPtr child = nullptr, ElementKey key = {}) {
    return make<Box>(kUnbounded, kUnbounded, std::move(child), std::move(key));
  }
  // An empty gap.
  static ElementPtr gap(double width, double height) { return make<Box>(width, height); }
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::optional<double> width;
  const std::optional<double> height;
  const ElementPtr child;
};

// Paints its area with a colour; as large as allowed, the child stretched over it.
class ColorBox final : public LayoutElement {
 public:
  ColorBox(graphics::Color color, ElementPtr child = nullptr, ElementKey key = {})
      : LayoutElement(std::move(key)), color(color), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const graphics::Color color;
  const ElementPtr child;
};

enum class Edges : std::uint8_t { none = 0, left = 1, top = 2, right = 4, bottom = 8, all = 15 };
constexpr Edges operator|(Edges a, Edges b) {
  return static_cast<Edges>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
constexpr bool has(Edges set, Edges edge) {
  return (static_cast<std::uint8_t>(set) & static_cast<std::uint8_t>(edge)) != 0;
}

// Keeps its child clear of the window's safe-area insets on the chosen edges; every edge's
// inset is at least `minimum`'s.
class SafeInsets final : public LayoutElement {
 public:
  SafeInsets(Edges edges, ElementPtr child, graphics::Insets minimum = {}, ElementKey key = {})
      : LayoutElement(std::move(key)), edges(edges), minimum(minimum), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const Edges edges;
  const graphics::Insets minimum;
  const ElementPtr child;
};

// A page: its background (the theme's surface colour when absent) over the whole area,
// the body stretched over it.
class PageFrame final : public StatelessElement {
 public:
  explicit PageFrame(ElementPtr body, std::optional<graphics::Color> background = std::nullopt,
                     ElementKey key = {})
      : StatelessElement(std::move(key)), body(std::move(body)), background(background) {}
  ElementPtr build(BuildScope& context) const override;
  const ElementPtr body;
  const std::optional<graphics::Color> background;
};

enum class TextWrap { wrap, singleLine };

// Text measured by the window's text measurer, wrapped at the width allowed.
class TextBlock final : public LayoutElement {
 public:
  TextBlock(std::string text, graphics::TextStyle style = {},
            graphics::TextAlign align = graphics::TextAlign::start, TextWrap wrap = TextWrap::wrap,
            ElementKey key = {})
      : LayoutElement(std::move(key)),
        text(std::move(text)),
        style(std::move(style)),
        align(align),
        wrap(wrap) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::string text;
  const graphics::TextStyle style;
  const graphics::TextAlign align;
  const TextWrap wrap;
};

// One line of text with a text cursor over it: a bar two pixels wide and a line tall, after
// the first `offset` bytes. As large as the text, and wide enough for the bar.
class TextCaret final : public LayoutElement {
 public:
  static constexpr double kWidth = 2;
  TextCaret(std::string text, graphics::TextStyle style, std::size_t offset, graphics::Color color,
            ElementKey key = {})
      : LayoutElement(std::move(key)),
        text(std::move(text)),
        style(std::move(style)),
        offset(offset),
        color(color) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::string text;
  const graphics::TextStyle style;
  const std::size_t offset;
  const graphics::Color color;
};

// Codepoints of the rounded Material icon font.
namespace icons {
inline constexpr char32_t refresh = 0xe5d5;
inline constexpr char32_t wifiOff = 0xe648;
}  // namespace icons

// One glyph of the rounded Material icon font in a size-by-size square.
class IconGlyph final : public LayoutElement {
 public:
  IconGlyph(char32_t codepoint, double size, graphics::Color color, ElementKey key = {})
      : LayoutElement(std::move(key)), codepoint(codepoint), size(size), color(color) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const char32_t codepoint;
  const double size;
  const graphics::Color color;
};

// An image asset `width` wide, as tall as its aspect ratio makes it, fitted whole. The pixel
// size comes from the window host; an image it does not know is `width` by zero.
class ImageAsset final : public LayoutElement {
 public:
  ImageAsset(std::string asset, double width, ElementKey key = {})
      : LayoutElement(std::move(key)), asset(std::move(asset)), width(width) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::string asset;
  const double width;
};

// The newest frame of an external texture over the whole area allowed.
class TextureView final : public LayoutElement {
 public:
  TextureView(std::int64_t textureId, graphics::FilterQuality filter, ElementKey key = {})
      : LayoutElement(std::move(key)), textureId(textureId), filter(filter) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::int64_t textureId;
  const graphics::FilterQuality filter;
};

}  // namespace qv::ui
