#pragma once

#include "browser_plugin/webview2/adapter/webview2_sdk.h"

namespace qv::browser_plugin::webview2 {

enum class Visibility { hidden, shown };

// What the window offers for showing browser views: their visuals go into its DirectComposition
// tree, under a layer above what the window paints itself. The window outlives the views.
class CompositionHost {
 public:
  virtual ~CompositionHost() = default;
  // The views' parent: their input is sent relative to it and focus returns to it.
  virtual HWND window() const = 0;
  virtual IDCompositionDevice& device() = 0;
  virtual IDCompositionVisual& viewLayer() = 0;
};

}  // namespace qv::browser_plugin::webview2
