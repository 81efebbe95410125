#pragma once

// Builds an element tree headlessly on a test loop with a fake clock, pumps frames, sends
// input and looks into the tree and the last frame.
//
//   Tester t(make<MyScreen>());
//   t.pumpFrame();
//   t.tap(byType<FilledButton>());
//   EXPECT_EQ(t.state<MyScreenState>(byType<MyScreen>()).count, 1);

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "toolkit/runtime/test_loop.h"
#include "toolkit/testing/fake_window_host.h"
#include "toolkit/ui/element.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::testing {

// Picks elements of the tree.
struct Finder {
  std::function<bool(const ui::BuildScope&)> matches;
  std::string description;
};

template <class E>
Finder byType() {
  return {[](const ui::BuildScope& c) { return dynamic_cast<const E*>(c.element().get()); },
          std::string("type ") + typeid(E).name()};
}
Finder byKey(const ui::ElementKey& key);
// TextBlocks showing exactly `text`.
Finder byText(const std::string& text);

class Tester {
 public:
  explicit Tester(ui::ElementPtr root = nullptr, graphics::Size windowSize = {800, 600},
                  double devicePixelRatio = 1);
  ~Tester();
  Tester(const Tester&) = delete;
  Tester& operator=(const Tester&) = delete;

  runtime::TestLoop& loop() { return *loop_; }
  FakeWindowHost& host() { return *host_; }
  ui::UiRuntime& runtime() { return *runtime_; }

  // Replaces the root element; shown at the next frame.
  void setRoot(ui::ElementPtr root);
  void setWindowSize(graphics::Size size);
  void setDevicePixelRatio(double ratio);
  void setSafeArea(graphics::Insets insets);

  // Runs the ready tasks, draws one frame (requested or not), runs the ready tasks again.
  void pumpFrame();
  // Moves the clock by `by` (running the tasks that fall due), then draws a frame if one
  // was requested, then runs the ready tasks.
  void pump(std::chrono::nanoseconds by = {});
  // Draws frames, 16 ms apart, while frames are requested; throws after `maxFrames`.
  void pumpUntilSettled(int maxFrames = 100);
  // True when a frame was requested since the last one was drawn.
  bool frameRequested() const;

  // Input: each is dispatched and then the ready tasks run.
  void sendPointer(const ui::PointerEvent& event);
  bool sendKey(const ui::KeyEvent& event);
  // A key-down then key-up of `key` (with `text` for Key::character).
  void pressKey(ui::Key key, int modifiers = 0, std::string text = {});
  // A mouse press and release (primary button) at the centre of the one element found.
  void tap(const Finder& finder);
  void tapAt(graphics::Offset position);
  void hoverAt(graphics::Offset position);
  void back();

  // Looking into the tree (attached elements, in tree order).
  std::vector<ui::BuildScope*> findAll(const Finder& finder) const;
  // The one element found; throws when there is none or more than one.
  ui::BuildScope& findOne(const Finder& finder) const;
  std::size_t count(const Finder& finder) const { return findAll(finder).size(); }
  bool exists(const Finder& finder) const { return !findAll(finder).empty(); }
  template <class S>
  S& state(const Finder& finder) const {
    auto* s = dynamic_cast<S*>(findOne(finder).state());
    if (!s) throw std::logic_error("element found by " + finder.description + " has no such state");
    return *s;
  }
  // The laid-out box of the one element found, in window coordinates.
  graphics::Rect rectOf(const Finder& finder) const;

  // The last frame presented.
  const graphics::DisplayList& lastFrame() const { return host_->lastFrame; }
  template <class Op>
  std::vector<Op> ops() const {
    std::vector<Op> out;
    for (const auto& op : lastFrame().ops) {
      if (auto* o = std::get_if<Op>(&op)) out.push_back(*o);
    }
    return out;
  }

 private:
  void applyMetrics();
  std::unique_ptr<runtime::TestLoop> loop_;
  std::unique_ptr<FakeWindowHost> host_;
  std::unique_ptr<ui::UiRuntime> runtime_;
  graphics::Size windowSize_;
  double devicePixelRatio_;
  graphics::Insets safeArea_;
};

}  // namespace qv::testing
