/*
 * Turns immutable elements into a lasting tree of nodes and keeps the two in step. A changed state
 * marks its node dirty and queues it; the later rebuild makes new child elements, and updateChild
 * then keeps, updates or replaces the nodes below. Layout passes constraints down and sizes up,
 * and painting and hit testing walk the same tree. A state object lives in its node, so it lasts
 * as long as new elements match that node by type and key. A node must be mounted before it is
 * updated or unmounted, since both use the runtime set there.
 */
#include "toolkit/ui/element.h"

#include <typeinfo>
#include <unordered_map>

#include "toolkit/runtime/errors.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/material.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::ui {

using detail::Node;

GlobalKey::GlobalKey() {
  global_ = std::make_shared<detail::GlobalKeyData>();
}

BuildScope* GlobalKey::context() const {
  return global_->node;
}

std::shared_ptr<State> GlobalKey::state() const {
  auto* s = global_->node ? global_->node->state() : nullptr;
  return s ? s->shared_from_this() : nullptr;
}

std::optional<LayoutBox> GlobalKey::box() const {
  return global_->node ? global_->node->box() : std::nullopt;
}

void State::rebuild(std::function<void()> change) {
  // Late callbacks end here: once the element is gone, the change is not even run.
  if (!node_) return;
  if (change) change();
  // The change may have removed the element.
  if (node_) node_->markDirty();
}

BuildScope& State::context() const {
  if (!node_) throw StateError("The element of this state is not attached");
  return *node_;
}

// The nearest scope upwards that has a theme wins; one without is passed over.
const theme::ThemeData& BuildScope::theme() const {
  for (const BuildScope* c = this; c; c = c->parent()) {
    if (auto* scope = dynamic_cast<const ThemeScope*>(c->element().get())) {
      if (scope->theme) return *scope->theme;
    }
  }
  // Material's baseline seed.
  static const theme::ThemeData fallback = theme::lightTheme(0xFF6750A4);
  return fallback;
}

namespace detail {

bool canUpdate(const Element& a, const Element& b) {
  return typeid(a) == typeid(b) && a.key() == b.key();
}

std::optional<LayoutBox> Node::box() const {
  if (!attached_ || !laidOut_) return std::nullopt;
  return LayoutBox{size_, windowPosition(), runtime_->devicePixelRatio};
}

std::int64_t Node::semanticsId() {
  // 0 is the window's own node.
  static std::int64_t last = 0;
  if (semanticsId_ == 0) semanticsId_ = ++last;
  return semanticsId_;
}

Offset Node::windowPosition() const {
  Offset p;
  for (const Node* n = this; n; n = n->parent_) p = p + n->offset_;
  return p;
}

// Position, runtime and key are set before attached(), which may run a state's own code that
// relies on them; build comes last because it needs the state made there.
void Node::mount(Node* parent, UiRuntime::Impl& runtime) {
  parent_ = parent;
  runtime_ = &runtime;
  depth_ = parent ? parent->depth_ + 1 : 0;
  attached_ = true;
  if (auto& key = element_->key(); key.global_) key.global_->node = this;
  runtime.needsLayout = true;
  attached();
  build();
}

void Node::unmount() {
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) (*it)->unmount();
  attached_ = false;
  dirty_ = false;
  // Another node may have taken over the key by now, so it is cleared only if it still points
  // here.
  if (auto& key = element_->key(); key.global_ && key.global_->node == this) {
    key.global_->node = nullptr;
  }
  runtime_->needsLayout = true;
  removed();
}

void Node::update(ElementPtr element) {
  // The old element is held until updated() has seen it beside the new one.
  ElementPtr old = std::exchange(element_, std::move(element));
  runtime_->needsLayout = true;
  updated(*old);
  build();
}

void Node::markDirty() {
  if (dirty_ || !attached_) return;
  dirty_ = true;
  // The queue shares ownership, so a node removed before its turn is still valid when reached;
  // rebuildIfDirty then skips it.
  runtime_->dirty.push_back(shared_from_this());
  runtime_->owner.requestFrame();
}

void Node::rebuildIfDirty() {
  if (!dirty_ || !attached_) return;
  runtime_->needsLayout = true;
  build();
}

std::shared_ptr<Node> Node::updateChild(std::shared_ptr<Node> old, const ElementPtr& element) {
  // The very same element means no new configuration, so the subtree is left as it is.
  if (old && old->element_ == element) return old;
  if (old && canUpdate(*old->element_, *element)) {
    old->update(element);
    return old;
  }
  if (old) old->unmount();
  auto node = element->createNode(element);
  node->mount(this, *runtime_);
  return node;
}

void Node::setChild(ElementPtr child) {
  std::vector<ElementPtr> one;
  if (child) one.push_back(std::move(child));
  setChildren(one);
}

void Node::setChildren(const std::vector<ElementPtr>& elements) {
  if (elements.empty() && children_.empty()) return;
  // A keyed child takes the old child with the same type and key; an unkeyed one the first
  // unused unkeyed old child of the same type.
  std::vector<std::shared_ptr<Node>> old = std::move(children_);
  children_.clear();
  std::vector<std::shared_ptr<Node>> matches;
  matches.reserve(elements.size());
  for (const auto& element : elements) {
    if (!element) continue;
    std::shared_ptr<Node> match;
    for (auto& candidate : old) {
      if (candidate && canUpdate(*candidate->element_, *element)) {
        // Moving the candidate out leaves null behind, so it cannot match twice and is spared the
        // unmounting below.
        match = std::move(candidate);
        break;
      }
    }
    matches.push_back(std::move(match));
  }
  for (auto& unused : old) {
    if (unused) unused->unmount();
  }
  // matches has no entry for null elements, so it needs its own index.
  std::size_t i = 0;
  for (const auto& element : elements) {
    if (element) children_.push_back(updateChild(std::move(matches[i++]), element));
  }
}

Size Node::layout(const Constraints& constraints) {
  size_ = performLayout(constraints);
  laidOut_ = true;
  return size_;
}

Size Node::performLayout(const Constraints& constraints) {
  if (Node* child = onlyChild()) return layoutChild(*child, constraints, {});
  return constraints.smallest();
}

Size Node::layoutStretched(const Constraints& c) {
  Node* child = onlyChild();
  Size natural = child ? layoutChild(*child, c, {}) : c.smallest();
  Size size = c.biggestOr(natural);
  // A second layout is needed only where stretching changed the size, to give the child its final
  // one.
  if (child && size != natural) layoutChild(*child, Constraints::tight(size), {});
  return size;
}

Size Node::layoutInset(Insets insets, const Constraints& c) {
  Size inner;
  if (Node* child = onlyChild()) {
    inner = layoutChild(*child, c.deflated(insets), {insets.left, insets.top});
  }
  return c.constrain(
      {inner.width + insets.left + insets.right, inner.height + insets.top + insets.bottom});
}

void Node::paint(graphics::DisplayList& out, Offset origin) const {
  paintSelf(out, origin);
  for (const auto& child : children_) child->paint(out, origin + child->offset_);
  paintAfterChildren(out, origin);
}

bool Node::hitTest(Offset position, std::vector<Node*>& path) {
  if (!Rect::fromOffsetSize({}, size_).contains(position)) return false;
  // Last child first, as it is painted on top. The path fills from the innermost node outwards,
  // and a child outside its parent's bounds is not reached.
  for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
    if ((*it)->hitTest(position - (*it)->offset_, path)) {
      path.push_back(this);
      return true;
    }
  }
  if (!solid()) return false;
  path.push_back(this);
  return true;
}

class StatelessNode final : public NodeOf<StatelessElement> {
 public:
  using NodeOf::NodeOf;

 protected:
  void build() override {
    // Cleared before building, so that a markDirty during the build queues the node again instead
    // of being lost.
    clearDirty();
    setChild(config().build(*this));
  }
};

class StatefulNode final : public NodeOf<StatefulElement> {
 public:
  using NodeOf::NodeOf;
  State* state() const override { return state_.get(); }

 protected:
  void attached() override {
    state_ = config().createState();
    // Set before onAttach, so that it can already use context() and configuration().
    state_->node_ = this;
    state_->configuration_ = element_;
    state_->onAttach();
  }
  void updated(const Element& old) override {
    state_->configuration_ = element_;
    state_->onConfigurationChanged(old);
  }
  void build() override {
    clearDirty();
    setChild(state_->build(*this));
  }
  void removed() override {
    // Detached first, so that a rebuild() from onRemove does nothing.
    state_->node_ = nullptr;
    state_->onRemove();
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace detail

std::shared_ptr<detail::Node> StatelessElement::createNode(const ElementPtr& self) const {
  return std::make_shared<detail::StatelessNode>(self);
}

std::shared_ptr<detail::Node> StatefulElement::createNode(const ElementPtr& self) const {
  return std::make_shared<detail::StatefulNode>(self);
}

}  // namespace qv::ui
