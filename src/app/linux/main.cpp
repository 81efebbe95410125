// The process entry: registers the platform services, starts the toolkit on a Qt window and
// runs the shell's root view. The only place that knows the concrete pieces.

#include <QGuiApplication>
#include <QSocketNotifier>

#include <iostream>
#include <memory>
#include <optional>
#include <variant>

#include "app/linux/chromium_wiring.h"
#include "app/linux/one_instance.h"
#include "desktop/qt/qt_event_loop.h"
#include "desktop/qt/quit_signals.h"
#include "desktop/qt/resources.h"
#include "desktop/qt/window_host.h"
#include "hooks/linux/linux_hooks.h"
#include "platform/linux/connectivity_linux.h"
#include "platform/linux/registrations.h"
#include "platform/services.h"
#include "shell/screens/shell_environment.h"
#include "shell/shell_exit.h"
#include "shell/system_appearance.h"
#include "shell/utils/shell_services.h"
#include "shell/velmora_app.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/runtime/log.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/ui_runtime.h"

int main(int argc, char** argv) {
  using namespace qv;
  // One program per profile: a second start brings the first to the front and ends, before
  // it starts an engine of its own.
  const auto data = app::privateDataFolder();
  auto claim = app::claimProfile(data);
  if (const int* status = std::get_if<int>(&claim)) return *status;
  const auto instance = std::get<0>(std::move(claim));
  // What the demo and test flavours add; nothing in a release build.
  const auto flavour = hooks::LinuxHooks::make();
  // First of all: the engine's start is the longest wait of the program's start, and it needs
  // nothing of what follows.
  auto engine = app::launchEngineEarly(*flavour, data);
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
  // The one store of the process, which the shell shares; the file opens at once.
  auto opening = services.preferenceStore();
  const auto preferences = opening.isComplete() && !opening.failed() ? opening.peek() : nullptr;
  if (preferences) {
    if (const auto last = desktop::rememberedPlacement(*preferences)) window.place(*last);
  }
  ui::UiRuntime ui(window);
  window.setClient(ui);

  channels::Messenger messenger;
  auto browserPlugin =
      app::startBrowserPlugin(messenger.native(), window, std::move(engine), *flavour);
  platform::LinuxConnectivitySource systemConnectivity(loop);
  const auto replacedConnectivity = flavour->replaceConnectivity(systemConnectivity);
  platform::ConnectivitySource& connectivity =
      replacedConnectivity ? *replacedConnectivity : systemConnectivity;
  const shell::ShellEnvironment environment{&messenger.shell(), &connectivity};
  shell::ShellEnvironment::install(&environment);

  shell::requestSystemAppearance();
  ui.setRoot(ui::make<shell::VelmoraApp>());
  flavour->beforeShow(ui);
  // The engine, launched first of all, has been starting meanwhile; it is given its first page
  // once the window shows, which that work must not delay.
  ui.addAfterFrameCallback([&browserPlugin] { browserPlugin->makeFirstPage(); });
  window.show();
  const auto watch = flavour->afterShow(window);
  std::optional<QSocketNotifier> asked;
  if (instance) {
    asked.emplace(instance->socket(), QSocketNotifier::Read);
    QObject::connect(&*asked, &QSocketNotifier::activated, [&instance, &window] {
      if (instance->takeActivationRequests()) window.bringToFront();
    });
  }
  // A logout or Ctrl+C ends the program as closing the window does.
  desktop::QuitSignals quitSignals([] { QGuiApplication::quit(); });
  const int status = QGuiApplication::exec();
  if (preferences) desktop::rememberPlacement(*preferences, window.placement());
  shell::endShell(ui, loop);
  shell::ShellEnvironment::install(nullptr);
  shell::ShellServices::install(nullptr);
  return status;
}
