#include "shell/browser_control/webview_view.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "shell/browser_control/webview_focus_coordinator.h"
#include "toolkit/graphics/mouse_cursor.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/stream.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/pointer_event.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::shell {
namespace {

using graphics::Offset;
using ui::PointerDeviceKind;
using ui::PointerEvent;

class WebviewState final : public ui::StateOf<Webview>, public WebviewFocusCoordinator::View {
 public:
  void onAttach() override {
    // The first report waits for the first frame, when the view has been laid out.
    ui::UiRuntime::instance().addAfterFrameCallback([weak = weakSelf()] {
      if (auto self = weak.lock()) self->_reportSurfaceSize();
    });
    _cursorSubscription =
        controller()._cursor().listen([weak = weakSelf()](const graphics::MouseCursor& cursor) {
          auto self = weak.lock();
          if (self) self->rebuild([&] { self->_currentCursor = cursor; });
        });
    WebviewFocusCoordinator::registerView(*this);
  }

  void onRemove() override {
    WebviewFocusCoordinator::unregisterView(*this);
    if (_cursorSubscription) std::exchange(_cursorSubscription, std::nullopt)->cancel().ignore();
  }

  ui::ElementPtr build(ui::BuildContext&) override {
    auto onSizeChanged = [weak = weakSelf()](graphics::Size) {
      if (auto self = weak.lock()) self->_reportSurfaceSize();
    };
    return ui::Box::unbounded(ui::make<ui::SizeWatcher>(std::move(onSizeChanged), _buildInner()),
                              _surfaceKey);
  }

  WebviewController& focusController() const override { return controller(); }

 private:
  WebviewController& controller() const { return *configuration().controller; }

  std::weak_ptr<WebviewState> weakSelf() {
    return std::static_pointer_cast<WebviewState>(shared_from_this());
  }

  ui::ElementPtr _buildInner() {
    const Webview& config = configuration();
    if (!config.controller->value().isInitialized) {
      return ui::make<ui::Box>(std::nullopt, std::nullopt);
    }
    // Each handler runs only while the listener is attached, and so is the state.
    auto on = [weak = weakSelf()](void (WebviewState::*handler)(const PointerEvent&)) {
      return [weak, handler](const PointerEvent& event) {
        if (auto self = weak.lock()) ((*self).*handler)(event);
      };
    };
    ui::PointerHandlers handlers;
    handlers.onDown = on(&WebviewState::onPointerDown);
    handlers.onMove = on(&WebviewState::onPointerMove);
    handlers.onUp = on(&WebviewState::onPointerUp);
    handlers.onHover = on(&WebviewState::onPointerHover);
    handlers.onCancel = on(&WebviewState::onPointerCancel);
    handlers.onSignal = on(&WebviewState::onPointerSignal);
    handlers.onPanZoomUpdate = on(&WebviewState::onPanZoomUpdate);
    return ui::make<ui::PointerListener>(
        std::move(handlers),
        ui::make<ui::CursorRegion>(
            _currentCursor,
            ui::make<ui::TextureView>(config.controller->_textureId(), config.filterQuality)));
  }

  // ---- Pointer input ----

  static bool isTouch(const PointerEvent& event) { return event.kind == PointerDeviceKind::touch; }

  void onPointerDown(const PointerEvent& event) {
    WebviewFocusCoordinator::claimPointer(event.pointer);
    _lastPointerKind = event.kind;
    WebviewController& c = controller();
    if (isTouch(event)) {
      c._setPointerUpdate(WebviewPointerEventKind::down, event.pointer, event.localPosition,
                          event.size, event.pressure);
      return;
    }
    c._setCursorPos(event.localPosition);
    const PointerButton button = Webview::_getButton(event.buttons);
    _downButtons[event.pointer] = button;
    c._setPointerButtonState(button, true);
  }

  void onPointerMove(const PointerEvent& event) {
    _lastPointerKind = event.kind;
    if (isTouch(event)) {
      controller()._setPointerUpdate(WebviewPointerEventKind::update, event.pointer,
                                     event.localPosition, event.size, event.pressure);
      return;
    }
    controller()._setCursorPos(event.localPosition);
  }

  void onPointerUp(const PointerEvent& event) {
    _lastPointerKind = event.kind;
    if (isTouch(event)) {
      controller()._setPointerUpdate(WebviewPointerEventKind::up, event.pointer,
                                     event.localPosition, event.size, event.pressure);
      return;
    }
    releaseButton(event.pointer);
  }

  void onPointerHover(const PointerEvent& event) {
    // A touch screen's synthesized hovers would move the page's mouse.
    if (_lastPointerKind != PointerDeviceKind::touch)
      controller()._setCursorPos(event.localPosition);
  }

  void onPointerCancel(const PointerEvent& event) {
    _lastPointerKind = event.kind;
    // Touch contacts never have an entry, so a cancelled touch sends nothing.
    releaseButton(event.pointer);
  }

  void releaseButton(std::int64_t pointer) {
    auto it = _downButtons.find(pointer);
    if (it == _downButtons.end()) return;
    const PointerButton button = it->second;
    _downButtons.erase(it);
    controller()._setPointerButtonState(button, false);
  }

  void onPointerSignal(const PointerEvent& event) {
    if (event.signalKind != ui::PointerSignalKind::scroll) return;
    sendScroll(Webview::_wheelScrollDelta(event.scrollDelta));
  }

  void onPanZoomUpdate(const PointerEvent& event) {
    sendScroll(Webview::_trackpadScrollDelta(event.panDelta));
  }

  void sendScroll(Webview::ScrollDelta delta) { controller()._setScrollDelta(delta.dx, delta.dy); }

  // ---- Surface size ----

  runtime::Pending<void> _reportSurfaceSize() {
    auto self = shared_from_this();  // the wait below may outlive the view
    const std::optional<ui::LayoutBox> box = _surfaceKey.box();
    if (!box) co_return;
    const double ratio = box->devicePixelRatio;
    co_await controller()._readySignal();
    // Removed meanwhile, or disposed before it was ever initialized.
    if (!isAttached() || !controller().value().isInitialized) co_return;
    const std::optional<ui::LayoutBox> now = _surfaceKey.box();
    if (!now) co_return;
    controller().setSize(now->size, ratio);
  }

  ui::GlobalKey _surfaceKey;
  std::map<std::int64_t, PointerButton> _downButtons;
  PointerDeviceKind _lastPointerKind = PointerDeviceKind::unknown;
  graphics::MouseCursor _currentCursor = graphics::MouseCursor::basic;
  std::optional<runtime::Subscription> _cursorSubscription;
};

}  // namespace

Webview::Webview(std::shared_ptr<WebviewController> controller,
                 graphics::FilterQuality filterQuality, ui::ElementKey key)
    : StatefulElement(std::move(key)),
      controller(std::move(controller)),
      filterQuality(filterQuality) {
  if (!this->controller) throw StateError("Webview needs a controller");
}

std::shared_ptr<ui::State> Webview::createState() const {
  return std::make_shared<WebviewState>();
}

PointerButton Webview::_getButton(int buttons) {
  switch (buttons) {
    case ui::kPrimaryButton:
      return PointerButton::primary;
    case ui::kSecondaryButton:
      return PointerButton::secondary;
    case ui::kTertiaryButton:
      return PointerButton::tertiary;
    default:
      return PointerButton::none;
  }
}

Webview::ScrollDelta Webview::_wheelScrollDelta(Offset scrollDelta) {
  return {-scrollDelta.x, -scrollDelta.y};
}

Webview::ScrollDelta Webview::_trackpadScrollDelta(Offset panDelta) {
  if (std::abs(panDelta.x) > std::abs(panDelta.y)) return {-panDelta.x, 0};
  return {0, panDelta.y};
}

}  // namespace qv::shell
