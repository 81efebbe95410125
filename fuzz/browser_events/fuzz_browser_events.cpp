// Feeds arbitrary bytes through the channel codec into the browser event decoder, the way the
// plugin's events arrive. The first byte chooses the shape: even, the rest is a whole envelope
// (success, error or garbage); odd, the rest is one value, wrapped as the "value" of the event
// kind that the byte selects, so that every kind's decoding gets exercised.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "shell/browser_control/webview.h"
#include "toolkit/channels/codec.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/test_loop.h"
#include "toolkit/runtime/unhandled.h"

namespace {

using qv::channels::Value;

constexpr const char* kTypes[] = {
    "urlChanged",
    "onLoadError",
    "loadingStateChanged",
    "downloadEvent",
    "historyChanged",
    "securityStateChanged",
    "titleChanged",
    "cursorChanged",
    "webMessageReceived",
    "containsFullScreenElementChanged",
    "focus",
    "notAKind",
};
constexpr char kEvents[] = "io.qzr.webview.win/1/events";

// One initialized controller with a listener on every stream, kept for the whole run.
struct Harness {
  qv::runtime::TestLoop loop;
  qv::channels::Messenger messenger;
  std::shared_ptr<qv::shell::WebviewController> controller;
  std::vector<qv::runtime::Subscription> subscriptions;

  Harness() {
    qv::runtime::setUnhandledErrorHandler([](std::exception_ptr) {});
    qv::channels::MethodChannel(messenger.native(), "io.qzr.webview.win")
        .setMethodCallHandler([](const qv::channels::MethodCall&) {
          return qv::runtime::Pending<Value>::value(Value::map({{"textureId", 1}}));
        });
    qv::channels::EventChannelHandler::install(messenger.native(), kEvents, {});
    controller = qv::shell::WebviewController::create(messenger.shell());
    controller->initialize().ignore();
    loop.runUntilIdle();
    auto ignoreError = [](std::exception_ptr) {};
    const auto& c = *controller;
    subscriptions = {
        c.url().listen([](const std::string&) {}, ignoreError),
        c.loadingState().listen([](qv::shell::LoadingState) {}, ignoreError),
        c.downloadEvent().listen([](const qv::shell::WebviewDownloadEvent&) {}, ignoreError),
        c.onLoadError().listen([](qv::shell::WebErrorStatus) {}, ignoreError),
        c.historyChanged().listen([](const qv::shell::HistoryChanged&) {}, ignoreError),
        c.securityStateChanged().listen([](const std::string&) {}, ignoreError),
        c.titleChanged().listen([](const std::string&) {}, ignoreError),
        c._cursor().listen([](qv::graphics::MouseCursor) {}, ignoreError),
        c.webMessageReceived().listen([](const Value&) {}, ignoreError),
        c.containsFullScreenElementChanged().listen([](bool) {}, ignoreError),
        c.onFocusChanged().listen([](bool) {}, ignoreError),
    };
  }
};

Harness& harness() {
  static Harness h;
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Harness& h = harness();
  if (size < 2) return 0;  // an empty envelope would end the event stream
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> rest(data + 1, size - 1);
  qv::channels::Bytes message;
  if (mode % 2 == 0) {
    message.assign(rest.begin(), rest.end());
  } else {
    Value value;
    try {
      value = qv::channels::decode(rest);
    } catch (const qv::channels::DecodeError&) {
      return 0;
    }
    const char* type = kTypes[(mode >> 1) % std::size(kTypes)];
    message = qv::channels::encodeSuccess(Value::map({{"type", type}, {"value", value}}));
  }
  h.messenger.native().send(kEvents, std::move(message)).ignore();
  h.loop.runUntilIdle();
  return 0;
}
