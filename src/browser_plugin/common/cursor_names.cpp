/*
 * Holds cursor names to the fixed table.
 */
#include "browser_plugin/common/cursor_names.h"

#include <algorithm>

namespace qv::browser_plugin {

std::string_view knownCursorName(std::string_view name) {
  auto it = std::find(kCursorNames.begin(), kCursorNames.end(), name);
  // The view returned points at constant text, not into the argument.
  return it == kCursorNames.end() ? kFallbackCursor : *it;
}

}  // namespace qv::browser_plugin
