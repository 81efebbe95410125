#pragma once

#include <memory>

#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/adapter/composition_host.h"
#include "browser_plugin/webview2/channels/browser_instance.h"

namespace qv::browser_plugin::webview2 {

// One view's visual in the window's composition tree: where the browser draws, placed over
// the rectangle where the window paints the view, and taken out of the tree while anything
// else paints over that rectangle.
class ViewVisual {
 public:
  explicit ViewVisual(std::shared_ptr<CompositionHost> host);
  ~ViewVisual();
  ViewVisual(const ViewVisual&) = delete;
  ViewVisual& operator=(const ViewVisual&) = delete;

  // What the browser's root visual targets.
  IUnknown* target() const { return visual_.get(); }
  void moveTo(PixelPoint origin);
  // Shows what changed in the tree, such as a browser's root visual set on the target.
  void commit();
  void show(Visibility visibility);

 private:
  std::shared_ptr<CompositionHost> host_;
  ComPtr<IDCompositionVisual> visual_;
  Visibility visibility_ = Visibility::hidden;
};

}  // namespace qv::browser_plugin::webview2
