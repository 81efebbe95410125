#pragma once

// The UI runtime: one per process, on the UI thread. It owns the element tree and runs the
// frames the window host asks for: animations, rebuilds, layout, paint, present, then the
// after-frame callbacks.

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "toolkit/graphics/display_list.h"
#include "toolkit/ui/element.h"
#include "toolkit/ui/focus.h"
#include "toolkit/ui/window_host.h"

namespace qv::ui {

class UiRuntime final : public WindowClient {
 public:
  // The root is attached at the first frame; a frame is requested at once.
  explicit UiRuntime(WindowHost& host, ElementPtr root = nullptr);
  ~UiRuntime() override;
  UiRuntime(const UiRuntime&) = delete;
  UiRuntime& operator=(const UiRuntime&) = delete;

  // The process's runtime; throws StateError when there is none.
  static UiRuntime& instance();
  static bool hasInstance();

  // Replaces the root element (at the next frame).
  void setRoot(ElementPtr root);
  // Removes the root element at once, every state told of its removal, without a frame:
  // for the end of the program, while what the states talk to still exists.
  void removeRoot();

  // Asks the host for a frame; requests before that frame are one.
  void requestFrame();
  // True from a frame request until the frame is drawn.
  bool isFrameRequested() const;
  // Runs `callback` once, after the next frame has been presented, after the callbacks
  // added before it. Does not request a frame. One added while they run waits for the
  // following frame.
  void addAfterFrameCallback(std::function<void()> callback);

  // Sees every pointer event after the elements under the pointer have handled it.
  HandlerId addGlobalPointerHandler(std::function<void(const PointerEvent&)> handler);
  void removeGlobalPointerHandler(HandlerId id);

  FocusManager& focus();
  WindowHost& host() { return host_; }
  graphics::Size windowSize() const;
  double devicePixelRatio() const;
  graphics::Insets safeArea() const;
  // The root element's place in the tree, or null before the first frame.
  BuildScope* rootContext() const;

  // WindowClient
  void drawFrame() override;
  void setWindowMetrics(graphics::Size logicalSize, double devicePixelRatio,
                        graphics::Insets safeArea) override;
  void dispatchPointer(const PointerEvent& event) override;
  bool dispatchKey(const KeyEvent& event) override;
  void requestBack() override;
  void setAssistiveClients(AssistiveClients clients) override;
  bool performSemanticsAction(std::int64_t id, SemanticsAction action) override;

  class Impl;
  Impl& impl() { return *impl_; }

 private:
  WindowHost& host_;
  std::unique_ptr<Impl> impl_;
};

// Calls onTick at every frame while active, with the time since start() (the event loop's
// clock, read at the frame's start), and keeps frames coming. Stops when destroyed.
class Ticker {
 public:
  explicit Ticker(std::function<void(std::chrono::nanoseconds elapsed)> onTick);
  ~Ticker();
  Ticker(const Ticker&) = delete;
  Ticker& operator=(const Ticker&) = delete;

  void start();
  void stop();
  bool isActive() const { return active_; }

 private:
  friend class UiRuntime;
  std::function<void(std::chrono::nanoseconds)> onTick_;
  bool active_ = false;
  std::chrono::steady_clock::time_point start_{};
};

}  // namespace qv::ui
