#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "browser_plugin/chromium/engine_session.h"
#include "host/window_state.h"

namespace qv::browser_plugin {

// The engine's own window of one page, which is how the engine tells a page that it is hidden
// and that it lost the focus: minimised, the page is both. A page whose desktop window only
// lost the focus must still show and draw, so while its engine window is minimised for that, a
// second session of the page holds it visible the way a capture does.
class PageWindow {
 public:
  PageWindow() = default;
  ~PageWindow();
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // The page on a new engine, in a window that is not minimised; the desktop window's state is
  // applied to it at once.
  void attached(std::shared_ptr<EngineSession> engine, std::string targetId, std::string sessionId,
                std::int64_t windowId);
  void detached();

  void setShown(host::WindowShown shown);
  void setFocus(host::WindowFocus focus);

 private:
  void apply();
  void attachKeeper();
  void hold();

  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  host::WindowShown shown_ = host::WindowShown::shown;
  host::WindowFocus focus_ = host::WindowFocus::focused;

  std::shared_ptr<EngineSession> engine_;
  std::string targetId_;
  std::string sessionId_;
  std::int64_t windowId_ = -1;
  bool minimised_ = false;  // the engine window's state as last set
  // The second session, which keeps the page visible while its focus emulation is on.
  enum class Keeper { none, attaching, ready, enabling, holding, failed };
  Keeper keeper_ = Keeper::none;
  std::string keeperSession_;
};

}  // namespace qv::browser_plugin
