#pragma once

// Inside the UI toolkit: the runtime's working parts, shared by its source files.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/graphics/display_list.h"
#include "toolkit/ui/focus.h"
#include "toolkit/ui/handler_list.h"
#include "toolkit/ui/node.h"
#include "toolkit/ui/semantics_builder.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::ui {

class NavigatorState;

class UiRuntime::Impl {
 public:
  Impl(UiRuntime& owner, WindowHost& host) : owner(owner), host(host) {}

  void buildDirty();
  void layoutAndPaint();
  void updateMouseRegions();
  // Builds the tree while an assistive client listens, and hands the host a changed one.
  void updateSemantics(bool relaid);
  std::vector<detail::Node*> hitTest(graphics::Offset position) const;

  UiRuntime& owner;
  WindowHost& host;
  std::shared_ptr<detail::Node> root;  // holds the user's root element
  ElementPtr rootElement;
  bool rootChanged = false;

  std::vector<std::shared_ptr<detail::Node>> dirty;
  bool frameRequested = false;
  bool needsLayout = true;
  bool inFrame = false;

  graphics::Size windowSize{800, 600};
  double devicePixelRatio = 1;
  graphics::Insets safeArea;

  std::vector<std::function<void()>> afterFrame;
  std::vector<Ticker*> tickers;
  HandlerList<const PointerEvent&> globalPointerHandlers;
  FocusManager focus;
  std::vector<NavigatorState*> navigators;

  // Pointers that went down (or started a pan-zoom): the nodes that take the rest.
  std::map<std::int64_t, std::vector<std::weak_ptr<detail::Node>>> downTargets;
  std::map<std::int64_t, std::vector<std::weak_ptr<detail::Node>>> panTargets;
  std::optional<graphics::Offset> mousePosition;
  std::vector<std::weak_ptr<detail::Node>> regionsUnderMouse;  // topmost first
  graphics::MouseCursor cursor = graphics::MouseCursor::basic;

  // Size watchers whose child changed size in this layout.
  std::vector<std::pair<std::weak_ptr<detail::Node>, graphics::Size>> sizeChanges;

  graphics::DisplayList frame;

  AssistiveClients assistive = AssistiveClients::none;
  bool semanticsStale = false;             // something not seen in layout changed (focus)
  std::optional<SemanticsTree> semantics;  // the last tree the host has; none before the first
  detail::SemanticsBuilder semanticsBuilder;
};

}  // namespace qv::ui
