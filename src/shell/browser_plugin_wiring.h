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
  // Sets the engine to make the first page now, ahead of the shell's asking.
  virtual void makeFirstPage() = 0;
#ifdef QV_DEMO
  // The demo's driver answers the pages' file choosers ("choose-files PATH|PATH...",
  // "choose-cancel") from now on. Only the demo has a driver.
  virtual void driveFileChooser(desktop::WindowDriver& driver) = 0;
#endif
};

// The browser engine, launched before anything else: it takes the longest of everything at
// start-up, and needs nothing of the window. Its plugin takes it over.
class EarlyEngine {
 public:
  virtual ~EarlyEngine() = default;
};
// A launch that fails leaves the plugin to try again and report it.
std::unique_ptr<EarlyEngine> launchEngineEarly();

// Registers the browser plugin on the native side of the messenger, drawing into the window.
std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost& window,
                                                        std::unique_ptr<EarlyEngine> engine);

}  // namespace qv::shell
