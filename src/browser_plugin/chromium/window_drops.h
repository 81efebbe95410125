#pragma once

// Files dragged from another program over the window, to the page seen under them.

#include <cstdint>
#include <functional>
#include <optional>

#include "browser_plugin/common/drag_routing.h"
#include "host/file_drag.h"
#include "toolkit/graphics/geometry.h"

namespace qv::browser_plugin {

// One drag over the whole window, as the window tells it, made into each view's own drag by
// the rule of DragRouting. UI thread only.
class WindowDrops {
 public:
  // A view a point of the window shows, with the point in the view's own pixels.
  struct Spot {
    std::int64_t textureId = 0;
    graphics::Offset point;
  };
  // None where the window's own painting is on top, or no view is.
  using SpotAt = std::function<std::optional<Spot>(graphics::Offset window)>;

  // The views are borrowed for the object's life.
  WindowDrops(host::FileDropTarget& views, SpotAt spotAt)
      : views_(views), spotAt_(std::move(spotAt)) {}

  // `drag.point` in the window's logical pixels. Accepted when the view under the point takes
  // the drag; a view that refuses it is out of this drag, and hears no leave.
  host::DropAnswer drag(const host::FileDrag& drag);

 private:
  host::FileDropTarget& views_;
  SpotAt spotAt_;
  DragRouting routing_;
};

}  // namespace qv::browser_plugin
