/*
 * Connects the Chromium browser plugin to the Qt window, the desktop's services and the shell's
 * prompts. The engine is launched early, before the plugin exists, and is later handed over
 * through the plugin's connect callback, which also launches a new engine for later connections.
 * The plugin handle owns the services the plugin points to and routes the window's events into it
 * until the handle is destroyed. Hooks can adjust the launch, replace the opener and file chooser,
 * and wrap each connection.
 */
#include "app/linux/chromium_wiring.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/common/app_prompts.h"
#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/engine_process.h"
#include "browser_plugin/chromium/window_drops.h"
#include "desktop/qt/default_browser.h"
#include "desktop/qt/dialog_file_chooser.h"
#include "desktop/qt/portal_file_chooser.h"
#include "desktop/qt/qt_clipboard.h"
#include "desktop/qt/texture_registry.h"
#include "desktop/qt/window_host.h"
#include "hooks/linux/linux_hooks.h"
#include "shell/utils/url_policy.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::app {
namespace {

namespace bp = browser_plugin;

// The desktop's default browser.
class DesktopOpener final : public bp::ExternalOpener {
 public:
  // A refusal is only logged; the caller gets no result.
  void open(const std::string& url) override {
    if (!desktop::openInDefaultBrowser(url)) {
      runtime::log("the default browser did not take ", url);
    }
  }
};

// The desktop portal's chooser as the plugin's, found at the first file input so that the
// session bus costs nothing at start-up; without a portal, Qt's own dialog in the program
// beside this one.
class DesktopFiles final : public bp::FileChooser {
 public:
  explicit DesktopFiles(desktop::QtWindowHost& window) : window_(window) {}
  void choose(const bp::FileChooserRequest& request,
              std::function<void(std::optional<std::vector<std::string>>)> chosen) override {
    // Set before connecting, so the portal is looked for once. If none is found, this and all
    // later requests go to Qt's dialog.
    if (!looked_) {
      looked_ = true;
      portal_ = desktop::PortalFileChooser::connect();
      if (!portal_) runtime::log("no desktop portal; files are chosen in Qt's dialog");
    }
    desktop::FileChoice choice{desktop::FileChoiceMode::openOne, request.accept};
    if (request.mode == bp::ChooserMode::openMany) choice.mode = desktop::FileChoiceMode::openMany;
    if (request.mode == bp::ChooserMode::folder) choice.mode = desktop::FileChoiceMode::folder;
    // The callback is moved into just one of the two choosers, so the return must stay.
    if (portal_) return portal_->choose(choice, std::move(chosen));
    dialog_.choose({choice, window_.nativeWindowNumber()}, std::move(chosen));
  }

 private:
  desktop::QtWindowHost& window_;
  bool looked_ = false;
  std::unique_ptr<desktop::PortalFileChooser> portal_;
  desktop::DialogFileChooser dialog_{desktop::DialogFileChooser::besideThisProgram()};
};

// The view the window's latest frame shows at a point, and the point in that view's pixels.
std::optional<bp::WindowDrops::Spot> viewSeenAt(const desktop::QtWindowHost& window,
                                                graphics::Offset at) {
  // Uses the frame on show, so a drop goes to what the user sees. A view whose corner is at (100,
  // 50) turns the window point (130, 70) into (30, 20).
  const auto seen = window.shownTextures().at(at);
  if (!seen) return std::nullopt;
  return bp::WindowDrops::Spot{seen->textureId, at - seen->rect.topLeft()};
}

// Keeps the launch options together with the process started from them, so that the first
// connection and later ones use the same settings. A data folder fault is stored here and thrown
// only when the plugin connects.
class LaunchedEngine final : public EarlyEngine {
 public:
  LaunchedEngine(hooks::LinuxHooks& hooks, const DataFolder& data) : folderFault(data.fault) {
    if (folderFault.empty()) {
      launch.profileDirectory = (data.path / "engine-profile").string();
      partialDownloads = (data.path / "downloads-in-progress").string();
    }
    // Runs after the folder is filled in and before the launch, so hooks see the final path and
    // their changes reach the early process. It runs with a folder fault too, though nothing is
    // launched then.
    hooks.adjustLaunch(launch);
    if (!folderFault.empty()) return;
    try {
      // A failure leaves process null, so connect() tries again with the same options.
      process = bp::EngineProcess::launch(launch);
    } catch (const std::exception&) {
      // The plugin's own launch meets the same failure and reports it to the shell.
    }
  }
  // Every connection: the early process first, a new launch after it.
  std::unique_ptr<bp::EngineProcess> connect() {
    if (!folderFault.empty()) throw Error(folderFault);
    // The move leaves process null, which is what makes the next call launch a new engine.
    if (process) return std::move(process);
    return bp::EngineProcess::launch(launch);
  }

  bp::EngineLaunchOptions launch;
  std::unique_ptr<bp::EngineProcess> process;
  std::string folderFault;
  std::string partialDownloads;
};

// Copies the launch options, so hooks must have adjusted them by now. The callbacks hold the
// window and hooks by reference, so both must outlive the plugin; the engine is shared and lives
// as long as the connect callback.
bp::PluginOptions pluginOptions(bp::PagePrompts prompts, host::Clipboard& clipboard,
                                desktop::QtWindowHost& window,
                                const std::shared_ptr<LaunchedEngine>& early,
                                hooks::LinuxHooks& hooks) {
  bp::PluginOptions options;
  options.fillWindow = [&window](host::WindowFill fill) { window.setFill(fill); };
  options.screenSize = [&window]() -> std::optional<bp::PageSize> {
    const auto size = window.screenSize();
    if (!size) return std::nullopt;
    // The casts cut off any fraction, so 1536.8 becomes 1536.
    return bp::PageSize{static_cast<int>(size->width), static_cast<int>(size->height)};
  };
  options.prompts = prompts;
  options.clipboard = &clipboard;
  options.ownAddress = [](const std::string& url) { return shell::UrlPolicy::isAllowed(url); };
  options.launch = early->launch;
  options.partialDownloadDirectory = early->partialDownloads;
  options.connect = [early, &hooks]() -> std::unique_ptr<bp::DevToolsTransport> {
    return hooks.wrapTransport(early->connect());
  };
  options.firstPageSize = {static_cast<int>(desktop::kInitialWindowSize.width),
                           static_cast<int>(desktop::kInitialWindowSize.height)};
  return options;
}

// Member order matters: the dialogs, notices, opener, chooser and clipboard come before plugin_
// because its options take their addresses, and drops_ comes after it because it refers to the
// plugin. Destruction runs in reverse, so the plugin goes before the services it uses.
class ChromiumPluginHandle final : public BrowserPluginHandle {
 public:
  ChromiumPluginHandle(channels::Endpoint& native, desktop::QtWindowHost& window,
                       std::shared_ptr<LaunchedEngine> engine, hooks::LinuxHooks& hooks)
      : window_(window),
        plugin_(native, window.textures(), window,
                pluginOptions({&dialogs_, &notices_, opener(hooks), chooser(hooks)}, clipboard_,
                              window, std::move(engine), hooks)) {
    // The listeners capture this, so the destructor has to clear each one; a listener added here
    // needs a matching line there.
    window.setPointerLeaveListener([this] { plugin_.pointerLeft(); });
    window.setShowingListener([this](host::WindowShown shown) { plugin_.setWindowShown(shown); });
    window.setActivityListener([this](host::WindowFocus focus) { plugin_.setWindowFocus(focus); });
    window.setFillLeftListener([this] { plugin_.leaveFullScreen(); });
    window.setFileDragListener([this](const host::FileDrag& drag) { return drops_.drag(drag); });
    // Readers find each page's own tree under the place the window shows it.
    window.setPageSemantics(&plugin_);
  }
  // The body runs before any member is destroyed, so the window has let go of the plugin and
  // drops_ by the time they are gone.
  ~ChromiumPluginHandle() override {
    window_.setPointerLeaveListener(nullptr);
    window_.setShowingListener(nullptr);
    window_.setActivityListener(nullptr);
    window_.setFillLeftListener(nullptr);
    window_.setFileDragListener(nullptr);
    window_.setPageSemantics(nullptr);
  }
  void makeFirstPage() override { plugin_.startEarly(); }

 private:
  // Called while plugin_ is being constructed, so it may use only members declared before it. A
  // replacement is a plain pointer that is not deleted here and must stay valid while the plugin
  // uses it.
  bp::ExternalOpener* opener(hooks::LinuxHooks& hooks) {
    auto* replaced = hooks.opener();
    return replaced != nullptr ? replaced : &opener_;
  }
  bp::FileChooser* chooser(hooks::LinuxHooks& hooks) {
    auto* replaced = hooks.fileChooser();
    return replaced != nullptr ? replaced : &desktopFiles_;
  }

  desktop::QtWindowHost& window_;
  AppDialogs dialogs_;
  AppDownloadNotices notices_;
  DesktopOpener opener_;
  // Needs window_ to be set already, which its earlier declaration ensures.
  DesktopFiles desktopFiles_{window_};
  desktop::QtClipboard clipboard_;
  bp::ChromiumBrowserPlugin plugin_;
  // Files from the desktop go to the page whose view the window shows under them.
  bp::WindowDrops drops_{plugin_, [this](graphics::Offset at) { return viewSeenAt(window_, at); }};
};

}  // namespace

std::unique_ptr<EarlyEngine> launchEngineEarly(hooks::LinuxHooks& hooks, const DataFolder& data) {
  return std::make_unique<LaunchedEngine>(hooks, data);
}

std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost& window,
                                                        std::unique_ptr<EarlyEngine> engine,
                                                        hooks::LinuxHooks& hooks) {
  // Made shared first because the connect callback keeps a share of the engine, and the cast then
  // shares the same ownership.
  std::shared_ptr<EarlyEngine> given = std::move(engine);
  auto launched = std::dynamic_pointer_cast<LaunchedEngine>(given);
  // A null engine fails the cast as well and ends here.
  if (!launched) throw std::logic_error("the browser plugin needs launchEngineEarly's engine");
  return std::make_unique<ChromiumPluginHandle>(native, window, std::move(launched), hooks);
}

}  // namespace qv::app
