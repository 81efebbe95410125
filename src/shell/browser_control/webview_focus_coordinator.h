#pragma once

// Keyboard focus between the native browser and the shell's own UI, decided in favour of
// the shell: whenever an editable text field of the shell holds primary focus, or a pointer
// goes down anywhere in the window outside a browser view, the native browser is asked to
// give keyboard focus back to the window. Focus is never handed to the browser.
//
// Process-wide, static members only, UI thread only. Browser views register while they are
// attached and claim every pointer that goes down on their texture; the pointer handler
// and the focus listener are installed in the UI runtime while at least one view is
// registered.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "shell/browser_control/webview.h"
#include "toolkit/runtime/stream.h"
#include "toolkit/ui/handler_list.h"
#include "toolkit/ui/pointer_event.h"

namespace qv::shell {

class WebviewFocusCoordinator {
 public:
  // What the coordinator reads from a registered browser view: the controller of the view's
  // current configuration, or null once its owner has let it go.
  class View {
   public:
    virtual std::shared_ptr<WebviewController> focusController() const = 0;

   protected:
    ~View() = default;
  };

  WebviewFocusCoordinator() = delete;

  // At the view's first attach and at its removal. The view is held by reference between
  // the two; it must unregister before it goes away.
  static void registerView(View& view);
  static void unregisterView(View& view);
  // At every pointer-down on a view's texture, before the view sends anything for it.
  static void claimPointer(std::int64_t pointer);

  // ---- Browser-control module only (and its tests) ----

  static void _handlePointerEvent(const ui::PointerEvent& event);
  // `source` is the controller whose "focus" event this is.
  static void _handleNativeFocusChanged(WebviewController& source, bool hasFocus);
  static void _handleUiFocusChange();
  static void _releaseNativeFocusIfHeld();
  static bool _uiTextInputHasPrimaryFocus();

  static std::size_t _instanceCount() { return _instances.size(); }
  static const std::set<std::int64_t>& _claimed() { return _claimedPointers; }
  static bool _handlersInstalled() { return _globalHandlersInstalled; }

 private:
  // Registered views, in registration order.
  inline static std::vector<View*> _instances;
  // Pointers that went down on a view and whose down the global handler has not seen yet.
  inline static std::set<std::int64_t> _claimedPointers;
  inline static std::map<View*, runtime::Subscription> _nativeFocusSubscriptions;
  inline static bool _globalHandlersInstalled = false;
  inline static ui::HandlerId pointerHandlerId_ = 0;
  inline static ui::HandlerId focusListenerId_ = 0;
};

}  // namespace qv::shell
