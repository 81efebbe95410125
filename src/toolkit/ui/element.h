#pragma once

// Elements: immutable configurations of the UI. A stateless element builds from its
// configuration alone; a stateful element keeps a State object that lives while the element
// is attached to the tree. At every rebuild children are matched to the previous ones by
// runtime type and key, so a State (and all it owns) survives rebuilds.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "toolkit/graphics/geometry.h"

namespace qv::theme {
struct ThemeData;
}

namespace qv::ui {

class Element;
class State;
class BuildScope;
using ElementPtr = std::shared_ptr<const Element>;

namespace detail {
class Node;
class StatefulNode;
struct GlobalKeyData;
}  // namespace detail

// Makes an element configuration: make<Padded>(Insets::all(8), child).
template <class E, class... Args>
ElementPtr make(Args&&... args) {
  return std::make_shared<const E>(std::forward<Args>(args)...);
}

// Tells siblings apart across rebuilds. An empty key matches by position among unkeyed
// siblings of the same type.
class ElementKey {
 public:
  ElementKey() = default;
  explicit ElementKey(std::string value) : value_(std::move(value)) {}
  bool empty() const { return value_.empty() && !global_; }
  friend bool operator==(const ElementKey& a, const ElementKey& b) {
    return a.global_ == b.global_ && a.value_ == b.value_;
  }

 protected:
  std::string value_;
  std::shared_ptr<detail::GlobalKeyData> global_;
  friend class detail::Node;
};

// The laid-out box of an element, in logical pixels.
struct LayoutBox {
  graphics::Size size;
  graphics::Offset position;  // top-left corner in window coordinates
  double devicePixelRatio = 1;
};

// A key unique in the whole process: finds the element that carries it, its state and its
// laid-out box. Copies are the same key.
class GlobalKey : public ElementKey {
 public:
  GlobalKey();
  // The attached element that carries the key, or null.
  BuildScope* context() const;
  // The state of that element if it is stateful, or null.
  std::shared_ptr<State> state() const;
  template <class S>
  std::shared_ptr<S> stateAs() const {
    return std::dynamic_pointer_cast<S>(state());
  }
  // Absent while no attached element carries the key or it has not been laid out.
  std::optional<LayoutBox> box() const;
};

class Element {
 public:
  explicit Element(ElementKey key = {}) : key_(std::move(key)) {}
  virtual ~Element() = default;
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  const ElementKey& key() const { return key_; }

  // The toolkit's hook: the tree node that puts this configuration (`self`) on screen.
  virtual std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const = 0;

 private:
  ElementKey key_;
};

class StatelessElement : public Element {
 public:
  using Element::Element;
  virtual ElementPtr build(BuildScope& context) const = 0;
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const final;
};

// A stateless element built by a function; handy for small compositions and tests.
class BuildFunction final : public StatelessElement {
 public:
  explicit BuildFunction(std::function<ElementPtr(BuildScope&)> builder, ElementKey key = {})
      : StatelessElement(std::move(key)), builder(std::move(builder)) {}
  ElementPtr build(BuildScope& context) const override { return builder(context); }
  const std::function<ElementPtr(BuildScope&)> builder;
};

class StatefulElement : public Element {
 public:
  using Element::Element;
  // Called once, when the element is first attached.
  virtual std::shared_ptr<State> createState() const = 0;
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const final;
};

// The mutable side of a stateful element. Held by shared_ptr: asynchronous code may keep it
// alive with shared_from_this() and must test isAttached() before changing anything.
class State : public std::enable_shared_from_this<State> {
 public:
  State() = default;
  virtual ~State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  // First attach, before the first build.
  virtual void onAttach() {}
  virtual ElementPtr build(BuildScope& context) = 0;
  // The parent placed a new configuration of the same type and key; a rebuild follows.
  virtual void onConfigurationChanged(const Element& old) { (void)old; }
  // The element left the tree for good; isAttached() is already false.
  virtual void onRemove() {}

  bool isAttached() const { return node_ != nullptr; }
  // Applies change (if any) and rebuilds the element at the next frame. Requests made
  // before that frame are one rebuild. On a removed element the change is dropped.
  void rebuild(std::function<void()> change = {});
  // The current configuration.
  const ElementPtr& configurationPtr() const { return configuration_; }
  // The element's place in the tree; throws StateError when not attached.
  BuildScope& context() const;

 private:
  friend class detail::StatefulNode;
  detail::Node* node_ = nullptr;
  ElementPtr configuration_;
};

// A state that knows the type of its element.
template <class E>
class StateOf : public State {
 public:
  const E& configuration() const { return static_cast<const E&>(*configurationPtr()); }
};

// An element's place in the tree, as build code and callers see it.
class BuildScope {
 public:
  virtual const ElementPtr& element() const = 0;
  virtual BuildScope* parent() const = 0;
  // The state of a stateful element, otherwise null.
  virtual State* state() const = 0;
  virtual bool isAttached() const = 0;
  // Absent until the element has been laid out.
  virtual std::optional<LayoutBox> box() const = 0;

  // The nearest ancestor (this element excluded) whose element is an E, or null.
  template <class E>
  const E* findAncestorElement() const {
    for (auto* c = parent(); c; c = c->parent()) {
      if (auto* e = dynamic_cast<const E*>(c->element().get())) return e;
    }
    return nullptr;
  }
  // The nearest ancestor (this element excluded) whose state is an S, or null.
  template <class S>
  S* findAncestorState() const {
    for (auto* c = parent(); c; c = c->parent()) {
      if (auto* s = dynamic_cast<S*>(c->state())) return s;
    }
    return nullptr;
  }
  // The theme of the nearest ThemeScope above, or the default light theme.
  const theme::ThemeData& theme() const;

 protected:
  BuildScope() = default;
  ~BuildScope() = default;
};

}  // namespace qv::ui
