#pragma once

#include <oleidl.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "browser_plugin/common/drag_routing.h"
#include "browser_plugin/webview2/adapter/com_ptr.h"
#include "browser_plugin/webview2/channels/browser_instance.h"

namespace qv::browser_plugin::webview2 {

// The view a point of the window's client area shows, and the point in the view's own pixels
// (device pixels both).
struct DropSpot {
  std::int64_t textureId = 0;
  PixelPoint point;
};

// What a drag over the window can reach; the window's owner provides it.
class DropViews {
 public:
  virtual ~DropViews() = default;
  // None where the window's own painting is on top, or no view is.
  virtual std::optional<DropSpot> spotAt(POINT client) = 0;
  // Throws HResultError as the runtime fails, and for a view that has gone.
  virtual void drag(std::int64_t textureId, DragStep step, IDataObject* data, DWORD keys,
                    PixelPoint point, DWORD& effect) = 0;
};

// The window's drop target: another program's drag over the window reaches the page seen
// under it, and only that; over the shell's own screens it is refused. The system holds the
// target as long as it likes, so the views are held weakly: once they are gone every drag is
// refused.
ComPtr<IDropTarget> makeViewDropTarget(HWND window, std::weak_ptr<DropViews> views);

}  // namespace qv::browser_plugin::webview2
