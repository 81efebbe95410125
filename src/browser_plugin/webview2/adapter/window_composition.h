#pragma once

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/composition_host.h"

namespace qv::browser_plugin::webview2 {

// A composition tree of its own on the window, for a window that has none: its target is
// topmost, so the views sit above everything the window paints.
class WindowComposition final : public CompositionHost {
 public:
  // Throws HResultError when the system cannot compose on the window.
  explicit WindowComposition(HWND window);

  HWND window() const override { return window_; }
  IDCompositionDevice& device() override { return *device_.get(); }
  IDCompositionVisual& viewLayer() override { return *layer_.get(); }

 private:
  HWND window_;
  ComPtr<IDCompositionDevice> device_;
  ComPtr<IDCompositionTarget> target_;
  ComPtr<IDCompositionVisual> layer_;
};

}  // namespace qv::browser_plugin::webview2
