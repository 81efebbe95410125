/*
 * Shows a native browser's texture as a UI element and feeds input back to its controller. On
 * attach the state schedules a first size report, follows the page's cursor and registers for
 * focus coordination; on removal it undoes the last two. Pointer events pass through one adapter
 * that locks the state and the controller afresh for each event, then go to a member handler.
 * Mouse input becomes a cursor position plus button changes, touch becomes contact updates, and
 * wheel and trackpad become scroll deltas whose signs the static helpers set.
 */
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
#include "toolkit/ui/semantics.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::shell {
namespace {

using graphics::Offset;
using ui::PointerDeviceKind;
using ui::PointerEvent;

// Stream, frame and pointer callbacks hold this state weakly, so they do not extend its life; a
// size report in progress does hold it until it finishes.
class WebviewState final : public ui::StateOf<Webview>, public WebviewFocusCoordinator::View {
 public:
  void onAttach() override {
    // The first report waits for the first frame, when the view has been laid out.
    ui::UiRuntime::instance().addAfterFrameCallback([weak = weakSelf()] {
      if (auto self = weak.lock()) self->_reportSurfaceSize();
    });
    if (const auto c = controller()) {
      _cursorSubscription =
          c->_cursor().listen([weak = weakSelf()](const graphics::MouseCursor& cursor) {
            auto self = weak.lock();
            // The cursor is stored inside the rebuild callback, so the next build passes the new
            // one to the cursor region.
            if (self) self->rebuild([&] { self->_currentCursor = cursor; });
          });
    }
    WebviewFocusCoordinator::registerView(*this);
  }

  void onRemove() override {
    WebviewFocusCoordinator::unregisterView(*this);
    // The member is emptied before the cancel, so a cancelled subscription is never left stored
    // here.
    if (_cursorSubscription) std::exchange(_cursorSubscription, std::nullopt)->cancel().ignore();
  }

  ui::ElementPtr build(ui::BuildScope&) override {
    // Covers layout changes after the first frame; each one starts its own size report.
    auto onSizeChanged = [weak = weakSelf()](graphics::Size) {
      if (auto self = weak.lock()) self->_reportSurfaceSize();
    };
    // The key sits on the outermost box, which exists even while the inside is still an empty
    // placeholder, so a report can measure the view before the controller is ready.
    return ui::Box::unbounded(ui::make<ui::SizeWatcher>(std::move(onSizeChanged), _buildInner()),
                              _surfaceKey);
  }

  std::shared_ptr<WebviewController> focusController() const override { return controller(); }

 private:
  using Handler = void (WebviewState::*)(WebviewController&, const PointerEvent&);

  // Null once the owner has let the controller go; the view then sends nothing.
  std::shared_ptr<WebviewController> controller() const {
    return configuration().controller.lock();
  }

  std::weak_ptr<WebviewState> weakSelf() {
    return std::static_pointer_cast<WebviewState>(shared_from_this());
  }

  ui::ElementPtr _buildInner() {
    const auto c = controller();
    // The texture id is read further down only once the controller is initialized; until then no
    // pointer listener is built either.
    if (!c || !c->value().isInitialized) return ui::make<ui::Box>(std::nullopt, std::nullopt);
    // Turns a member function into an event callback. Both locks are taken per event, because the
    // built element can still deliver events after the state or the controller has gone; such
    // events are dropped.
    auto on = [weak = weakSelf()](Handler handler) {
      return [weak, handler](const PointerEvent& event) {
        auto self = weak.lock();
        if (!self) return;
        if (auto c = self->controller()) ((*self).*handler)(*c, event);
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
            pageSemantics(c->_textureId(), ui::make<ui::TextureView>(
                                               c->_textureId(), configuration().filterQuality))));
  }

  // Where the page shows: the window host puts the page's own tree for readers there.
  static ui::ElementPtr pageSemantics(std::int64_t textureId, ui::ElementPtr view) {
    ui::SemanticsProperties page;
    page.role = ui::SemanticsRole::webView;
    page.textureId = textureId;
    return ui::make<ui::Semantics>(std::move(page), std::move(view));
  }

  // ---- Pointer input ----

  static bool isTouch(const PointerEvent& event) { return event.kind == PointerDeviceKind::touch; }

  void onPointerDown(WebviewController& c, const PointerEvent& event) {
    // Claimed for touch as well as mouse, and ahead of any command to the controller, so the
    // coordinator leaves the view's focus alone for this press.
    WebviewFocusCoordinator::claimPointer(event.pointer);
    _lastPointerKind = event.kind;
    if (isTouch(event)) {
      c._setPointerUpdate(WebviewPointerEventKind::down, event.pointer, event.localPosition,
                          event.size, event.pressure);
      return;
    }
    // The position goes out before the button, so the press lands where the pointer is now and not
    // at the last reported place.
    c._setCursorPos(event.localPosition);
    const PointerButton button = Webview::_getButton(event.buttons);
    // Remembered per pointer because the release takes its button from here and not from the later
    // event. A press with buttons = 2 stores secondary, and the matching up or cancel then
    // releases secondary.
    _downButtons[event.pointer] = button;
    c._setPointerButtonState(button, true);
  }

  void onPointerMove(WebviewController& c, const PointerEvent& event) {
    _lastPointerKind = event.kind;
    if (isTouch(event)) {
      c._setPointerUpdate(WebviewPointerEventKind::update, event.pointer, event.localPosition,
                          event.size, event.pressure);
      return;
    }
    // A drag needs no button information here: the press was already reported, and it stays in
    // force until releaseButton runs.
    c._setCursorPos(event.localPosition);
  }

  void onPointerUp(WebviewController& c, const PointerEvent& event) {
    _lastPointerKind = event.kind;
    if (isTouch(event)) {
      c._setPointerUpdate(WebviewPointerEventKind::up, event.pointer, event.localPosition,
                          event.size, event.pressure);
      return;
    }
    releaseButton(c, event.pointer);
  }

  void onPointerHover(WebviewController& c, const PointerEvent& event) {
    // A touch screen's synthesized hovers would move the page's mouse.
    if (_lastPointerKind != PointerDeviceKind::touch) c._setCursorPos(event.localPosition);
  }

  // A cancelled mouse press still has to be released, or the page would go on seeing the button as
  // held.
  void onPointerCancel(WebviewController& c, const PointerEvent& event) {
    _lastPointerKind = event.kind;
    // Touch contacts never have an entry, so a cancelled touch sends nothing.
    releaseButton(c, event.pointer);
  }

  void releaseButton(WebviewController& c, std::int64_t pointer) {
    auto it = _downButtons.find(pointer);
    // The entry is erased on first use, so an up followed by a cancel for the same pointer sends a
    // single release.
    if (it == _downButtons.end()) return;
    const PointerButton button = it->second;
    _downButtons.erase(it);
    c._setPointerButtonState(button, false);
  }

  void onPointerSignal(WebviewController& c, const PointerEvent& event) {
    // Other signal kinds carry no scroll for the page and are ignored.
    if (event.signalKind != ui::PointerSignalKind::scroll) return;
    const Webview::ScrollDelta d = Webview::_wheelScrollDelta(event.scrollDelta);
    c._setScrollDelta(d.dx, d.dy);
  }

  void onPanZoomUpdate(WebviewController& c, const PointerEvent& event) {
    const Webview::ScrollDelta d = Webview::_trackpadScrollDelta(event.panDelta);
    c._setScrollDelta(d.dx, d.dy);
  }

  // ---- Surface size ----

  runtime::Pending<void> _reportSurfaceSize() {
    auto self = shared_from_this();  // the wait below may outlive the view
    const std::optional<ui::LayoutBox> box = _surfaceKey.box();
    // Nothing has been laid out under the key, so there is no size to report.
    if (!box) co_return;
    const double ratio = box->devicePixelRatio;
    if (auto c = controller()) {
      // Only the signal is held across the wait, never the controller.
      runtime::Pending<void> ready = c->_readySignal();
      c.reset();
      co_await std::move(ready);
    } else {
      co_return;
    }
    // Removed meanwhile, or disposed before it was ever initialized.
    if (!isAttached()) co_return;
    // Locked again because the reference was given up before the wait, and the owner may have
    // dropped the controller since.
    const auto c = controller();
    if (!c || !c->value().isInitialized) co_return;
    // The box is looked up again after the wait; if it has gone, the report ends without sending
    // anything.
    const std::optional<ui::LayoutBox> now = _surfaceKey.box();
    if (!now) co_return;
    c->setSize(now->size, ratio);
  }

  ui::GlobalKey _surfaceKey;
  // Mouse-path presses still waiting for their up or cancel, keyed by pointer id.
  std::map<std::int64_t, PointerButton> _downButtons;
  // Written by down, move, up and cancel, not by hover. It starts as unknown, so hovers that come
  // before any press still move the page's mouse.
  PointerDeviceKind _lastPointerKind = PointerDeviceKind::unknown;
  graphics::MouseCursor _currentCursor = graphics::MouseCursor::basic;
  std::optional<runtime::Subscription> _cursorSubscription;
};

}  // namespace

Webview::Webview(const std::shared_ptr<WebviewController>& controller,
                 graphics::FilterQuality filterQuality, ui::ElementKey key)
    : StatefulElement(std::move(key)), controller(controller), filterQuality(filterQuality) {
  // This tests the parameter, which hides the member of the same name. A null has to be caught
  // here, since the weak member could not later tell it from a controller whose owner let it go.
  if (!controller) throw StateError("Webview needs a controller");
}

std::shared_ptr<ui::State> Webview::createState() const {
  return std::make_shared<WebviewState>();
}

PointerButton Webview::_getButton(int buttons) {
  // The whole bit field is compared, not single bits: primary and secondary together are 1 | 2 =
  // 3, which matches no case and gives none.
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
  // Both axes are kept, unlike the trackpad path: (30, -100) becomes (-30, 100).
  return {-scrollDelta.x, -scrollDelta.y};
}

Webview::ScrollDelta Webview::_trackpadScrollDelta(Offset panDelta) {
  // The larger axis wins and the other is dropped. (-8, 3) gives (8, 0), while (5, 5) is a tie and
  // gives (0, 5).
  if (std::abs(panDelta.x) > std::abs(panDelta.y)) return {-panDelta.x, 0};
  return {0, panDelta.y};
}

}  // namespace qv::shell
