// The process entry: registers the platform services, starts the toolkit on a Qt window and
// runs the shell's root view. The only place that knows the concrete pieces.

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/qt_event_loop.h"
#include "desktop/quit_signals.h"
#include "desktop/resources.h"
#include "desktop/window_host.h"
#ifdef QV_HOOKS
#include "desktop/window_driver.h"
#include "desktop/window_screenshots.h"
#endif
#include "platform/connectivity_override.h"
#include "platform/linux/connectivity_linux.h"
#include "platform/linux/registrations.h"
#include "platform/services.h"
#include "shell/browser_plugin_wiring.h"
#include "shell/screens/shell_environment.h"
#include "shell/shell_exit.h"
#include "shell/startup_reports.h"
#include "shell/utils/shell_services.h"
#include "shell/velmora_app.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/ui_runtime.h"

namespace {

using namespace qv;

#ifdef QV_DEMO
// "connectivity system" gives the computer's own reports back; otherwise the words name the
// kinds to report ("connectivity none" is offline).
std::string driveConnectivity(platform::ConnectivityOverride& connectivity,
                              std::string_view words) {
  if (words == "system") {
    connectivity.force(std::nullopt);
    return {};
  }
  std::vector<platform::ConnectivityKind> kinds;
  while (!words.empty()) {
    const auto end = words.find(' ');
    const std::string_view word = words.substr(0, end);
    words = end == std::string_view::npos ? std::string_view{} : words.substr(end + 1);
    if (word.empty()) continue;
    bool known = false;
    for (int k = 0; k <= static_cast<int>(platform::ConnectivityKind::other); ++k) {
      const auto kind = static_cast<platform::ConnectivityKind>(k);
      if (platform::connectivityKindName(kind) == word) {
        kinds.push_back(kind);
        known = true;
      }
    }
    if (!known) throw Error("unknown connectivity kind '" + std::string(word) + "'");
  }
  if (kinds.empty()) throw Error("name the kinds, or system");
  connectivity.force(std::move(kinds));
  return {};
}
#endif

}  // namespace

int main(int argc, char** argv) {
  // First of all: the engine's start is the longest wait of the program's start, and it needs
  // nothing of what follows.
  auto engine = shell::launchEngineEarly();
  platform::Services services;
  platform::linux_platform::installBaseServices(services);
  const auto registrations = platform::linux_platform::registrations();
  platform::registerServices(services, registrations, std::cout);
  shell::ShellServices::install(&services);

  QGuiApplication app(argc, argv);
  desktop::QtEventLoop loop;
  runtime::LoopScope loopScope(loop);
  if (const auto& font = desktop::loadIconFont(); font.status != desktop::IconFontStatus::loaded) {
    runtime::logLine(font.message);
  }
  desktop::QtWindowHost window(loop);
  ui::UiRuntime ui(window);
  window.setClient(ui);

  channels::Messenger messenger;
  auto browserPlugin = shell::startBrowserPlugin(messenger.native(), window, std::move(engine));
  platform::LinuxConnectivitySource systemConnectivity(loop);
  // The demo can be told to go offline without touching the computer's network.
  platform::ConnectivityOverride connectivity(systemConnectivity);
  const shell::ShellEnvironment environment{&messenger.shell(), &connectivity};
  shell::ShellEnvironment::install(&environment);

  shell::requestSystemAppearance();
  ui.setRoot(ui::make<shell::VelmoraApp>());
  shell::reportFirstFrameIfAsked(ui);
  // The engine, launched first of all, has been starting meanwhile; it is given its first page
  // once the window shows, which that work must not delay.
  ui.addAfterFrameCallback([&browserPlugin] { browserPlugin->makeFirstPage(); });
  window.show();
#ifdef QV_HOOKS
  // Pictures of the window for tests and the demo; never in a release build, for they hold
  // the page's content.
  auto screenshots = desktop::WindowScreenshots::fromEnvironment(window);
#endif
#ifdef QV_DEMO
  // Input from a test or soak script; only the demo flavour listens for it.
  auto driver = desktop::WindowDriver::fromEnvironment(window, screenshots.get());
  if (driver) {
    browserPlugin->driveFileChooser(*driver);
    driver->addCommand("connectivity", [&connectivity](std::string_view words) {
      return driveConnectivity(connectivity, words);
    });
  }
#endif
  // A logout or Ctrl+C ends the program as closing the window does.
  desktop::QuitSignals quitSignals([] { QGuiApplication::quit(); });
  const int status = QGuiApplication::exec();
  shell::endShell(ui, loop);
  shell::ShellEnvironment::install(nullptr);
  shell::ShellServices::install(nullptr);
  return status;
}
