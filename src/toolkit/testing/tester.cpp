/*
 * Runs a UI runtime against a fake window and a test loop, so that time moves only when a test
 * moves it. Input is dispatched to the runtime and the loop is then drained, which means the tasks
 * it made ready have run when the call returns, but drawing a frame is left to the pump calls.
 * Lookups walk the runtime's current tree on each call, and taps turn an element into a window
 * position through its laid-out box.
 */
#include "toolkit/testing/tester.h"

#include <stdexcept>

#include "toolkit/ui/layout.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/runtime_impl.h"

namespace qv::testing {

namespace {

// Adds a node before its children, which gives tree order. A node without an element is not
// matched, but its children are still visited.
void collect(const ui::detail::Node& node, const Finder& finder,
             std::vector<ui::BuildScope*>& out) {
  // The walk is const while callers such as state() need mutable scopes, hence the cast.
  if (node.element() && finder.matches(node)) out.push_back(const_cast<ui::detail::Node*>(&node));
  for (const auto& child : node.children()) collect(*child, finder, out);
}

}  // namespace

// The key is captured by value, so the finder may outlive the argument.
Finder byKey(const ui::ElementKey& key) {
  return {[key](const ui::BuildScope& c) { return c.element()->key() == key; }, "key"};
}

Finder byText(const std::string& text) {
  return {[text](const ui::BuildScope& c) {
            auto* t = dynamic_cast<const ui::TextBlock*>(c.element().get());
            return t && t->text == text;
          },
          "text \"" + text + "\""};
}

// The runtime is built on a reference to the host, so host_ has to be declared before runtime_ in
// the class. No frame is drawn here; a test pumps the first one.
Tester::Tester(ui::ElementPtr root, graphics::Size windowSize, double devicePixelRatio)
    : loop_(std::make_unique<runtime::TestLoop>()),
      host_(std::make_unique<FakeWindowHost>()),
      runtime_(std::make_unique<ui::UiRuntime>(*host_, std::move(root))),
      windowSize_(windowSize),
      devicePixelRatio_(devicePixelRatio) {
  applyMetrics();
}

Tester::~Tester() {
  // The tree goes first, while the tester can still be reached from what it tells.
  runtime_->setRoot(nullptr);
  // A root change shows only at the next frame, so this draw is what takes the old tree down.
  runtime_->drawFrame();
  loop_->runUntilIdle();
  runtime_.reset();
  // Runs whatever the runtime's destruction left ready while the loop still exists.
  loop_->runUntilIdle();
}

void Tester::setRoot(ui::ElementPtr root) {
  runtime_->setRoot(std::move(root));
}

void Tester::setWindowSize(graphics::Size size) {
  windowSize_ = size;
  applyMetrics();
}

void Tester::setDevicePixelRatio(double ratio) {
  devicePixelRatio_ = ratio;
  applyMetrics();
}

void Tester::setSafeArea(graphics::Insets insets) {
  safeArea_ = insets;
  applyMetrics();
}

// The runtime takes the three values together, so each setter stores its own and sends the others
// again unchanged.
void Tester::applyMetrics() {
  runtime_->setWindowMetrics(windowSize_, devicePixelRatio_, safeArea_);
}

void Tester::pumpFrame() {
  loop_->runUntilIdle();
  runtime_->drawFrame();
  loop_->runUntilIdle();
}

void Tester::pump(std::chrono::nanoseconds by) {
  loop_->advance(std::chrono::duration_cast<runtime::Duration>(by));
  loop_->runUntilIdle();
  // Tested after the clock has moved, so a frame requested by a timer that just fell due is drawn
  // in this same pump.
  if (runtime_->isFrameRequested()) runtime_->drawFrame();
  loop_->runUntilIdle();
}

// With the default of 100 frames, at most 1600 ms of fake time pass.
void Tester::pumpUntilSettled(int maxFrames) {
  loop_->runUntilIdle();
  for (int i = 0; i < maxFrames; ++i) {
    if (!runtime_->isFrameRequested()) return;
    pump(std::chrono::milliseconds(16));
  }
  // Checked once more because the last allowed frame may have been the one that settled the tree.
  if (runtime_->isFrameRequested()) {
    throw std::logic_error("frames are still requested after " + std::to_string(maxFrames));
  }
}

bool Tester::frameRequested() const {
  return runtime_->isFrameRequested();
}

void Tester::sendPointer(const ui::PointerEvent& event) {
  runtime_->dispatchPointer(event);
  loop_->runUntilIdle();
}

bool Tester::sendKey(const ui::KeyEvent& event) {
  bool used = runtime_->dispatchKey(event);
  loop_->runUntilIdle();
  return used;
}

void Tester::pressKey(ui::Key key, int modifiers, std::string text) {
  sendKey({ui::KeyEventType::down, key, modifiers, text});
  sendKey({ui::KeyEventType::up, key, modifiers, {}});
}

void Tester::tap(const Finder& finder) {
  tapAt(rectOf(finder).center());
}

// Press and release share pointer 1 and no clock time passes between them, though ready tasks run
// after each.
void Tester::tapAt(graphics::Offset position) {
  ui::PointerEvent e;
  e.type = ui::PointerEventType::down;
  e.pointer = 1;
  e.kind = ui::PointerDeviceKind::mouse;
  e.buttons = ui::kPrimaryButton;
  e.position = position;
  sendPointer(e);
  e.type = ui::PointerEventType::up;
  e.buttons = 0;
  sendPointer(e);
}

void Tester::hoverAt(graphics::Offset position) {
  ui::PointerEvent e;
  e.type = ui::PointerEventType::hover;
  e.pointer = 1;
  e.kind = ui::PointerDeviceKind::mouse;
  e.position = position;
  sendPointer(e);
}

void Tester::back() {
  runtime_->requestBack();
  loop_->runUntilIdle();
}

// The pointers refer to nodes in the runtime's tree; the caller does not own them.
std::vector<ui::BuildScope*> Tester::findAll(const Finder& finder) const {
  std::vector<ui::BuildScope*> out;
  collect(*runtime_->impl().root, finder, out);
  return out;
}

ui::BuildScope& Tester::findOne(const Finder& finder) const {
  auto all = findAll(finder);
  if (all.size() != 1) {
    throw std::logic_error("expected one element by " + finder.description + ", found " +
                           std::to_string(all.size()));
  }
  return *all.front();
}

graphics::Rect Tester::rectOf(const Finder& finder) const {
  auto box = findOne(finder).box();
  if (!box) throw std::logic_error("element by " + finder.description + " is not laid out");
  return graphics::Rect::fromOffsetSize(box->position, box->size);
}

}  // namespace qv::testing
