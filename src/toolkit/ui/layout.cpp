/*
 * Sizes, places and paints the basic layout elements. Each node takes constraints from its parent,
 * lays out its children under constraints derived from them, and returns its own size; painting
 * then adds drawing operations for the rectangle that layout settled. Layout therefore has to come
 * first, all the more for the caret and image nodes, which keep values from layout for painting.
 * Text and image sizes come from the host. The createNode functions at the end pair each element
 * with its node.
 */
#include "toolkit/ui/layout.h"

#include "toolkit/theme/theme.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::ui {

using namespace detail;

namespace {

// Puts all children at the same corner, one over another. When both axes are bounded it takes the
// whole area and forces every child to that size; otherwise the children choose their own.
class LayersNode final : public NodeOf<Layers> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return config().children; }
  Size performLayout(const Constraints& c) override {
    if (c.boundedWidth() && c.boundedHeight()) {
      Size size{c.maxWidth, c.maxHeight};
      for (auto& child : children_) layoutChild(*child, Constraints::tight(size), {});
      return size;
    }
    Size largest;
    for (auto& child : children_) {
      Size s = layoutChild(*child, c.loosened(), {});
      // Width and height are taken separately: children of 100x20 and 50x40 give 100x40, the size
      // of neither.
      largest = {std::max(largest.width, s.width), std::max(largest.height, s.height)};
    }
    return c.constrain(c.biggestOr(largest));
  }
};

class FillNode final : public NodeOf<Fill> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override { return layoutStretched(c); }
};

// The child gets loosened constraints, so it may be smaller than the area, and is laid out first
// because its offset depends on both sizes. In 200x100, a 50x20 child goes to (75, 40). A null
// child counts as an empty size.
class CenteredNode final : public NodeOf<Centered> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    Node* child = onlyChild();
    Size inner = child ? child->layout(c.loosened()) : Size{};
    Size size = c.constrain(c.biggestOr(inner));
    if (child) {
      placeChild(*child, {(size.width - inner.width) / 2, (size.height - inner.height) / 2});
    }
    return size;
  }
};

// Children along one axis, as long as their sum, centred across it.
enum class Axis { vertical, horizontal };

// Works in two passes, because centring across the axis needs the widest (or tallest) child, known
// only after all are measured. In a loose vertical group, children of 40x10 and 100x20 give 100x30
// and go to (30, 0) and (0, 10).
template <class E, Axis axis>
class GroupNode final : public NodeOf<E> {
 public:
  using NodeOf<E>::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return this->config().children; }
  Size performLayout(const Constraints& c) override {
    const bool vertical = axis == Axis::vertical;
    // Unbounded along the axis, so each child takes its natural length there; a Layers child thus
    // follows its own children instead of filling. Across the axis the parent's maximum still
    // holds, with no minimum.
    Constraints childConstraints = vertical
                                       ? Constraints{0, c.maxWidth, 0, Constraints::kInfinity}
                                       : Constraints{0, Constraints::kInfinity, 0, c.maxHeight};
    double along = 0, across = 0;
    std::vector<Size> sizes;
    sizes.reserve(this->children_.size());
    for (auto& child : this->children_) {
      Size s = child->layout(childConstraints);
      sizes.push_back(s);
      along += vertical ? s.height : s.width;
      across = std::max(across, vertical ? s.width : s.height);
    }
    Size size = c.constrain(vertical ? Size{across, along} : Size{along, across});
    // Taken from the constrained size, not from `across`: if the parent demands a width of 200, a
    // child 40 wide is centred at 80.
    double crossExtent = vertical ? size.width : size.height;
    double at = 0;
    for (std::size_t i = 0; i < this->children_.size(); ++i) {
      Size s = sizes[i];
      double cross = (crossExtent - (vertical ? s.width : s.height)) / 2;
      this->placeChild(*this->children_[i], vertical ? Offset{cross, at} : Offset{at, cross});
      // Advances by the child's own length, so the children touch without gaps.
      at += vertical ? s.height : s.width;
    }
    return size;
  }
};

class PaddedNode final : public NodeOf<Padded> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override { return layoutInset(config().padding, c); }
};

// Turns each set dimension into equal minimum and maximum limits, which force the child to it. A
// dimension that is not set passes the parent's limits through unchanged.
class BoxNode final : public NodeOf<Box> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    // A set dimension is clamped to what is allowed; an unbounded request in an unbounded
    // parent falls back to following the child.
    auto fix = [](std::optional<double> want, double lo, double hi, double& min, double& max) {
      if (!want) return;
      // std::clamp needs its lower bound not above the upper one, hence the inner max. Within 0 to
      // 300, a request for 500 gives 300, and so does an infinite one.
      double v = std::clamp(*want, lo, std::max(lo, hi));
      if (std::isfinite(v)) min = max = v;
    };
    Constraints inner = c;
    fix(config().width, c.minWidth, c.maxWidth, inner.minWidth, inner.maxWidth);
    fix(config().height, c.minHeight, c.maxHeight, inner.minHeight, inner.maxHeight);
    if (Node* child = onlyChild()) return layoutChild(*child, inner, {});
    // Without a child, the limits fixed above still give the box its set dimensions.
    return inner.smallest();
  }
};

class ColorBoxNode final : public NodeOf<ColorBox> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override { return layoutStretched(c); }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    // Uses the size from the last layout, so the colour covers the whole box even where the child
    // is smaller.
    out.ops.push_back(graphics::FillRect{Rect::fromOffsetSize(origin, size()), config().color});
  }
  bool solid() const override { return true; }
};

class SafeInsetsNode final : public NodeOf<SafeInsets> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    const auto& cfg = config();
    const Insets& safe = runtime().safeArea;
    // The inset and the minimum are not added; the larger wins. With a top inset of 24 and a
    // minimum of 16 the edge is 24; if the top edge is not selected, it is 16.
    auto edge = [&](Edges e, double inset, double minimum) {
      return std::max(has(cfg.edges, e) ? inset : 0.0, minimum);
    };
    Insets insets{edge(Edges::left, safe.left, cfg.minimum.left),
                  edge(Edges::top, safe.top, cfg.minimum.top),
                  edge(Edges::right, safe.right, cfg.minimum.right),
                  edge(Edges::bottom, safe.bottom, cfg.minimum.bottom)};
    return layoutInset(insets, c);
  }
};

class TextBlockNode final : public NodeOf<TextBlock> {
 public:
  using NodeOf::NodeOf;

 protected:
  Size performLayout(const Constraints& c) override {
    const auto& cfg = config();
    // A single-line text is measured without a width limit, so it is not broken. Its box is still
    // constrained afterwards: a text 140 wide under a maximum of 100 gets a box 100 wide.
    double maxWidth = cfg.wrap == TextWrap::wrap ? c.maxWidth : Constraints::kInfinity;
    return c.constrain(runtime().host.textMeasurer().measure(cfg.text, cfg.style, maxWidth));
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    const auto& cfg = config();
    out.ops.push_back(
        graphics::DrawText{Rect::fromOffsetSize(origin, size()), cfg.text, cfg.style, cfg.align});
  }
  bool solid() const override { return true; }
};

// Shows the text through a TextBlock child and draws the caret over it. The caret's position is
// the measured width of the text before it, so the prefix and the child must use the same style
// and both stay on one line.
class TextCaretNode final : public NodeOf<TextCaret> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override {
    const auto& cfg = config();
    return {make<TextBlock>(cfg.text, cfg.style, graphics::TextAlign::start, TextWrap::singleLine)};
  }
  Size performLayout(const Constraints& c) override {
    const auto& cfg = config();
    // The offset counts bytes, so it has to fall between code points, or the prefix would end in
    // half a character. An offset past the end is taken as the end.
    const std::string before = cfg.text.substr(0, std::min(cfg.offset, cfg.text.size()));
    x_ = runtime().host.textMeasurer().measure(before, cfg.style, Constraints::kInfinity).width;
    Size text = layoutChild(*onlyChild(), c.loosened(), {});
    // Leaves room for a caret behind the last character: text 80 wide with the caret at its end
    // needs 80 plus the caret's width. The line height as a minimum keeps the caret visible when
    // the text is empty.
    return c.constrain({std::max(text.width, x_ + TextCaret::kWidth),
                        std::max(text.height, cfg.style.lineHeight)});
  }
  void paintAfterChildren(graphics::DisplayList& out, Offset origin) const override {
    const auto& cfg = config();
    // Kept inside its area when the text is wider than the field.
    const double x = std::max(0.0, std::min(x_, size().width - TextCaret::kWidth));
    // With a caret position of 140 in a field 100 wide, the bar is drawn at 100 less its own
    // width. The outer max keeps it at the left edge when the field is narrower than the bar.
    out.ops.push_back(graphics::FillRect{
        Rect::fromOffsetSize({origin.x + x, origin.y},
                             {TextCaret::kWidth, std::min(cfg.style.lineHeight, size().height)}),
        cfg.color});
  }
  bool solid() const override { return true; }

 private:
  // Set by performLayout and read when painting, so a moved caret needs a new layout before it
  // shows in its new place.
  double x_ = 0;
};

class IconGlyphNode final : public NodeOf<IconGlyph> {
 public:
  using NodeOf::NodeOf;

 protected:
  Size performLayout(const Constraints& c) override {
    return c.constrain({config().size, config().size});
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    const auto& cfg = config();
    // The rectangle may have been constrained, while the glyph size passed along is still the
    // configured one.
    out.ops.push_back(graphics::DrawIcon{Rect::fromOffsetSize(origin, size()), cfg.codepoint,
                                         cfg.size, cfg.color});
  }
  bool solid() const override { return true; }
};

class ImageAssetNode final : public NodeOf<ImageAsset> {
 public:
  using NodeOf::NodeOf;

 protected:
  Size performLayout(const Constraints& c) override {
    const auto& cfg = config();
    pixels_ = runtime().host.imagePixelSize(cfg.asset);
    double height = 0;
    // Keeps the image's proportions: at a width of 200, an image of 400x300 pixels gets 200 * 300
    // / 400 = 150. An unknown size or a zero pixel width leaves the height at 0 and avoids
    // dividing by zero.
    if (pixels_ && pixels_->width > 0) height = cfg.width * pixels_->height / pixels_->width;
    return c.constrain({cfg.width, height});
  }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    if (!pixels_) return;
    out.ops.push_back(graphics::DrawImage{Rect::fromOffsetSize(origin, size()), config().asset});
  }
  bool solid() const override { return true; }

 private:
  // Asked from the host again at every layout. While it is absent nothing is painted, so an image
  // whose size becomes known later needs another layout to appear.
  std::optional<Size> pixels_;
};

class TextureViewNode final : public NodeOf<TextureView> {
 public:
  using NodeOf::NodeOf;

 protected:
  // A texture has no natural size here, so the constraints alone decide.
  Size performLayout(const Constraints& c) override { return c.biggestOr(c.smallest()); }
  void paintSelf(graphics::DisplayList& out, Offset origin) const override {
    out.ops.push_back(graphics::DrawTexture{Rect::fromOffsetSize(origin, size()),
                                            config().textureId, config().filter});
  }
  bool solid() const override { return true; }
};

}  // namespace

ElementPtr PageFrame::build(BuildScope& context) const {
  // The theme colour is looked up during the build, and only an explicit background overrides it.
  return make<ColorBox>(background.value_or(context.theme().colors.surface), body);
}

// Here and below, the node is given `self`, the shared pointer to this same element, and not a
// bare `this`, so it can share ownership of its configuration.
std::shared_ptr<Node> Layers::createNode(const ElementPtr& self) const {
  return std::make_shared<LayersNode>(self);
}
std::shared_ptr<Node> Fill::createNode(const ElementPtr& self) const {
  return std::make_shared<FillNode>(self);
}
std::shared_ptr<Node> Centered::createNode(const ElementPtr& self) const {
  return std::make_shared<CenteredNode>(self);
}
std::shared_ptr<Node> VerticalGroup::createNode(const ElementPtr& self) const {
  // Both groups share one node template; the axis is a template argument, fixed for each element
  // type.
  return std::make_shared<GroupNode<VerticalGroup, Axis::vertical>>(self);
}
std::shared_ptr<Node> HorizontalGroup::createNode(const ElementPtr& self) const {
  return std::make_shared<GroupNode<HorizontalGroup, Axis::horizontal>>(self);
}
std::shared_ptr<Node> Padded::createNode(const ElementPtr& self) const {
  return std::make_shared<PaddedNode>(self);
}
std::shared_ptr<Node> Box::createNode(const ElementPtr& self) const {
  return std::make_shared<BoxNode>(self);
}
std::shared_ptr<Node> ColorBox::createNode(const ElementPtr& self) const {
  return std::make_shared<ColorBoxNode>(self);
}
std::shared_ptr<Node> SafeInsets::createNode(const ElementPtr& self) const {
  return std::make_shared<SafeInsetsNode>(self);
}
std::shared_ptr<Node> TextBlock::createNode(const ElementPtr& self) const {
  return std::make_shared<TextBlockNode>(self);
}

std::shared_ptr<detail::Node> TextCaret::createNode(const ElementPtr& self) const {
  return std::make_shared<TextCaretNode>(self);
}
std::shared_ptr<Node> IconGlyph::createNode(const ElementPtr& self) const {
  return std::make_shared<IconGlyphNode>(self);
}
std::shared_ptr<Node> ImageAsset::createNode(const ElementPtr& self) const {
  return std::make_shared<ImageAssetNode>(self);
}
std::shared_ptr<Node> TextureView::createNode(const ElementPtr& self) const {
  return std::make_shared<TextureViewNode>(self);
}

}  // namespace qv::ui
