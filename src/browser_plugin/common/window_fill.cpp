/*
 * Keeps one owner of the full-screen window: if page 1 enters and then page 2, the window is told
 * once, and page 1 leaving changes nothing.
 */
#include "browser_plugin/common/window_fill.h"

namespace qv::browser_plugin {

void WindowFillOwner::changed(std::int64_t page, bool fullScreen) {
  if (fullScreen) {
    const bool filled = owner_.has_value();
    owner_ = page;
    if (!filled && fill_) fill_(host::WindowFill::fullScreen);
    return;
  }
  if (owner_ != page) return;
  owner_.reset();
  if (fill_) fill_(host::WindowFill::windowed);
}

}  // namespace qv::browser_plugin
