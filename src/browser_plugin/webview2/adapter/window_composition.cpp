#include "browser_plugin/webview2/adapter/window_composition.h"

namespace qv::browser_plugin::webview2 {

WindowComposition::WindowComposition(HWND window) : window_(window) {
  // No rendering device: the views' content comes from the browser, not from us.
  check(DCompositionCreateDevice2(nullptr, __uuidof(IDCompositionDevice),
                                  reinterpret_cast<void**>(device_.put())),
        "DCompositionCreateDevice2");
  check(device_->CreateTargetForHwnd(window_, TRUE, target_.put()), "CreateTargetForHwnd");
  check(device_->CreateVisual(layer_.put()), "CreateVisual");
  check(target_->SetRoot(layer_.get()), "SetRoot");
  check(device_->Commit(), "Commit");
}

}  // namespace qv::browser_plugin::webview2
