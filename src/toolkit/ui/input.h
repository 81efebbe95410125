#pragma once

// Elements that take pointer input or watch their child: they are the size of their child
// and are hit where their child is hit.

#include <functional>

#include "toolkit/graphics/mouse_cursor.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/pointer_event.h"

namespace qv::ui {

using PointerHandler = std::function<void(const PointerEvent&)>;

// Handlers for the pointer events that reach its child; localPosition is set relative to
// the child's top-left corner. A move while down, the up and the cancel go to the listeners
// that got the down, wherever the pointer is then; hovers go to the listeners under it.
// Pan-zoom updates and ends go to the listeners that got the start.
struct PointerHandlers {
  PointerHandler onDown, onMove, onUp, onHover, onCancel, onSignal;
  PointerHandler onPanZoomStart, onPanZoomUpdate, onPanZoomEnd;
};

class PointerListener final : public LayoutElement {
 public:
  PointerListener(PointerHandlers handlers, ElementPtr child, ElementKey key = {})
      : LayoutElement(std::move(key)), handlers(std::move(handlers)), child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const PointerHandlers handlers;
  const ElementPtr child;
};

// The mouse cursor shown while the mouse is over its child (the topmost region under the
// mouse wins). onEnter and onExit tell when the mouse comes in and leaves.
class CursorRegion final : public LayoutElement {
 public:
  CursorRegion(graphics::MouseCursor cursor, ElementPtr child, std::function<void()> onEnter = {},
               std::function<void()> onExit = {}, ElementKey key = {})
      : LayoutElement(std::move(key)),
        cursor(cursor),
        child(std::move(child)),
        onEnter(std::move(onEnter)),
        onExit(std::move(onExit)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const graphics::MouseCursor cursor;
  const ElementPtr child;
  const std::function<void()> onEnter;
  const std::function<void()> onExit;
};

// Calls onSizeChanged with the child's new size after a layout that changed it; not after
// the child's first layout. Nothing is passed further up.
class SizeWatcher final : public LayoutElement {
 public:
  SizeWatcher(std::function<void(graphics::Size)> onSizeChanged, ElementPtr child,
              ElementKey key = {})
      : LayoutElement(std::move(key)),
        onSizeChanged(std::move(onSizeChanged)),
        child(std::move(child)) {}
  std::shared_ptr<detail::Node> createNode(const ElementPtr& self) const override;
  const std::function<void(graphics::Size)> onSizeChanged;
  const ElementPtr child;
};

}  // namespace qv::ui
