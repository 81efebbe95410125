#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/screens/app_webview_controller.h"
#include "toolkit/ui/element.h"

namespace qv::shell {

// The element that owns the shell's one embedded browser: it starts the browser after the
// first frame, keeps navigation on the allowed hosts and reports to the screen.
class WindowsWebViewHost final : public ui::StatefulElement {
 public:
  WindowsWebViewHost(std::function<void(bool isLoading)> onLoadingChanged,
                     std::function<void(const std::string& message)> onError,
                     std::function<void()> onReady,
                     std::function<void(std::shared_ptr<AppWebViewController>)> onControllerReady)
      : onLoadingChanged(std::move(onLoadingChanged)),
        onError(std::move(onError)),
        onReady(std::move(onReady)),
        onControllerReady(std::move(onControllerReady)) {}

  std::shared_ptr<ui::State> createState() const override;

  const std::function<void(bool isLoading)> onLoadingChanged;
  const std::function<void(const std::string& message)> onError;
  const std::function<void()> onReady;
  const std::function<void(std::shared_ptr<AppWebViewController>)> onControllerReady;
};

inline constexpr const char* kRuntimeMissingMessage =
    "Microsoft Edge WebView2 Runtime is required. Install it, then tap Retry.";

}  // namespace qv::shell
