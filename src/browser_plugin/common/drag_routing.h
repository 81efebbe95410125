#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "host/file_drag.h"

namespace qv::browser_plugin {

using host::DragStep;

// Which view hears which step while a drag moves over the window: the desktop tells one drag
// for the whole window, each view must hear its own enter, over and leave or drop, and a view
// the drag leaves for another (or for the window's own painting) must hear it leave.
class DragRouting {
 public:
  struct Send {
    std::int64_t view;
    DragStep step;
    bool operator==(const Send&) const = default;
  };

  // The steps to send, in order, when the desktop's drag takes `step` at a point showing
  // `view` (none: no view there).
  std::vector<Send> route(DragStep step, std::optional<std::int64_t> view);
  // The view refused the drag or has gone: it hears nothing more of it, not even a leave.
  void forget(std::int64_t view);
  std::optional<std::int64_t> current() const { return current_; }

 private:
  std::optional<std::int64_t> current_;
};

}  // namespace qv::browser_plugin
