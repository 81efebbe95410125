#pragma once

#include <memory>

#include "toolkit/channels/messenger.h"

namespace qv::desktop {
class QtWindowHost;
class WindowDriver;
}  // namespace qv::desktop

namespace qv::shell {

// Whatever serves the browser channels for this process; it lives as long as the handle.
class BrowserPluginHandle {
 public:
  virtual ~BrowserPluginHandle() = default;
#ifdef QV_DEMO
  // The demo's driver answers the pages' file choosers ("choose-files PATH|PATH...",
  // "choose-cancel") from now on. Only the demo has a driver.
  virtual void driveFileChooser(desktop::WindowDriver& driver) = 0;
#endif
};

// Registers the browser plugin on the native side of the messenger, drawing into the window.
std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost& window);

}  // namespace qv::shell
