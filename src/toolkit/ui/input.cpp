/*
 * Makes the tree nodes for elements that wrap one child to take pointer input or watch its size.
 * The handlers stay in the element; only the size watcher adds layout work of its own.
 */
#include "toolkit/ui/input.h"

#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::ui {

using namespace detail;

namespace {

// Hit where its child is hit, the size of its child: the runtime finds it on hit paths by
// its element.
template <class E>
class WrapperNode final : public NodeOf<E> {
 public:
  using NodeOf<E>::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {this->config().child}; }
};

// Queues a size change during layout instead of calling the handler there. last_ is empty at the
// first layout, so that one reports nothing; after it, 100x20 then 100x20 queues nothing, and
// 100x40 queues one entry. The weak pointer keeps the queue from holding a removed node alive.
class SizeWatcherNode final : public NodeOf<SizeWatcher> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    Size size = Node::performLayout(c);
    if (last_ && *last_ != size) runtime().sizeChanges.emplace_back(weak_from_this(), size);
    last_ = size;
    return size;
  }

 private:
  std::optional<Size> last_;
};

}  // namespace

std::shared_ptr<Node> PointerListener::createNode(const ElementPtr& self) const {
  return std::make_shared<WrapperNode<PointerListener>>(self);
}
std::shared_ptr<Node> CursorRegion::createNode(const ElementPtr& self) const {
  return std::make_shared<WrapperNode<CursorRegion>>(self);
}
std::shared_ptr<Node> SizeWatcher::createNode(const ElementPtr& self) const {
  return std::make_shared<SizeWatcherNode>(self);
}

}  // namespace qv::ui
