#pragma once

// The browser view: the UI element that shows one native browser instance. It draws the
// texture the instance renders into, keeps the instance's size equal to its own laid-out
// size, shows the cursor the page asks for, and turns mouse, touch, wheel and trackpad input
// over the texture into the controller's input commands. It registers with the focus
// coordinator while attached and claims every pointer that goes down on the texture.

#include <memory>

#include "shell/browser_control/webview.h"
#include "toolkit/graphics/display_list.h"
#include "toolkit/graphics/geometry.h"
#include "toolkit/ui/element.h"

namespace qv::shell {

class Webview final : public ui::StatefulElement {
 public:
  // The view never creates, initializes or disposes the controller; its owner does, and the
  // view only borrows it: once the owner lets it go the view sends nothing. Until the
  // controller is initialized the view is an empty box that ignores input (a change of
  // `isInitialized` shows at the view's next rebuild).
  explicit Webview(const std::shared_ptr<WebviewController>& controller,
                   graphics::FilterQuality filterQuality = graphics::FilterQuality::none,
                   ui::ElementKey key = {});
  std::shared_ptr<ui::State> createState() const override;

  // Weak, so that a size report waiting for the controller's ready signal (which keeps the
  // view's state alive) does not keep the controller alive in turn.
  const std::weak_ptr<WebviewController> controller;
  // How the texture is drawn when its pixel size and the drawn size differ.
  const graphics::FilterQuality filterQuality;

  // ---- Browser-control module only (and its tests) ----

  // The button of a mouse-path pointer-down from the bit field of the held buttons: exactly
  // one of primary (1), secondary (2) or tertiary (4) names that button; anything else (no
  // button, several at once, back, forward) is `none`.
  static PointerButton _getButton(int buttons);

  // The two numbers of "setScrollDelta", dx and dy, in logical pixels.
  struct ScrollDelta {
    double dx = 0;
    double dy = 0;
  };

  // Both numbers are in logical pixels; a zero component of a wheel turn arrives as -0.0.
  //
  // A wheel turn: (-scrollDelta.x, -scrollDelta.y). The toolkit's scrollDelta is positive
  // when the view should show content further right / further down, so on the wire:
  //   dx > 0: move the page's content right by dx, i.e. scroll towards the left edge
  //           (the page's scrollX decreases by dx);
  //   dy > 0: move the content down by dy, i.e. scroll towards the top (scrollY decreases
  //           by dy). A notch turned towards the user (100 px on the desktop) is dy = -100.
  // That is the sign of a Windows wheel delta on the vertical axis (positive: turned away
  // from the user) and the opposite of Windows' horizontal wheel delta (positive: tilted
  // right) and of the DOM's WheelEvent deltas on both axes (positive: right / down). A
  // plugin that feeds the page DOM-style deltas negates both numbers.
  static ScrollDelta _wheelScrollDelta(graphics::Offset scrollDelta);

  // A trackpad pan update, one axis at a time: when |panDelta.x| > |panDelta.y| it is
  // (-panDelta.x, 0), otherwise (equal magnitudes included) (0, panDelta.y). panDelta is
  // how far the content should move since the previous update, positive right / down (the
  // desktop passes the system's scroll delta, already turned by the user's natural or
  // traditional setting), so on the wire:
  //   dy > 0: move the content down by dy, scroll towards the top (scrollY decreases by
  //           dy): the same sign as the wheel's dy;
  //   dx > 0: move the content LEFT by dx, scroll towards the right edge (scrollX
  //           increases by dx): the opposite sign of the wheel's dx.
  // The command does not say which device sent it, so no single reading of dx is right
  // for both: a wheel tilted right sends dx < 0, a swipe that scrolls right sends dx > 0.
  static ScrollDelta _trackpadScrollDelta(graphics::Offset panDelta);
};

}  // namespace qv::shell
