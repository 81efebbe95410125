#include "shell/browser_plugin_wiring.h"

#include "toolkit/channels/method_channel.h"

namespace qv::shell {
namespace {

// Serves only the version query, answering that no browser engine is installed, so the
// shell shows its missing-runtime message.
class NoEnginePlugin final : public BrowserPluginHandle {
 public:
  explicit NoEnginePlugin(channels::Endpoint& native) : channel_(native, "io.qzr.webview.win") {
    channel_.setMethodCallHandler([](const channels::MethodCall& call) {
      if (call.method == "getWebViewVersion") {
        return runtime::Pending<channels::Value>::value(channels::Value());
      }
      throw channels::MissingHandlerError("Unknown method " + call.method);
    });
  }
  ~NoEnginePlugin() override { channel_.setMethodCallHandler(nullptr); }

 private:
  channels::MethodChannel channel_;
};

}  // namespace

std::unique_ptr<BrowserPluginHandle> startBrowserPlugin(channels::Endpoint& native,
                                                        desktop::QtWindowHost&) {
  return std::make_unique<NoEnginePlugin>(native);
}

}  // namespace qv::shell
