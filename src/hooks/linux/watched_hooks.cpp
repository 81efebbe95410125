// The demo and test flavours' hooks: what scripts use to watch and drive the whole program,
// each switched on by an environment variable.

#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include <QCoreApplication>

#include "hooks/common/connectivity_override.h"
#include "hooks/common/startup_reports.h"
#include "hooks/linux/driven_file_chooser.h"
#include "hooks/linux/linux_hooks.h"
#include "hooks/linux/logged_transport.h"
#include "hooks/linux/window_driver.h"
#include "hooks/linux/window_screenshots.h"

namespace qv::hooks {
namespace {

// Notes each address instead of starting a browser, for tests that read what would open.
class OpenedLog final : public browser_plugin::ExternalOpener {
 public:
  explicit OpenedLog(std::string path) : path_(std::move(path)) {}
  void open(const std::string& url) override { std::ofstream(path_, std::ios::app) << url << "\n"; }

 private:
  std::string path_;
};

class Watch final : public WindowWatch {
 public:
  std::unique_ptr<WindowScreenshots> screenshots;
  std::unique_ptr<WindowDriver> driver;
};

class WatchedHooks final : public LinuxHooks {
 public:
  void adjustLaunch(browser_plugin::EngineLaunchOptions& launch) override {
    // The demo sends the service's names to the local stand-in and trusts only its
    // certificate: one engine argument per line of the file `scripts/standin flags` wrote.
    if (const char* path = std::getenv("QV_DEMO_ENGINE_FLAGS")) {
      std::ifstream in(path);
      for (std::string line; std::getline(in, line);) {
        if (!line.empty()) launch.extraArguments.push_back(line);
      }
    }
  }

  std::unique_ptr<browser_plugin::DevToolsTransport> wrapTransport(
      std::unique_ptr<browser_plugin::DevToolsTransport> transport) override {
    if (const char* log = std::getenv("QV_DEMO_PIPE_LOG")) {
      return std::make_unique<LoggedTransport>(std::move(transport), log);
    }
    return transport;
  }

  browser_plugin::ExternalOpener* opener() override {
    if (const char* log = std::getenv("QV_DEMO_OPENED_LOG"); log != nullptr && !opened_) {
      opened_ = std::make_unique<OpenedLog>(log);
    }
    return opened_.get();
  }

  browser_plugin::FileChooser* fileChooser() override { return driven() ? &files_ : nullptr; }

  std::unique_ptr<platform::ConnectivitySource> replaceConnectivity(
      platform::ConnectivitySource& system) override {
    // A driven program can be told to go offline without touching the computer's network.
    if (!driven()) return nullptr;
    auto replaced = std::make_unique<ConnectivityOverride>(system);
    connectivity_ = replaced.get();
    return replaced;
  }

  void beforeShow(ui::UiRuntime& ui) override {
    reportFirstFrameIfAsked(ui, [] { QCoreApplication::exit(0); });
  }

  std::unique_ptr<WindowWatch> afterShow(desktop::QtWindowHost& window) override {
    auto watch = std::make_unique<Watch>();
    // Pictures of the window hold the page's content: never in a release build.
    watch->screenshots = WindowScreenshots::fromEnvironment(window);
    watch->driver = WindowDriver::fromEnvironment(window, watch->screenshots.get());
    if (auto* driver = watch->driver.get()) {
      driver->addCommand("choose-files", [this](std::string_view words) {
        files_.answer(DrivenFileChooser::pathList(words));
        return std::string();
      });
      driver->addCommand("choose-cancel", [this](std::string_view) {
        files_.answer(std::nullopt);
        return std::string();
      });
      if (auto* connectivity = connectivity_) {
        driver->addCommand("connectivity", [connectivity](std::string_view words) {
          forceFromWords(*connectivity, words);
          return std::string();
        });
      }
    }
    return watch;
  }

 private:
  static bool driven() { return std::getenv("QV_DRIVE_FIFO") != nullptr; }

  std::unique_ptr<OpenedLog> opened_;
  DrivenFileChooser files_;
  // Owned by the program, which drops the window's watch, and with it the driver, first.
  ConnectivityOverride* connectivity_ = nullptr;
};

}  // namespace

std::unique_ptr<LinuxHooks> LinuxHooks::make() {
  return std::make_unique<WatchedHooks>();
}

}  // namespace qv::hooks
