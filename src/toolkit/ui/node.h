#pragma once

// Inside the UI toolkit: the tree of nodes that places element configurations on screen.
// Not for use outside src/toolkit/ui.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "toolkit/graphics/display_list.h"
#include "toolkit/ui/element.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::ui::detail {

using graphics::Insets;
using graphics::Offset;
using graphics::Rect;
using graphics::Size;

// The sizes a parent allows a child.
struct Constraints {
  double minWidth = 0;
  double maxWidth = kInfinity;
  double minHeight = 0;
  double maxHeight = kInfinity;
  static constexpr double kInfinity = std::numeric_limits<double>::infinity();

  static Constraints tight(Size s) { return {s.width, s.width, s.height, s.height}; }
  Constraints loosened() const { return {0, maxWidth, 0, maxHeight}; }
  bool boundedWidth() const { return std::isfinite(maxWidth); }
  bool boundedHeight() const { return std::isfinite(maxHeight); }
  Size constrain(Size s) const {
    return {std::clamp(s.width, minWidth, std::max(minWidth, maxWidth)),
            std::clamp(s.height, minHeight, std::max(minHeight, maxHeight))};
  }
  Size smallest() const { return {minWidth, minHeight}; }
  // The largest size allowed; an unbounded dimension falls back to `otherwise`.
  Size biggestOr(Size otherwise) const {
    return {boundedWidth() ? maxWidth : otherwise.width,
            boundedHeight() ? maxHeight : otherwise.height};
  }
  Constraints deflated(Insets in) const {
    double h = in.left + in.right, v = in.top + in.bottom;
    double maxW = std::max(0.0, maxWidth - h), maxH = std::max(0.0, maxHeight - v);
    return {std::min(std::max(0.0, minWidth - h), maxW), maxW,
            std::min(std::max(0.0, minHeight - v), maxH), maxH};
  }
};

struct GlobalKeyData {
  Node* node = nullptr;
};

class Node : public BuildScope, public std::enable_shared_from_this<Node> {
 public:
  explicit Node(ElementPtr element) : element_(std::move(element)) {}
  virtual ~Node() = default;

  // BuildScope
  const ElementPtr& element() const override { return element_; }
  BuildScope* parent() const override { return parent_; }
  State* state() const override { return nullptr; }
  bool isAttached() const override { return attached_; }
  std::optional<LayoutBox> box() const override;

  // Tree
  void mount(Node* parent, UiRuntime::Impl& runtime);
  void unmount();
  // A configuration of the same type and key replaces the current one.
  virtual void update(ElementPtr element);
  void markDirty();
  void rebuildIfDirty();
  const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
  int depth() const { return depth_; }
  bool isDirty() const { return dirty_; }
  UiRuntime::Impl& runtime() const { return *runtime_; }

  // Layout and paint
  Size layout(const Constraints& constraints);
  void paint(graphics::DisplayList& out, Offset origin) const;
  // Appends the nodes hit at `position` (node coordinates), deepest and topmost first.
  bool hitTest(Offset position, std::vector<Node*>& path);
  Size size() const { return size_; }
  Offset windowPosition() const;
  // The node's id in the semantics tree: made when first asked, kept while the node lives.
  std::int64_t semanticsId();
  bool laidOut() const { return laidOut_; }

 protected:
  // Makes the children: a layout node's come from its configuration, a component builds
  // its one child.
  virtual void build() { setChildren(childElements()); }
  virtual void attached() {}
  virtual void updated(const Element& old) { (void)old; }
  virtual void removed() {}
  virtual std::vector<ElementPtr> childElements() const { return {}; }
  // Lays out the children and returns the node's size; the default is one child (or none)
  // passed the same constraints.
  virtual Size performLayout(const Constraints& constraints);
  virtual void paintSelf(graphics::DisplayList& out, Offset origin) const {
    (void)out, (void)origin;
  }
  virtual void paintAfterChildren(graphics::DisplayList& out, Offset origin) const {
    (void)out, (void)origin;
  }
  // Hit where nothing below is hit (boxes that paint).
  virtual bool solid() const { return false; }

  void clearDirty() { dirty_ = false; }
  void setChild(ElementPtr child);
  void setChildren(const std::vector<ElementPtr>& elements);
  Node* onlyChild() const { return children_.empty() ? nullptr : children_.front().get(); }
  Size layoutChild(Node& child, const Constraints& c, Offset at) {
    Size s = child.layout(c);
    child.offset_ = at;
    return s;
  }
  static void placeChild(Node& child, Offset at) { child.offset_ = at; }
  // The largest size allowed (the child's where unbounded), the only child stretched over it.
  Size layoutStretched(const Constraints& c);
  // Places the only child inside `insets`; the size is the child's plus the insets.
  Size layoutInset(Insets insets, const Constraints& c);

  ElementPtr element_;
  std::vector<std::shared_ptr<Node>> children_;

 private:
  std::shared_ptr<Node> updateChild(std::shared_ptr<Node> old, const ElementPtr& element);

  Node* parent_ = nullptr;
  UiRuntime::Impl* runtime_ = nullptr;
  int depth_ = 0;
  bool attached_ = false;
  bool dirty_ = false;
  bool laidOut_ = false;
  Size size_;
  Offset offset_;  // from the parent's top-left corner
  std::int64_t semanticsId_ = 0;
};

// A layout node of a configuration of type E.
template <class E>
class NodeOf : public Node {
 public:
  using Node::Node;
  const E& config() const { return static_cast<const E&>(*element_); }
};

bool canUpdate(const Element& a, const Element& b);

}  // namespace qv::ui::detail
