#pragma once

// What the demo and test flavours add around the Linux program's production pieces, so that
// scripts can watch and drive the whole program. The program links one of two libraries: the
// release flavour's adds nothing and reads no environment, so no production class changes
// shape between the flavours.

#include <memory>

#include "browser_plugin/chromium/devtools_transport.h"
#include "browser_plugin/chromium/engine_flags.h"
#include "browser_plugin/common/page_prompts.h"
#include "platform/connectivity.h"

namespace qv::desktop {
class QtWindowHost;
}
namespace qv::ui {
class UiRuntime;
}

namespace qv::hooks {

// What watches or drives the window; the program drops it before the window.
class WindowWatch {
 public:
  virtual ~WindowWatch() = default;
};

class LinuxHooks {
 public:
  // The flavour's hooks. They outlive everything they are given.
  static std::unique_ptr<LinuxHooks> make();
  virtual ~LinuxHooks() = default;

  // Before the engine starts: more engine arguments.
  virtual void adjustLaunch(browser_plugin::EngineLaunchOptions& launch) = 0;
  // Each connection to the engine, as the plugin will use it.
  virtual std::unique_ptr<browser_plugin::DevToolsTransport> wrapTransport(
      std::unique_ptr<browser_plugin::DevToolsTransport> transport) = 0;
  // Stands in for the desktop's default browser; null: the desktop's.
  virtual browser_plugin::ExternalOpener* opener() = 0;
  // Stands in for the desktop's file chooser; null: the desktop's.
  virtual browser_plugin::FileChooser* fileChooser() = 0;
  // A source for the shell to watch instead of the system's, which it borrows; null: the
  // system's. The hooks may drive it until it goes.
  virtual std::unique_ptr<platform::ConnectivitySource> replaceConnectivity(
      platform::ConnectivitySource& system) = 0;
  // The shell's root is set; the window shows next.
  virtual void beforeShow(ui::UiRuntime& ui) = 0;
  // The window was asked to show; null when nothing watches it.
  virtual std::unique_ptr<WindowWatch> afterShow(desktop::QtWindowHost& window) = 0;
};

}  // namespace qv::hooks
