/*
 * Starts the embedded browser, passes its events to the screen's callbacks and carries out the
 * screen's commands. onAttach hands out the controller and queues _initWebView for after a frame;
 * that coroutine checks for the runtime, configures the controller, subscribes and loads the home
 * URL, and only then does _isReady let build() show the page. From the subscription on, stream
 * events drive the callbacks and the address check in _onUrl. If the start never finished,
 * reloadHome() runs it again. Coroutines hold the state by shared pointer, listeners by weak
 * pointer.
 */
#include "shell/screens/webview_windows_host.h"

#include <optional>
#include <vector>

#include "shell/browser_control/webview.h"
#include "shell/browser_control/webview_view.h"
#include "shell/screens/shell_environment.h"
#include "shell/utils/native_device_id.h"
#include "shell/utils/native_shell_bridge.h"
#include "shell/utils/url_policy.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/stream.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::shell {
namespace {

using runtime::Pending;

// Code the browser plugin reads as "deny pages that open new windows".
constexpr std::int64_t kPopupWindowPolicy = 1;
constexpr graphics::Color kOpaqueWhite{0xFFFFFFFF};

class WindowsWebViewHostState final : public ui::StateOf<WindowsWebViewHost>,
                                      public AppWebViewController {
 public:
  void onAttach() override {
    // Handed over before the browser exists, which is why goBack() and reloadHome() check _isReady
    // themselves.
    configuration().onControllerReady(self());
    ui::UiRuntime::instance().addAfterFrameCallback([weak = weakSelf()] {
      auto state = weak.lock();
      if (state && state->isAttached()) state->_initWebView();
    });
  }

  ui::ElementPtr build(ui::BuildScope&) override {
    if (!_isReady) return ui::Box::unbounded();
    return ui::make<Webview>(_webviewController, graphics::FilterQuality::none);
  }

  void onRemove() override {
    // Listeners go before the controller is disposed, so nothing it emits while closing comes back
    // to this state.
    for (auto& subscription : _subscriptions) subscription.cancel();
    _webviewController->dispose();
  }

  Pending<bool> goBack() override {
    auto keep = self();
    if (!_isReady || !_canGoBack) co_return false;
    co_await _webviewController->goBack();
    co_return true;
  }

  // Never fails: a load the engine cannot make (it does not start again) is told on screen.
  Pending<void> reloadHome() override {
    auto keep = self();
    if (!_isReady) co_return co_await _initWebView();
    std::exception_ptr failure;
    try {
      co_await _webviewController->loadUrl(UrlPolicy::homeUrl());
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && isAttached()) {
      configuration().onError("Unable to start WebView: " + textForm(failure));
    }
  }

 private:
  std::shared_ptr<WindowsWebViewHostState> self() {
    return std::static_pointer_cast<WindowsWebViewHostState>(shared_from_this());
  }
  std::weak_ptr<WindowsWebViewHostState> weakSelf() { return self(); }

  // Never fails: every failure becomes a message for the screen, unless the host has gone.
  Pending<void> _initWebView() {
    auto keep = self();
    std::exception_ptr failure;
    try {
      const std::optional<std::string> version =
          co_await WebviewController::getWebViewVersion(*ShellEnvironment::get().browserChannels);
      if (!isAttached()) co_return;
      // No version means no installed runtime. _isReady stays false, so a later Retry comes
      // through reloadHome() back to this check and can succeed once the runtime is there.
      if (!version) {
        configuration().onError(kRuntimeMissingMessage);
        co_return;
      }
      co_await _webviewController->initialize();
      if (!isAttached()) co_return;
      // From here on the steps run to the end even if the host goes: the disposed
      // controller ignores them.
      co_await _webviewController->setPopupWindowPolicy(kPopupWindowPolicy);
      co_await _webviewController->setDefaultContextMenusEnabled(false);
      co_await _webviewController->setBackgroundColor(kOpaqueWhite);
      const std::string deviceId = co_await NativeDeviceId::getOrCreate();
      const std::string script = co_await NativeShellBridge::buildInjectionScript(deviceId);
      // Must come before loadUrl: such a script runs only in documents created after it is added,
      // so the home page would otherwise load without it.
      co_await _webviewController->addScriptToExecuteOnDocumentCreated(script);
      // Subscribed ahead of loadUrl so that the loading, address and error events of the home page
      // itself are heard.
      _subscribe();
      co_await _webviewController->loadUrl(UrlPolicy::homeUrl());
      if (!isAttached()) co_return;
      rebuild([this] { _isReady = true; });
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure && isAttached()) {
      configuration().onError("Unable to start WebView: " + textForm(failure));
    }
  }

  void _subscribe() {
    auto weak = weakSelf();
    _subscriptions.push_back(
        _webviewController->loadingState().listen([weak](const LoadingState& state) {
          if (auto s = weak.lock()) s->_onLoadingState(state);
        }));
    _subscriptions.push_back(_webviewController->url().listen([weak](const std::string& url) {
      if (auto s = weak.lock()) s->_onUrl(url);
    }));
    _subscriptions.push_back(
        _webviewController->historyChanged().listen([weak](const HistoryChanged& history) {
          if (auto s = weak.lock()) s->_canGoBack = history.canGoBack;
        }));
    _subscriptions.push_back(
        _webviewController->onLoadError().listen([weak](const WebErrorStatus& status) {
          if (auto s = weak.lock()) s->_onLoadError(status);
        }));
  }

  void _onLoadingState(LoadingState state) {
    if (!isAttached()) return;
    const bool isLoading = state == LoadingState::loading;
    configuration().onLoadingChanged(isLoading);
    // Any state but loading counts as finished, and the screen then gets two reports in this
    // order: not loading, then ready.
    if (!isLoading) configuration().onReady();
  }

  void _onUrl(const std::string& url) {
    if (!isAttached()) return;
    // Acts on an address the browser has already reported: it steps back if there is history and
    // goes home if not. The home URL must itself pass isAllowed, or this would keep loading it
    // again.
    if (UrlPolicy::isAllowed(url)) return;
    // A failure of either command is left to the unhandled-error report.
    if (_canGoBack) {
      _webviewController->goBack();
    } else {
      _webviewController->loadUrl(UrlPolicy::homeUrl());
    }
  }

  void _onLoadError(WebErrorStatus status) {
    if (!isAttached()) return;
    configuration().onError("Failed to load page (" + toString(status) + ")");
  }

  // Created along with the state, before onAttach, so the environment must be installed by then
  // with its browserChannels set; without an installed one get() throws and no state is made.
  std::shared_ptr<WebviewController> _webviewController =
      WebviewController::create(*ShellEnvironment::get().browserChannels);
  std::vector<runtime::Subscription> _subscriptions;
  bool _isReady = false;
  // Follows the latest history event and stays false until the first one arrives.
  bool _canGoBack = false;
};

}  // namespace

std::shared_ptr<ui::State> WindowsWebViewHost::createState() const {
  return std::make_shared<WindowsWebViewHostState>();
}

}  // namespace qv::shell
