#pragma once

// The files a drag from the desktop carries, as a page may be given them.

#include <string>
#include <vector>

class QMimeData;

namespace qv::desktop {

// The drag's files of this machine, as absolute UTF-8 paths in the drag's order: file URLs
// with no host (or localhost), no query or fragment, naming a path the system could open and
// the engine's protocol can carry. Other URLs and text are left out. None when none is left, or
// when there are more than host::kMaxDraggedFiles.
std::vector<std::string> draggedFiles(const QMimeData* data);

}  // namespace qv::desktop
