/*
 * Runs the single UI runtime of the process: it draws frames, routes pointer and key input, and
 * keeps the semantics tree up to date for assistive clients. Changes are mostly recorded first and
 * served by the next frame, which runs in a fixed order: tickers, a new root, rebuilds, layout and
 * paint, presenting, mouse regions, semantics, then the after-frame callbacks. Input goes to nodes
 * found by hit testing, or to those remembered from the start of a contact. Nodes are remembered
 * by weak pointers and checked for attachment before use, because handlers can change the tree.
 * Exceptions from the callbacks run through runReporting are reported, so one failure does not
 * stop the rest.
 */
#include "toolkit/ui/ui_runtime.h"

#include <algorithm>

#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/unhandled.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::ui {

using namespace detail;

namespace {

// Set by the constructor and cleared by the destructor; a second runtime is refused while it is
// set.
UiRuntime* gInstance = nullptr;

// The top of the tree: the user's root element over the whole window.
class RootElement final : public LayoutElement {
 public:
  explicit RootElement(ElementPtr child) : child(std::move(child)) {}
  std::shared_ptr<Node> createNode(const ElementPtr& self) const override;
  const ElementPtr child;
};

// Constraints are tight to the window, so the smallest size is the window's size, whatever the
// child returns.
class RootNode final : public NodeOf<RootElement> {
 public:
  using NodeOf::NodeOf;

 protected:
  std::vector<ElementPtr> childElements() const override { return {config().child}; }
  Size performLayout(const Constraints& c) override {
    if (Node* child = onlyChild()) layoutChild(*child, c, {});
    return c.smallest();
  }
};

std::shared_ptr<Node> RootElement::createNode(const ElementPtr& self) const {
  return std::make_shared<RootNode>(self);
}

const PointerHandler& handlerFor(const PointerHandlers& h, PointerEventType type) {
  switch (type) {
    case PointerEventType::down:
      return h.onDown;
    case PointerEventType::move:
      return h.onMove;
    case PointerEventType::up:
      return h.onUp;
    case PointerEventType::hover:
      return h.onHover;
    case PointerEventType::cancel:
      return h.onCancel;
    case PointerEventType::signal:
      return h.onSignal;
    case PointerEventType::panZoomStart:
      return h.onPanZoomStart;
    case PointerEventType::panZoomUpdate:
      return h.onPanZoomUpdate;
    case PointerEventType::panZoomEnd:
      return h.onPanZoomEnd;
  }
  return h.onDown;
}

using Targets = std::vector<std::weak_ptr<Node>>;

// Looks up the nodes that took the start of a contact. An unknown pointer gives an empty list, so
// a move without a down reaches no listener. Without `erase` the caller gets a copy and the entry
// stays for the following events.
Targets take(std::map<std::int64_t, Targets>& map, std::int64_t pointer, bool erase) {
  auto it = map.find(pointer);
  if (it == map.end()) return {};
  if (!erase) return it->second;
  Targets t = std::move(it->second);
  map.erase(it);
  return t;
}

}  // namespace

// The boundary between the runtime and application callbacks: an exception ends here and the
// caller's loop goes on.
void runReporting(const std::function<void()>& f) {
  try {
    f();
  } catch (...) {
    runtime::reportUnhandledError(std::current_exception());
  }
}

UiRuntime::UiRuntime(WindowHost& host, ElementPtr root)
    : host_(host), impl_(std::make_unique<Impl>(*this, host)) {
  if (gInstance) throw StateError("A UI runtime exists already");
  gInstance = this;
  // An empty root node is mounted first, so that setRoot and removeRoot only ever have to update
  // it.
  impl_->root = std::make_shared<RootNode>(make<RootElement>(nullptr));
  impl_->root->mount(nullptr, *impl_);
  // A focus change need not cause a layout, and updateSemantics skips frames without one; the flag
  // makes the next frame rebuild the tree.
  impl_->focus.addListener([this] {
    if (impl_->assistive == AssistiveClients::none) return;
    impl_->semanticsStale = true;
    requestFrame();
  });
  setRoot(std::move(root));
}

UiRuntime::~UiRuntime() {
  // States are told of their removal while the runtime can still be reached.
  impl_->root->unmount();
  // The list does not own the tickers. One that outlives the runtime finds no instance in stop()
  // and leaves the list alone.
  impl_->tickers.clear();
  gInstance = nullptr;
}

UiRuntime& UiRuntime::instance() {
  if (!gInstance) throw StateError("No UI runtime has been created");
  return *gInstance;
}

bool UiRuntime::hasInstance() {
  return gInstance != nullptr;
}

// Only records the root; drawFrame puts it in place. Of several calls before a frame, the last one
// counts.
void UiRuntime::setRoot(ElementPtr root) {
  impl_->rootElement = std::move(root);
  impl_->rootChanged = true;
  requestFrame();
}

// Works at once instead of waiting for a frame. Clearing `rootChanged` also drops a root that was
// set but not yet shown.
void UiRuntime::removeRoot() {
  Impl& d = *impl_;
  d.rootElement = nullptr;
  d.rootChanged = false;
  runReporting([&] { d.root->update(make<RootElement>(nullptr)); });
  d.buildDirty();
}

// Asks the host once until drawFrame clears the flag, however many calls come in between.
void UiRuntime::requestFrame() {
  if (impl_->frameRequested) return;
  impl_->frameRequested = true;
  host_.requestFrame();
}

bool UiRuntime::isFrameRequested() const {
  return impl_->frameRequested;
}

// Does not request a frame itself: the callback waits for whichever frame comes next.
void UiRuntime::addAfterFrameCallback(std::function<void()> callback) {
  impl_->afterFrame.push_back(std::move(callback));
}

HandlerId UiRuntime::addGlobalPointerHandler(std::function<void(const PointerEvent&)> handler) {
  return impl_->globalPointerHandlers.add(std::move(handler));
}

void UiRuntime::removeGlobalPointerHandler(HandlerId id) {
  impl_->globalPointerHandlers.remove(id);
}

FocusManager& UiRuntime::focus() {
  return impl_->focus;
}
graphics::Size UiRuntime::windowSize() const {
  return impl_->windowSize;
}
double UiRuntime::devicePixelRatio() const {
  return impl_->devicePixelRatio;
}
graphics::Insets UiRuntime::safeArea() const {
  return impl_->safeArea;
}

BuildScope* UiRuntime::rootContext() const {
  const auto& children = impl_->root->children();
  return children.empty() ? nullptr : children.front().get();
}

void UiRuntime::drawFrame() {
  Impl& d = *impl_;
  // Requests made while animating and rebuilding are served by this frame's rebuild.
  d.frameRequested = true;

  const auto now = runtime::EventLoop::current().now();
  // A copy, because a tick may start or stop tickers. One stopped by an earlier tick, and perhaps
  // destroyed, is found missing from the live list and not touched; one started during the loop
  // first ticks in the next frame.
  auto tickers = d.tickers;
  for (Ticker* t : tickers) {
    if (std::find(d.tickers.begin(), d.tickers.end(), t) == d.tickers.end()) continue;
    runReporting([&] { t->onTick_(now - t->start_); });
  }
  if (d.rootChanged) {
    d.rootChanged = false;
    runReporting([&] { d.root->update(make<RootElement>(d.rootElement)); });
  }
  d.buildDirty();
  // From here on requests reach the host again, so a change made by a size callback or an
  // after-frame callback gets a frame of its own.
  d.frameRequested = false;
  // Tickers still running after the rebuild (their elements may have gone) want the next.
  if (!d.tickers.empty()) requestFrame();

  // With no layout needed, the display list of the previous frame is presented again.
  const bool relaid = d.needsLayout;
  if (relaid) d.layoutAndPaint();
  host_.present(d.frame);
  if (relaid) d.updateMouseRegions();
  d.updateSemantics(relaid);

  // The list is moved out first, so a callback that adds another one leaves it for the next frame.
  auto callbacks = std::move(d.afterFrame);
  d.afterFrame.clear();
  for (auto& callback : callbacks) runReporting(callback);
}

void UiRuntime::Impl::buildDirty() {
  while (!dirty.empty()) {
    // Nodes marked dirty during this batch collect in the emptied list and are taken by the next
    // round; the loop ends when a round marks none. The batch's shared pointers keep a node alive
    // even if its parent's rebuild removes it.
    auto batch = std::move(dirty);
    dirty.clear();
    // Parents first: a parent's rebuild may rebuild or remove its descendants.
    std::stable_sort(batch.begin(), batch.end(),
                     [](const auto& a, const auto& b) { return a->depth() < b->depth(); });
    // A failing build is reported; its element keeps what it showed.
    for (auto& node : batch) runReporting([&] { node->rebuildIfDirty(); });
  }
}

void UiRuntime::Impl::layoutAndPaint() {
  // Cleared before the work, so that a request for layout made by a size callback below is kept
  // for the next frame.
  needsLayout = false;
  root->layout(Constraints::tight(windowSize));
  // Callbacks run only after the whole layout is done, on a list that new entries cannot disturb.
  auto changes = std::move(sizeChanges);
  sizeChanges.clear();
  for (auto& [weak, size] : changes) {
    auto node = weak.lock();
    if (!node || !node->isAttached()) continue;
    auto& watcher = static_cast<const SizeWatcher&>(*node->element());
    if (watcher.onSizeChanged) runReporting([&, size = size] { watcher.onSizeChanged(size); });
  }
  frame.size = windowSize;
  frame.devicePixelRatio = devicePixelRatio;
  frame.ops.clear();
  root->paint(frame, {});
}

std::vector<Node*> UiRuntime::Impl::hitTest(graphics::Offset position) const {
  std::vector<Node*> path;
  root->hitTest(position, path);
  return path;
}

// Compares the cursor regions under the mouse with those of the last call. Going from a region A
// inside B to B alone, the old list is A, B and the new one B: A gets onExit and B gets nothing.
// It also runs after each layout, since regions can move under a resting mouse.
void UiRuntime::Impl::updateMouseRegions() {
  if (!mousePosition) return;
  std::vector<std::shared_ptr<Node>> regions;
  for (Node* n : hitTest(*mousePosition)) {
    if (dynamic_cast<const CursorRegion*>(n->element().get())) {
      regions.push_back(n->shared_from_this());
    }
  }
  auto regionOf = [](const Node& n) -> const CursorRegion& {
    return static_cast<const CursorRegion&>(*n.element());
  };
  // Hit testing lists the topmost region first, and that one decides the cursor.
  auto shown = regions.empty() ? graphics::MouseCursor::basic : regionOf(*regions.front()).cursor;
  if (shown != cursor) {
    cursor = shown;
    host.setCursor(shown);
  }
  std::vector<std::shared_ptr<Node>> before;
  for (auto& weak : regionsUnderMouse) {
    if (auto n = weak.lock()) before.push_back(std::move(n));
  }
  // Stored before the callbacks run; `before` and `regions` hold the nodes alive until they are
  // done.
  regionsUnderMouse.assign(regions.begin(), regions.end());
  auto contains = [](const auto& list, const std::shared_ptr<Node>& n) {
    return std::find(list.begin(), list.end(), n) != list.end();
  };
  for (auto& n : before) {
    if (n->isAttached() && !contains(regions, n) && regionOf(*n).onExit) {
      runReporting(regionOf(*n).onExit);
    }
  }
  // Outer regions are entered before the regions inside them.
  for (auto it = regions.rbegin(); it != regions.rend(); ++it) {
    if (!contains(before, *it) && regionOf(**it).onEnter) runReporting(regionOf(**it).onEnter);
  }
}

void UiRuntime::setWindowMetrics(graphics::Size logicalSize, double devicePixelRatio,
                                 graphics::Insets safeArea) {
  Impl& d = *impl_;
  // Unchanged metrics cost neither a layout nor a frame.
  if (d.windowSize == logicalSize && d.devicePixelRatio == devicePixelRatio &&
      d.safeArea == safeArea) {
    return;
  }
  d.windowSize = logicalSize;
  d.devicePixelRatio = devicePixelRatio;
  d.safeArea = safeArea;
  d.needsLayout = true;
  requestFrame();
}

// Delivers an event to the PointerListeners it concerns, then to the global handlers, then updates
// the mouse regions. A down or pan-zoom start fixes the listeners for the rest of that contact, so
// a drag keeps reaching them after leaving their boxes; hover and signal events are hit tested
// each time.
void UiRuntime::dispatchPointer(const PointerEvent& event) {
  Impl& d = *impl_;
  auto listenersAt = [&](graphics::Offset p) {
    Targets targets;
    for (Node* n : d.hitTest(p)) {
      if (dynamic_cast<const PointerListener*>(n->element().get())) {
        targets.push_back(n->weak_from_this());
      }
    }
    return targets;
  };

  Targets targets;
  switch (event.type) {
    case PointerEventType::down:
      targets = listenersAt(event.position);
      d.downTargets[event.pointer] = targets;
      break;
    case PointerEventType::move:
      targets = take(d.downTargets, event.pointer, false);
      break;
    case PointerEventType::up:
    case PointerEventType::cancel:
      targets = take(d.downTargets, event.pointer, true);
      break;
    case PointerEventType::hover:
    case PointerEventType::signal:
      targets = listenersAt(event.position);
      break;
    case PointerEventType::panZoomStart:
      targets = listenersAt(event.position);
      d.panTargets[event.pointer] = targets;
      break;
    case PointerEventType::panZoomUpdate:
      targets = take(d.panTargets, event.pointer, false);
      break;
    case PointerEventType::panZoomEnd:
      targets = take(d.panTargets, event.pointer, true);
      break;
  }

  for (auto& weak : targets) {
    auto node = weak.lock();
    // An earlier handler of this same event may have removed the node.
    if (!node || !node->isAttached()) continue;
    const auto& listener = static_cast<const PointerListener&>(*node->element());
    const auto& handler = handlerFor(listener.handlers, event.type);
    if (!handler) continue;
    PointerEvent local = event;
    // For an event at (120, 80) and a node at (100, 50) in the window, the listener gets (20, 30).
    local.localPosition = event.position - node->windowPosition();
    runReporting([&] { handler(local); });
  }

  PointerEvent global = event;
  global.localPosition = event.position;
  d.globalPointerHandlers.callAll(global);

  // Touch contacts must not drive hover regions or the cursor, as they leave no pointer resting on
  // the window.
  const bool tracksMouse =
      event.kind != PointerDeviceKind::touch &&
      (event.type == PointerEventType::hover || event.type == PointerEventType::move ||
       event.type == PointerEventType::down || event.type == PointerEventType::up);
  if (tracksMouse) {
    d.mousePosition = event.position;
    d.updateMouseRegions();
  }
}

// The focused elements have first claim on a key. A Tab they leave moves the focus on press,
// backwards with Shift, and counts as handled even if the focus finds nowhere to go.
bool UiRuntime::dispatchKey(const KeyEvent& event) {
  if (impl_->focus.dispatchKey(event) == KeyResult::handled) return true;
  if (event.key == Key::tab && event.type != KeyEventType::up) {
    impl_->focus.moveFocus((event.modifiers & kShiftModifier) ? FocusDirection::previous
                                                              : FocusDirection::next);
    return true;
  }
  return false;
}

void UiRuntime::Impl::updateSemantics(bool relaid) {
  if (assistive == AssistiveClients::none) return;
  // The tree is built after a layout, after a focus change, or when the host has none yet.
  if (!relaid && !semanticsStale && semantics) return;
  semanticsStale = false;
  SemanticsTree tree = semanticsBuilder.build(*root, windowSize);
  // The host keeps the equal tree it has, but the build above has already renewed the id lookup.
  if (semantics && tree == *semantics) return;
  // What shows when a reader starts is read by the reader; only later changes are announced.
  std::vector<std::int64_t> announce;
  if (semantics) announce = detail::SemanticsBuilder::announcements(*semantics, tree);
  semantics = std::move(tree);
  // The update refers to its tree instead of copying it, so the new tree has to be stored before
  // this call.
  host.updateSemantics(SemanticsUpdate{*semantics, std::move(announce)});
}

void UiRuntime::setAssistiveClients(AssistiveClients clients) {
  Impl& d = *impl_;
  if (clients == d.assistive) return;
  d.assistive = clients;
  // Forgetting the last tree makes the next build send a full one, with no announcements.
  d.semantics.reset();
  if (clients == AssistiveClients::listening) requestFrame();
}

// Returns false when the id is gone, belongs to a text node, or lacks the action. A press whose
// callback throws still returns true, the exception being reported.
bool UiRuntime::performSemanticsAction(std::int64_t id, SemanticsAction action) {
  const auto node = impl_->semanticsBuilder.find(id);
  if (!node) return false;
  // The cast holds because the builder records Semantics nodes only.
  const auto& properties = static_cast<const Semantics&>(*node->element()).properties;
  switch (action) {
    case SemanticsAction::press:
      if (!properties.onPress) return false;
      runReporting(properties.onPress);
      return true;
    case SemanticsAction::focus:
      if (!properties.focus) return false;
      properties.focus->requestFocus();
      return true;
  }
  return false;
}

void UiRuntime::requestBack() {
  // The last navigator in the list takes the request; with none, the application is asked to
  // leave.
  if (!impl_->navigators.empty()) {
    impl_->navigators.back()->handleBack();
    return;
  }
  leaveApplication().ignore();
}

Ticker::Ticker(std::function<void(std::chrono::nanoseconds)> onTick) : onTick_(std::move(onTick)) {}

// The runtime keeps a raw pointer to a running ticker, so it must be withdrawn before the object
// goes.
Ticker::~Ticker() {
  stop();
}

void Ticker::start() {
  if (active_) return;
  // Throws when there is no runtime, before `active_` is set, so the ticker stays stopped.
  auto& rt = UiRuntime::instance();
  active_ = true;
  // Ticks are given the time since this moment; stopping and starting again counts from zero.
  start_ = runtime::EventLoop::current().now();
  rt.impl().tickers.push_back(this);
  rt.requestFrame();
}

void Ticker::stop() {
  if (!active_) return;
  active_ = false;
  if (UiRuntime::hasInstance()) std::erase(UiRuntime::instance().impl().tickers, this);
}

}  // namespace qv::ui
