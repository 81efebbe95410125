// The process entry on Windows: registers the Windows platform services, starts the toolkit
// in a Win32 window painted with Direct2D and runs the shell's root view. The only place that
// knows the concrete pieces of the Windows program.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <variant>

#include "app/windows/webview2_wiring.h"
#include "desktop/win32/direct2d/factories.h"
#include "desktop/win32/direct2d/font_collection.h"
#include "desktop/win32/direct2d/image_assets.h"
#include "desktop/win32/direct2d/painter.h"
#include "desktop/win32/direct2d/program_folder.h"
#include "desktop/win32/direct2d/text_layout.h"
#include "desktop/win32/direct2d_window_painter.h"
#include "desktop/win32/win32_event_loop.h"
#include "desktop/win32/win32_window_host.h"
#include "hooks/windows/windows_hooks.h"
#include "platform/instance_name.h"
#include "platform/services.h"
#include "platform/windows/com_apartment.h"
#include "platform/windows/connectivity/connectivity_windows.h"
#include "platform/windows/identity/app_user_model_id.h"
#include "platform/windows/identity/program_arguments.h"
#include "platform/windows/identity/shortcut_identity.h"
#include "platform/windows/profile_mutex.h"
#include "platform/windows/registrations.h"
#include "platform/windows/wide_text.h"
#include "shell/screens/shell_environment.h"
#include "shell/shell_exit.h"
#include "shell/system_appearance.h"
#include "shell/utils/shell_services.h"
#include "shell/velmora_app.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/runtime/log.h"
#include "toolkit/ui/ui_runtime.h"

namespace {

using namespace qv;

// The one image the shell draws; a program without it is broken, so start-up stops.
constexpr const char* kLogoAsset = "assets/branding/logo_dark.png";

// A program started from a console or a test writes to it; one started from the desktop has
// no console, and its user sees a message box instead.
void reportStartFailure(const std::string& message) {
  const HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (err != nullptr && err != INVALID_HANDLE_VALUE) {
    runtime::logLine(message);
    std::fflush(stderr);
    return;
  }
  const std::wstring text = platform::windows_platform::wideFromUtf8(message);
  MessageBoxW(nullptr, text.c_str(), L"Quorvane", MB_OK | MB_ICONERROR);
}

// What the window draws with: fonts and images shipped beside the exe. Throws Error naming
// the file that fails to load.
struct Drawing {
  direct2d::Factories factories;
  direct2d::FontCollection fonts;
  direct2d::TextLayouts text;
  direct2d::DirectWriteTextMeasurer measurer;
  direct2d::ImageAssets images;

  explicit Drawing(const std::filesystem::path& folder)
      : fonts(factories.dwrite(), direct2d::shippedFontFiles(folder)),
        text(factories.dwrite(), fonts),
        measurer(text),
        images(factories.wic(), folder) {
    fonts.requireFamily(direct2d::kIconFontFamily);
    images.load(kLogoAsset);
  }
};

// The browser keeps its profile beside the preferences. Without a folder for it no plugin
// serves the channels, and the shell shows that it cannot start the browser.
std::unique_ptr<app::WebView2Wiring> startBrowser(platform::Services& services,
                                                  channels::Endpoint& native,
                                                  desktop::Win32WindowHost& window,
                                                  hooks::WindowsHooks& flavour) {
  try {
    const auto folder = services.pathProvider().userDataFolder() / L"WebView2";
    return std::make_unique<app::WebView2Wiring>(native, window, folder, flavour.runtimeLoader(),
                                                 flavour.composition(window.window()));
  } catch (const std::exception& e) {
    runtime::log("no browser: ", e.what());
    return nullptr;
  }
}

// One program per profile: a later start brings the running window to the front and ends
// before it makes a window of its own. Without a profile there is nothing to hold; the
// browser's start reports why.
std::variant<std::unique_ptr<platform::windows_platform::ProfileMutex>, int> claimProfile(
    platform::Services& services) {
  constexpr auto kPatience = std::chrono::seconds(10);
  try {
    const auto name = platform::instanceName(services.pathProvider().userDataFolder());
    if (auto held = platform::windows_platform::ProfileMutex::claim(name)) return held;
    if (desktop::Win32WindowHost::askRunningWindowToFront(kPatience)) {
      runtime::logLine("already running: the open window was brought to the front");
      return 0;
    }
    runtime::logLine("another program holds this profile and shows no window");
    return 1;
  } catch (const std::exception& e) {
    runtime::log("no single-instance lock: ", e.what());
    return std::unique_ptr<platform::windows_platform::ProfileMutex>();
  }
}

int run() {
  // What the test flavour adds; nothing in a release build.
  const auto flavour = hooks::WindowsHooks::make();
  platform::Services services;
  platform::windows_platform::installBaseServices(services);
  const auto registrations = platform::windows_platform::registrations();
  platform::registerServices(services, registrations, std::cout);
  auto claim = claimProfile(services);
  if (const int* status = std::get_if<int>(&claim)) return *status;
  const auto profile = std::get<0>(std::move(claim));
  shell::ShellServices::install(&services);

  desktop::Win32EventLoop loop;
  runtime::LoopScope loopScope(loop);
  Drawing drawing(direct2d::programFolder());
  desktop::Win32WindowHost window(loop, drawing.measurer);
  // The one store of the process, which the shell shares; the file opens at once.
  auto opening = services.preferenceStore();
  const auto preferences = opening.isComplete() && !opening.failed() ? opening.peek() : nullptr;
  if (preferences) {
    if (const auto last = desktop::rememberedPlacement(*preferences)) window.place(*last);
  }
  direct2d::Painter painter(drawing.factories, drawing.text, drawing.images, window.textures());
  window.setPainter(std::make_unique<desktop::Direct2DWindowPainter>(drawing.factories, painter));
  ui::UiRuntime ui(window);
  window.setClient(ui);

  channels::Messenger messenger;
  const auto browser = startBrowser(services, messenger.native(), window, *flavour);
  platform::WindowsConnectivitySource connectivity(loop);
  const shell::ShellEnvironment environment{&messenger.shell(), &connectivity};
  shell::ShellEnvironment::install(&environment);

  window.setPresentObserver([&](const graphics::DisplayList& frame) {
    if (browser) browser->framePresented(frame);
    flavour->framePresented(frame);
  });
  shell::requestSystemAppearance();
  ui.setRoot(ui::make<shell::VelmoraApp>());
  flavour->beforeShow(ui);
  window.show();
  const int status = loop.run();
  if (preferences) desktop::rememberPlacement(*preferences, window.placement());
  shell::endShell(ui, loop);
  shell::ShellEnvironment::install(nullptr);
  shell::ShellServices::install(nullptr);
  return status;
}

}  // namespace

int main() {
  // First of all: the taskbar reads the ID when a window appears.
  platform::windows_platform::claimAppUserModelId();
  // Before the first window, so every window of the process follows its monitor's scale.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  try {
    // Before anything uses COM, so that nothing else decides the UI thread's apartment.
    const platform::windows_platform::SingleThreadedApartment apartment;
    const auto command = platform::windows_platform::decodeProgramArguments(
        platform::windows_platform::commandLineArguments());
    if (const auto* refused = std::get_if<platform::windows_platform::RefusedArguments>(&command)) {
      reportStartFailure(refused->message);
      return 2;
    }
    if (const auto* stamp = std::get_if<platform::windows_platform::StampShortcut>(&command)) {
      return platform::windows_platform::stampShortcutCommand(stamp->path);
    }
    return run();
  } catch (const std::exception& e) {
    reportStartFailure(e.what());
    return 1;
  }
}
