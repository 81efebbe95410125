/*
 * Connects the Chromium browser plugin to the desktop shell. An engine can be launched ahead of
 * the plugin and handed over when the plugin starts; the launch options it used serve again for
 * any later connection. The handle owns the adapters through which the plugin reaches the shell,
 * for page dialogs, download notices, outside links, file choosing and the clipboard, and it
 * forwards the window's pointer-leave, visibility and activity changes to the plugin. Demo builds
 * add hooks, switched on by environment variables, that record or drive what would otherwise need
 * a person.
 */
#include "shell/browser_plugin_wiring.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/engine_process.h"
#include "desktop/default_browser.h"
#include "desktop/dialog_file_chooser.h"
#include "desktop/portal_file_chooser.h"
#include "desktop/qt_clipboard.h"
#include "desktop/texture_registry.h"
#include "desktop/window_driver.h"
#include "desktop/window_host.h"
#include "shell/utils/app_js_dialogs.h"
#include "shell/utils/download_notice.h"
#include "shell/utils/url_policy.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/log.h"

namespace qv::shell {
namespace {

namespace bp = browser_plugin;

// Pages' dialogs in the app's own dialog.
class AppDialogs final : public bp::DialogPresenter {
 public:
  std::unique_ptr<bp::ShownDialog> show(
      const bp::JsDialogRequest& request,
      std::function<void(const bp::JsDialogAnswer&)> answer) override {
    auto shown = showPageDialog(
        {kindOf(request.kind), request.origin, request.message, request.defaultText},
        [answer = std::move(answer)](const PageDialogAnswer& a) {
          // Any choice other than accepted reaches the plugin as cancel, together with whatever
          // text the dialog returned.
          answer({a.choice == PageDialogChoice::accepted ? bp::JsDialogChoice::accept
                                                         : bp::JsDialogChoice::cancel,
                  a.text});
        });
    // A dialog that could not be shown is passed on as null instead of being wrapped, so the
    // caller can tell the two apart.
    if (!shown) return nullptr;
    return std::make_unique<Shown>(std::move(shown));
  }

 private:
  // Ties the app dialog's lifetime to the object the plugin holds: destroying this one destroys
  // the shown dialog's handle too.
  class Shown final : public bp::ShownDialog {
   public:
    explicit Shown(std::unique_ptr<ShownPageDialog> dialog) : dialog_(std::move(dialog)) {}

   private:
    std::unique_ptr<ShownPageDialog> dialog_;
  };
  static PageDialogKind kindOf(bp::JsDialogKind kind) {
    switch (kind) {
      case bp::JsDialogKind::alert:
        return PageDialogKind::alert;
      case bp::JsDialogKind::confirm:
        return PageDialogKind::confirm;
      case bp::JsDialogKind::prompt:
        return PageDialogKind::prompt;
      case bp::JsDialogKind::beforeUnload:
        return PageDialogKind::leavePage;
    }
    // The switch has no default, so compilers can warn when a new kind is not handled; a value
    // outside the enumeration ends up here as a plain alert.
    return PageDialogKind::alert;
  }
};

class AppDownloadNotices final : public bp::DownloadNotices {
 public:
  void saved(const std::string& path) override { showDownloadNotice(path); }
};

// The desktop's default browser.
class DesktopOpener final : public bp::ExternalOpener {
 public:
  void open(const std::string& url) override {
#ifdef QV_DEMO
    // The demo's tests read what would have been opened instead of starting a browser.
    if (const char* log = std::getenv("QV_DEMO_OPENED_LOG")) {
      // The temporary stream is closed at the end of this statement, so the line is written out
      // before open() returns. Append mode keeps the addresses of earlier calls.
      std::ofstream(log, std::ios::app) << url << "\n";
      return;
    }
#endif
    if (!desktop::openInDefaultBrowser(url)) {
      // open() returns nothing, so a refusal is visible only in the log.
      runtime::log("the default browser did not take ", url);
    }
  }
};

#ifdef QV_DEMO
// A chooser answered by the window driver, for tests: an answer waits for the next request,
// a request for the next answer.
class DrivenFileChooser final : public bp::FileChooser {
 public:
  using Files = std::optional<std::vector<std::string>>;
  void choose(const bp::FileChooserRequest&, std::function<void(Files)> chosen) override {
    asked_ = std::move(chosen);
    settle();
  }
  void answer(Files files) {
    answer_ = std::move(files);
    settle();
  }

 private:
  void settle() {
    // Called from both sides, so the request and the answer may come in either order; whichever
    // comes second completes the pair.
    if (!asked_ || !answer_) return;
    // Both halves are moved out and cleared before the callback runs. If the callback asks for
    // files again at once, the new request is stored cleanly and is not met with the old answer.
    auto asked = std::exchange(asked_, nullptr);
    auto files = std::move(*answer_);
    answer_.reset();
    asked(std::move(files));
  }
  std::function<void(Files)> asked_;
  // Two levels of optional: the outer one says whether an answer is waiting, the inner one is
  // empty when that answer is a cancelled choice.
  std::optional<Files> answer_;
};

#endif

// The desktop portal's chooser as the plugin's, found at the first file input so that the
// session bus costs nothing at start-up; without a portal, Qt's own dialog in the program
// beside this one.
class DesktopFiles final : public bp::FileChooser {
 public:
  explicit DesktopFiles(desktop::QtWindowHost& window) : window_(window) {}
  void choose(const bp::FileChooserRequest& request,
              std::function<void(std::optional<std::vector<std::string>>)> chosen) override {
    if (!looked_) {
      // Set before the attempt, so a failed connection is not tried again and the log line appears
      // once.
      looked_ = true;
      portal_ = desktop::PortalFileChooser::connect();
      if (!portal_) runtime::log("no desktop portal; files are chosen in Qt's dialog");
    }
    // Starts as a single-file choice; the two lines below change it for the multi-file and folder
    // modes, and any other mode stays openOne.
    desktop::FileChoice choice{desktop::FileChoiceMode::openOne, request.accept};
    if (request.mode == bp::ChooserMode::openMany) choice.mode = desktop::FileChoiceMode::openMany;
    if (request.mode == bp::ChooserMode::folder) choice.mode = desktop::FileChoiceMode::folder;
    if (portal_) return portal_->choose(choice, std::move(chosen));
    dialog_.choose({choice, window_.nativeWindowNumber()}, std::move(chosen));
  }

 private:
  desktop::QtWindowHost& window_;
  bool looked_ = false;
  std::unique_ptr<desktop::PortalFileChooser> portal_;
  desktop::DialogFileChooser dialog_{desktop::DialogFileChooser::besideThisProgram()};
};

#ifdef QV_DEMO
// The driver's list of paths: separated by "|".
std::vector<std::string> pathList(std::string_view words) {
  std::vector<std::string> paths;
  while (!words.empty()) {
    auto bar = words.find('|');
    std::string_view path = words.substr(0, bar);
    // Empty pieces are skipped: "a||b" gives a and b. Without a bar, find returns npos, substr
    // takes the whole rest, and the loop ends after this round.
    if (!path.empty()) paths.emplace_back(path);
    words = bar == std::string_view::npos ? std::string_view{} : words.substr(bar + 1);
  }
  // A list such as "|" has no path left and is refused, so it cannot pass for a choice of zero
  // files; cancelling has its own command.
  if (paths.empty()) throw Error("name the files, separated by |");
  return paths;
}
#endif

#ifdef QV_DEMO
// For figures: notes when each input message of the plugin goes to the engine's pipe writer,
// as "<wall-clock ns> <method> <type>" lines.
class LoggedTransport final : public bp::DevToolsTransport {
 public:
  LoggedTransport(std::unique_ptr<bp::DevToolsTransport> inner, const char* path)
      : inner_(std::move(inner)), log_(path, std::ios::app) {}
  void start(Receiver receiver) override { inner_->start(std::move(receiver)); }
  void send(const std::string& message) override {
    // Forwarded first, so the time below is taken once the inner transport has accepted the
    // message and the logging does not delay it.
    inner_->send(message);
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // A plain text search instead of a JSON parse, so it expects no space after the colon. A
    // message with "method":"Input.dispatchMouseEvent" and "type":"mousePressed" is logged with
    // those two names.
    constexpr std::string_view kMethod = "\"method\":\"";
    const auto method = message.find(kMethod);
    if (method == std::string::npos) return;
    const auto from = method + kMethod.size();
    const auto name = message.substr(from, message.find('"', from) - from);
    if (!name.starts_with("Input.")) return;
    constexpr std::string_view kType = "\"type\":\"";
    // Stays empty when the message has no type field; the line is still written.
    std::string type;
    if (const auto at = message.find(kType); at != std::string::npos) {
      const auto from = at + kType.size();
      type = message.substr(from, message.find('"', from) - from);
    }
    // std::endl flushes every line, so the log can be read while the program runs and does not
    // lose its tail if the program is killed.
    log_ << std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() << ' ' << name << ' '
         << type << std::endl;
  }

 private:
  std::unique_ptr<bp::DevToolsTransport> inner_;
  std::ofstream log_;
};
#endif

bp::EngineLaunchOptions launchOptions() {
  bp::EngineLaunchOptions launch;
  launch.profileDirectory = bp::defaultProfileDirectory();
#ifdef QV_DEMO
  // The demo flavour sends the service's names to the local stand-in and trusts only its
  // certificate: one engine argument per line of the file `scripts/standin flags` wrote.
  if (const char* path = std::getenv("QV_DEMO_ENGINE_FLAGS")) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
      // Blank lines are skipped, since each one would otherwise become an empty engine argument.
      if (!line.empty()) launch.extraArguments.push_back(line);
    }
  }
#endif
  return launch;
}

// Keeps the options next to the process they started, so a later launch can use the same ones. The
// process is null if the launch failed or once the plugin has taken it.
class LaunchedEngine final : public EarlyEngine {
 public:
  LaunchedEngine() : launch(launchOptions()) {
    try {
      process = bp::EngineProcess::launch(launch);
    } catch (const std::exception&) {
      // The plugin's own launch meets the same failure and reports it to the shell.
    }
  }
  bp::EngineLaunchOptions launch;
  std::unique_ptr<bp::EngineProcess> process;
};

bp::PluginOptions pluginOptions(bp::PagePrompts prompts, host::Clipboard& clipboard,
                                const std::shared_ptr<LaunchedEngine>& early) {
  bp::PluginOptions options;
  options.prompts = prompts;
  options.clipboard = &clipboard;
  options.ownAddress = [](const std::string& url) { return UrlPolicy::isAllowed(url); };
  // A copy of the early engine's options, not a fresh call to launchOptions(), so the plugin and
  // the running engine agree on profile and arguments.
  options.launch = early->launch;
  // The early engine serves the first connection; an engine started again is a new launch.
  options.connect = [early]() -> std::unique_ptr<bp::DevToolsTransport> {
    // Moving the pointer out leaves it null, so the first call hands over the running engine and
    // every later call falls through to a new launch. After a failed early launch, even the first
    // call does. The captured shared pointer keeps the options alive for this.
    if (early->process) return std::move(early->process);
    return bp::EngineProcess::launch(early->launch);
  };
#ifdef QV_DEMO
  if (const char* log = std::getenv("QV_DEMO_PIPE_LOG")) {
    // The previous connect function is captured by copy before the assignment replaces it; by
    // reference, the wrapper would end up calling itself.
    options.connect = [connect = options.connect, log]() -> std::unique_ptr<bp::DevToolsTransport> {
      return std::make_unique<LoggedTransport>(connect(), log);
    };
  }
#endif
  options.firstPageSize = {static_cast<int>(desktop::kInitialWindowSize.width),
                           static_cast<int>(desktop::kInitialWindowSize.height)};
  return options;
}

class ChromiumPluginHandle final : public BrowserPluginHandle {
 public:
  ChromiumPluginHandle(channels::Endpoint& native, desktop::QtWindowHost& window,
                       std::shared_ptr<LaunchedEngine> engine)
      : window_(window),
        plugin_(native, window.textures(), window,
                pluginOptions({&dialogs_, &notices_, &opener_, chooser()}, clipboard_,
                              std::move(engine))) {
    // These listeners capture this handle, and the window can outlive it, so the destructor has to
    // take them off again.
    window.setPointerLeaveListener([this] { plugin_.pointerLeft(); });
    window.setShowingListener([this](host::WindowShown shown) { plugin_.setWindowShown(shown); });
    window.setActivityListener([this](host::WindowFocus focus) { plugin_.setWindowFocus(focus); });
  }
  ~ChromiumPluginHandle() override {
    // Runs before any member is destroyed, so no window event can reach plugin_ while it is being
    // torn down.
    window_.setPointerLeaveListener(nullptr);
    window_.setShowingListener(nullptr);
    window_.setActivityListener(nullptr);
  }
  void makeFirstPage() override { plugin_.startEarly(); }
  // The desktop portal's chooser, or in a driven demo the driver.
  bp::FileChooser* chooser() {
#ifdef QV_DEMO
    // Decided when the options are built, so changing the variable later does not switch choosers.
    if (std::getenv("QV_DRIVE_FIFO")) return &files_;
#endif
    return &desktopFiles_;
  }

#ifdef QV_DEMO
  void driveFileChooser(desktop::WindowDriver& driver) override {
    driver.addCommand("choose-files", [this](std::string_view words) {
      // pathList throws on an empty list before answer() is reached, so a mistyped command leaves
      // a waiting request pending.
      files_.answer(pathList(words));
      return std::string();
    });
    driver.addCommand("choose-cancel", [this](std::string_view) {
      // An empty optional stands for a cancelled choice, which the plugin's callback receives like
      // any other answer.
      files_.answer(std::nullopt);
      return std::string();
    });
  }
#endif

 private:
  desktop::QtWindowHost& window_;
  AppDialogs dialogs_;
  AppDownloadNotices notices_;
  DesktopOpener opener_;
#ifdef QV_DEMO
  DrivenFileChooser files_;
#endif
  DesktopFiles desktopFiles_{window_};
  desktop::QtClipboard clipboard_;
  // Declared last on purpose: it is given plain pointers to the adapters and the clipboard above,
  // so it must be built after them and destroyed before them.
  bp::ChromiumBrowserPlugin plugin_;
};

}  // namespace

std::unique_ptr<EarlyEngine> launchEngineEarly() {
  // A launch failure that is a std::exception does not escape from here; the caller gets an object
  // without a process.
  return std::make_unique<LaunchedEngine>();
}

std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost& window,
                                                        std::unique_ptr<EarlyEngine> engine) {
  // Changed to shared ownership first, because dynamic_pointer_cast works on shared pointers and
  // the connect function needs to share the engine anyway.
  std::shared_ptr<EarlyEngine> given = std::move(engine);
  auto launched = std::dynamic_pointer_cast<LaunchedEngine>(given);
  // The cast gives null for a missing engine as well as for another EarlyEngine type; in both
  // cases an engine is launched now.
  if (!launched) launched = std::make_shared<LaunchedEngine>();
  return std::make_unique<ChromiumPluginHandle>(native, window, std::move(launched));
}

}  // namespace qv::shell
