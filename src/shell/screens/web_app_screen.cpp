/*
 * Stacks the browser host under a loading or an error overlay and decides which one shows. The
 * host's reports arrive through callbacks and change _isLoading, _hasError and _errorMessage by
 * way of _scheduleUi, while connectivity events and Retry rebuild directly. Commands go the other
 * way, through the controller the host hands over when it attaches: reloadHome() for Retry or a
 * returning network, goBack() for the back action. The callbacks given out hold the state weakly,
 * so one that arrives after the state is gone does nothing.
 */
#include "shell/screens/web_app_screen.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "shell/screens/shell_environment.h"
#include "shell/screens/webview_windows_host.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/stream.h"
#include "toolkit/theme/theme.h"
#include "toolkit/ui/input.h"
#include "toolkit/ui/layout.h"
#include "toolkit/ui/material.h"
#include "toolkit/ui/navigator.h"
#include "toolkit/ui/semantics.h"
#include "toolkit/ui/ui_runtime.h"

namespace qv::shell {
namespace {

using graphics::Color;
using runtime::Pending;
using ui::ElementPtr;
using ui::make;

// Black, with the logo and a spinner in the middle.
class LoadingOverlay final : public ui::StatelessElement {
 public:
  ElementPtr build(ui::BuildScope&) const override {
    ui::SemanticsProperties busy;
    busy.role = ui::SemanticsRole::progressIndicator;
    busy.states = ui::kSemanticsBusy;
    return make<ui::Semantics>(
        std::move(busy),
        make<ui::ColorBox>(
            Color{0xFF000000},
            make<ui::Centered>(make<ui::VerticalGroup>(std::vector<ElementPtr>{
                make<ui::ImageAsset>(kLogoAsset, 220.0),
                make<ui::Box>(std::nullopt, 28.0),
                make<ui::Box>(28.0, 28.0, make<ui::ProgressSpinner>(Color{0xFF2F6BFF}, 2.5)),
            }))));
  }
};

// One instance serves every rebuild.
const ElementPtr& loadingOverlay() {
  static const ElementPtr overlay = make<LoadingOverlay>();
  return overlay;
}

// White, with the same offline icon for every error, the message and Retry.
class ErrorOverlay final : public ui::StatelessElement {
 public:
  ErrorOverlay(std::string message, std::function<void()> onRetry)
      : message(std::move(message)), onRetry(std::move(onRetry)) {}

  ElementPtr build(ui::BuildScope& context) const override {
    const theme::ThemeData& theme = context.theme();
    // Told at once wherever the reader is: the page the user was on is gone.
    ui::SemanticsProperties alert;
    alert.role = ui::SemanticsRole::alert;
    alert.live = ui::LiveRegion::assertive;
    alert.texts = ui::InnerTexts::name;
    return make<ui::Semantics>(
        std::move(alert),
        make<ui::ColorBox>(
            Color{0xFFFFFFFF},
            make<ui::Centered>(make<ui::Padded>(
                graphics::Insets::all(32),
                make<ui::VerticalGroup>(std::vector<ElementPtr>{
                    make<ui::IconGlyph>(ui::icons::wifiOff, 48.0, theme.colors.error),
                    make<ui::Box>(std::nullopt, 16.0),
                    make<ui::TextBlock>(message, theme.text.titleMedium,
                                        graphics::TextAlign::center),
                    make<ui::Box>(std::nullopt, 24.0),
                    make<ui::FilledButton>(ui::icons::refresh, kRetryLabel, onRetry),
                })))));
  }

  const std::string message;
  const std::function<void()> onRetry;
};

class WebAppScreenState final : public ui::StateOf<WebAppScreen> {
 public:
  void onAttach() override {
    // Made once and reused by every build(), so a change of overlay passes the same host element
    // again instead of a new one with new callbacks.
    _webView = _createWebView();
    _listenToConnectivity();
  }

  void onRemove() override {
    // The host ends its own browser when it leaves the tree.
    if (_connectivitySubscription) _connectivitySubscription->cancel();
  }

  ElementPtr build(ui::BuildScope&) override {
    // A page under an overlay is not there for a reader either.
    const bool covered = _hasError || _isLoading;
    // The host stays the bottom layer in every state. Leaving it out while covered would take it
    // off the tree, and its removal disposes of the browser.
    std::vector<ElementPtr> layers{make<ui::ExcludeSemantics>(
        _webView, covered ? ui::Exclusion::excluded : ui::Exclusion::included)};
    // An error wins when both flags are set, so at most one overlay is stacked on the page.
    if (_isLoading && !_hasError) layers.push_back(loadingOverlay());
    if (_hasError) {
      layers.push_back(
          make<ErrorOverlay>(_errorMessage.value_or(kDefaultErrorMessage), [weak = weakSelf()] {
            if (auto self = weak.lock()) self->_reload();
          }));
    }
    // Popping is refused so that the back action reaches _handleBack, which tries the page's
    // history before leaving the application.
    return make<ui::BackInterceptor>(
        ui::PopPolicy::refuse,
        [weak = weakSelf()](bool didPop) {
          if (didPop) return;
          if (auto self = weak.lock()) self->_handleBack();
        },
        make<ui::PageFrame>(
            make<ui::SafeInsets>(ui::Edges::left | ui::Edges::top | ui::Edges::right,
                                 make<ui::Layers>(std::move(layers))),
            Color{0xFFFFFFFF}));
  }

 private:
  // Needs a shared_ptr to own the state already, as shared_from_this() throws otherwise. That is
  // why the callbacks are made in onAttach and not in a constructor.
  std::weak_ptr<WebAppScreenState> weakSelf() {
    return std::static_pointer_cast<WebAppScreenState>(shared_from_this());
  }

  ElementPtr _createWebView() {
    auto weak = weakSelf();
    auto onControllerReady = [weak](std::shared_ptr<AppWebViewController> controller) {
      if (auto self = weak.lock()) self->_controller = std::move(controller);
    };
    return make<WindowsWebViewHost>(
        [weak](bool isLoading) {
          if (auto self = weak.lock()) self->_onLoadingChanged(isLoading);
        },
        [weak](const std::string& message) {
          if (auto self = weak.lock()) self->_onError(message);
        },
        [weak] {
          if (auto self = weak.lock()) self->_onReady();
        },
        std::move(onControllerReady));
  }

  void _listenToConnectivity() {
    _connectivitySubscription = ShellEnvironment::get().connectivity->changes().listen(
        [weak = weakSelf()](const std::vector<platform::ConnectivityKind>& kinds) {
          if (auto self = weak.lock()) self->_onConnectivity(kinds);
        });
  }

  void _onConnectivity(const std::vector<platform::ConnectivityKind>& kinds) {
    if (!isAttached()) return;
    // True when no kind other than none is listed. {none} is offline and {none, other} is not; an
    // empty list is offline too, since all_of holds for no elements.
    const bool offline = std::all_of(kinds.begin(), kinds.end(), [](auto kind) {
      return kind == platform::ConnectivityKind::none;
    });
    if (offline) {
      rebuild([this] {
        _hasError = true;
        _isLoading = false;
        _errorMessage = kOfflineMessage;
      });
      return;
    }
    // Only the offline notice is lifted by a returning network. An error with another message
    // stays until Retry or a ready report from the host.
    if (_hasError && _errorMessage == kOfflineMessage) _reload();
  }

  // Host reports take effect after the next frame, and only while the screen is attached.
  // That next frame is asked for: a page that stopped drawing (its renderer crashed, the engine
  // died) brings no frame of its own, and its error would never show.
  void _scheduleUi(std::function<void(WebAppScreenState&)> change) {
    auto& ui = ui::UiRuntime::instance();
    ui.addAfterFrameCallback([weak = weakSelf(), change = std::move(change)] {
      auto self = weak.lock();
      // A live pointer is not enough: a suspended _reload or _handleBack can keep the state alive
      // after it has left the tree, so attachment is checked as well.
      if (!self || !self->isAttached()) return;
      self->rebuild([&] { change(*self); });
    });
    ui.requestFrame();
  }

  // Leaves _hasError alone: a load that starts under the error overlay does not uncover the page.
  // That takes _onReady or _reload.
  void _onLoadingChanged(bool isLoading) {
    _scheduleUi([isLoading](WebAppScreenState& s) { s._isLoading = isLoading; });
  }

  void _onError(const std::string& message) {
    _scheduleUi([message](WebAppScreenState& s) {
      s._hasError = true;
      s._isLoading = false;
      s._errorMessage = message;
    });
  }

  void _onReady() {
    _scheduleUi([](WebAppScreenState& s) {
      s._hasError = false;
      s._errorMessage.reset();
      s._isLoading = false;
    });
  }

  Pending<void> _reload() {
    // Held in the coroutine frame, so the state outlives the co_await below even if the screen is
    // removed meanwhile.
    auto self = shared_from_this();
    rebuild([this] {
      _hasError = false;
      _errorMessage.reset();
      _isLoading = true;
    });
    // The await changes no state here. The loading overlay set above stays until the host reports
    // through its callbacks, or the network is reported gone.
    if (_controller) co_await _controller->reloadHome();
  }

  Pending<void> _handleBack() {
    auto self = shared_from_this();
    std::optional<bool> wentBack;
    if (_controller) wentBack = co_await _controller->goBack();
    // An empty value (no controller yet) and false (no history, or the browser not ready) both
    // compare unequal to true, so either one leaves the application.
    if (wentBack == true) co_return;
    co_await ui::leaveApplication();
  }

  // Null until the host attaches. It is the host's own state seen through an interface, so holding
  // it keeps that object alive after the host has left the tree.
  std::shared_ptr<AppWebViewController> _controller;
  ElementPtr _webView;
  // Starts true so that the overlay covers the empty box the host builds until its browser is
  // ready.
  bool _isLoading = true;
  bool _hasError = false;
  // Also tells the kinds of error apart: _onConnectivity compares it with kOfflineMessage. While
  // it is empty, build() falls back to kDefaultErrorMessage.
  std::optional<std::string> _errorMessage;
  std::optional<runtime::Subscription> _connectivitySubscription;
};

}  // namespace

std::shared_ptr<ui::State> WebAppScreen::createState() const {
  return std::make_shared<WebAppScreenState>();
}

}  // namespace qv::shell
