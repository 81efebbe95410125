#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/window_state.h"

namespace qv::browser_plugin {

// The window fills its monitor for the page that entered full screen last, and comes back when
// that page leaves full screen or goes. UI thread only.
class WindowFillOwner {
 public:
  // fill: tells the window; may be null (nothing to fill).
  explicit WindowFillOwner(std::function<void(host::WindowFill)> fill) : fill_(std::move(fill)) {}

  // The page with this texture id entered full screen (true) or left it (false).
  void changed(std::int64_t page, bool fullScreen);
  // The page went.
  void gone(std::int64_t page) { changed(page, false); }
  std::optional<std::int64_t> owner() const { return owner_; }

 private:
  std::function<void(host::WindowFill)> fill_;
  std::optional<std::int64_t> owner_;
};

}  // namespace qv::browser_plugin
