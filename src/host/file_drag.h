#pragma once

// Files dragged from the desktop over the window, between the window and a browser whose page
// shows where they are.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/graphics/geometry.h"

namespace qv::host {

// A step of a drag from another program over the window, as the desktop tells it.
enum class DragStep { enter, over, leave, drop };
// Whether the files may drop where the drag is now.
enum class DropAnswer { refused, accepted };

// A drag holding more files than this is refused whole: a page never gets part of what the
// user picked.
inline constexpr std::size_t kMaxDraggedFiles = 1000;
// No path the system opens is longer (PATH_MAX).
inline constexpr std::size_t kMaxDraggedPathBytes = 4096;

struct FileDrag {
  DragStep step = DragStep::over;
  // Logical pixels: of the window from the window, of the view's own picture to a view.
  graphics::Offset point;
  // Absolute local paths, UTF-8; none with a leave.
  std::vector<std::string> paths;
  friend bool operator==(const FileDrag&, const FileDrag&) = default;
};

// Where the pages hear files dragged over their views. UI thread only.
class FileDropTarget {
 public:
  virtual ~FileDropTarget() = default;
  // The drag at a point of the view that shows texture `textureId`; refused when no page that
  // can take it shows there.
  virtual DropAnswer fileDrag(std::int64_t textureId, const FileDrag& drag) = 0;
};

}  // namespace qv::host
