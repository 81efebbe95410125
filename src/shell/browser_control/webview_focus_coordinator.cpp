/*
 * Settles which side keeps the keyboard by asking a native browser to let go of it. Three event
 * sources lead here: the focus stream of each registered view's controller, the runtime's global
 * pointer handler and its focus listener. The first releases the controller that reported focus,
 * while the other two search the registered views for a holder. A claim has to arrive before the
 * global handler sees the same pointer-down, or that click takes focus from the view it landed on.
 */
#include "shell/browser_control/webview_focus_coordinator.h"

#include <algorithm>
#include <utility>

#include "toolkit/ui/focus.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::shell {

void WebviewFocusCoordinator::registerView(View& view) {
  if (std::find(_instances.begin(), _instances.end(), &view) == _instances.end()) {
    _instances.push_back(&view);
  }
  if (auto controller = view.focusController()) {
    // The listener keeps the controller weakly, so a subscription stored here does not extend its
    // life once the owner has dropped it.
    auto subscription = controller->onFocusChanged().listen(
        [weak = std::weak_ptr<WebviewController>(controller)](const bool& hasFocus) {
          if (auto source = weak.lock()) _handleNativeFocusChanged(*source, hasFocus);
        });
    // try_emplace leaves an existing entry untouched, so a repeated registration ends up with the
    // newer subscription and cancels the older one.
    auto [it, inserted] = _nativeFocusSubscriptions.try_emplace(&view, subscription);
    if (!inserted) {
      // Registered twice: one subscription per view, or every event would be handled twice.
      std::exchange(it->second, std::move(subscription)).cancel().ignore();
    }
  }

  if (!_globalHandlersInstalled) {
    auto& runtime = ui::UiRuntime::instance();
    _globalHandlersInstalled = true;
    pointerHandlerId_ = runtime.addGlobalPointerHandler(&_handlePointerEvent);
    focusListenerId_ = runtime.focus().addListener(&_handleUiFocusChange);
  }
}

void WebviewFocusCoordinator::unregisterView(View& view) {
  std::erase(_instances, &view);
  if (auto it = _nativeFocusSubscriptions.find(&view); it != _nativeFocusSubscriptions.end()) {
    // Taken out of the map before it is cancelled, so the entry is already gone while cancel()
    // runs.
    auto subscription = std::move(it->second);
    _nativeFocusSubscriptions.erase(it);
    subscription.cancel().ignore();
  }

  if (_instances.empty() && _globalHandlersInstalled) {
    _globalHandlersInstalled = false;
    // A claim left over from the last view would exempt a later pointer-down that reuses the same
    // id.
    _claimedPointers.clear();
    // The UI runtime may already be gone at shutdown, and then there is nothing to remove the
    // handlers from.
    if (ui::UiRuntime::hasInstance()) {
      auto& runtime = ui::UiRuntime::instance();
      runtime.removeGlobalPointerHandler(pointerHandlerId_);
      runtime.focus().removeListener(focusListenerId_);
    }
  }
}

void WebviewFocusCoordinator::claimPointer(std::int64_t pointer) {
  _claimedPointers.insert(pointer);
}

void WebviewFocusCoordinator::_handlePointerEvent(const ui::PointerEvent& event) {
  if (event.type != ui::PointerEventType::down) return;
  // A claimed pointer went down on a browser view, which keeps its focus.
  if (_claimedPointers.erase(event.pointer) > 0) return;
  _releaseNativeFocusIfHeld();
}

void WebviewFocusCoordinator::_handleNativeFocusChanged(WebviewController& source, bool hasFocus) {
  // The event's flag is enough; _hasNativeFocus is not consulted.
  if (hasFocus && _uiTextInputHasPrimaryFocus()) source.releaseFocus();
}

void WebviewFocusCoordinator::_handleUiFocusChange() {
  if (_uiTextInputHasPrimaryFocus()) _releaseNativeFocusIfHeld();
}

void WebviewFocusCoordinator::_releaseNativeFocusIfHeld() {
  for (View* view : _instances) {
    auto controller = view->focusController();
    if (controller && controller->_hasNativeFocus()) {
      // Never awaited; the controller drops the channel's failures.
      controller->releaseFocus();
      return;
    }
  }
}

bool WebviewFocusCoordinator::_uiTextInputHasPrimaryFocus() {
  if (!ui::UiRuntime::hasInstance()) return false;
  const ui::FocusNode* holder = ui::UiRuntime::instance().focus().primaryFocus();
  if (holder == nullptr) return false;
  const ui::BuildScope* context = holder->context();
  // An ancestor search needs a context that is still in the tree, so a detached holder counts as
  // no text input.
  if (context == nullptr || !context->isAttached()) return false;
  // The holder itself is not looked at: an editable field keeps its focus node below it.
  return context->findAncestorState<ui::EditableTextFieldState>() != nullptr;
}

}  // namespace qv::shell
