#pragma once

#include <memory>

#include "app/linux/data_folder.h"
#include "toolkit/channels/messenger.h"

namespace qv::desktop {
class QtWindowHost;
}
namespace qv::hooks {
class LinuxHooks;
}

// The Linux program's browser: the Chromium plugin on the native side of the channels,
// drawing into the Qt window, with the desktop's dialogs, opener and file choosers.
namespace qv::app {

// Whatever serves the browser channels for this process; it lives as long as the handle.
class BrowserPluginHandle {
 public:
  virtual ~BrowserPluginHandle() = default;
  // Sets the engine to make the first page now, ahead of the shell's asking.
  virtual void makeFirstPage() = 0;
};

// The browser engine, launched before anything else: it takes the longest of everything at
// start-up, and needs nothing of the window. Its plugin takes it over.
class EarlyEngine {
 public:
  virtual ~EarlyEngine() = default;
};
// A launch that fails leaves the plugin to try again and report it; so does a data folder that
// cannot be used. The hooks outlive the engine and the plugin.
std::unique_ptr<EarlyEngine> launchEngineEarly(hooks::LinuxHooks& hooks, const DataFolder& data);

// Registers the browser plugin on the native side of the messenger, drawing into the window;
// `engine` is launchEngineEarly's.
std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost& window,
                                                        std::unique_ptr<EarlyEngine> engine,
                                                        hooks::LinuxHooks& hooks);

}  // namespace qv::app
