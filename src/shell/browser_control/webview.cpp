#include "shell/browser_control/webview.h"

#include <algorithm>
#include <utility>

#include "shell/browser_control/cursor.h"
#include "shell/browser_control/json_value.h"
#include "toolkit/channels/errors.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::shell {
namespace {

using channels::Value;
using runtime::Pending;

constexpr char kNotInitialized[] = "WebviewController is not initialized. Call initialize() first.";

// Method names, built once: the pointer commands run at input rate.
const std::string kLoadUrl = "loadUrl";
const std::string kAddScriptToExecuteOnDocumentCreated = "addScriptToExecuteOnDocumentCreated";
const std::string kSetBackgroundColor = "setBackgroundColor";
const std::string kSetDefaultContextMenusEnabled = "setDefaultContextMenusEnabled";
const std::string kSetPopupWindowPolicy = "setPopupWindowPolicy";
const std::string kGoBack = "goBack";
const std::string kSetSize = "setSize";
const std::string kSetCursorPos = "setCursorPos";
const std::string kSetPointerButton = "setPointerButton";
const std::string kSetPointerUpdate = "setPointerUpdate";
const std::string kSetScrollDelta = "setScrollDelta";

channels::MethodChannel globalChannel(channels::Endpoint& endpoint) {
  return channels::MethodChannel(endpoint, std::string(kWebviewChannelName));
}

std::string describe(const Value* v) {
  return v == nullptr ? "absent" : v->typeName();
}

// Reads of event payloads: a value of another type, or an absent one, fails the event.
[[noreturn]] void wrongType(std::string_view type, std::string_view key, const Value* v,
                            std::string_view expected) {
  throw TypeError("Browser event \"" + std::string(type) + "\": \"" + std::string(key) + "\" is " +
                  describe(v) + ", expected " + std::string(expected));
}

const std::string& requireText(std::string_view type, std::string_view key, const Value* v) {
  if (v == nullptr || !v->isString()) wrongType(type, key, v, "text");
  return v->asString();
}

std::int64_t requireInt(std::string_view type, std::string_view key, const Value* v) {
  if (v == nullptr || !v->isInt()) wrongType(type, key, v, "an integer");
  return v->asInt();
}

bool requireBool(std::string_view type, std::string_view key, const Value* v) {
  if (v == nullptr || !v->isBool()) wrongType(type, key, v, "a boolean");
  return v->asBool();
}

const Value& requireMap(std::string_view type, std::string_view key, const Value* v) {
  if (v == nullptr || !v->isMap()) wrongType(type, key, v, "a map");
  return *v;
}

[[noreturn]] void outOfRange(std::string_view type, std::string_view key, std::int64_t index,
                             std::string_view range) {
  throw Error("Browser event \"" + std::string(type) + "\": \"" + std::string(key) + "\" is " +
              std::to_string(index) + ", expected " + std::string(range));
}

// A reply that must be text or absent.
Pending<std::optional<std::string>> optionalText(Pending<Value> reply, std::string method) {
  const Value v = co_await std::move(reply);
  if (v.isNull()) co_return std::nullopt;
  if (!v.isString()) {
    throw TypeError("Reply to \"" + method + "\" is " + v.typeName() + ", expected text or absent");
  }
  co_return v.asString();
}

// Not a coroutine: this sits on the pointer path, and a completer is cheaper than a frame.
Pending<void> ignoreReply(const Pending<Value>& reply) {
  runtime::Completer<void> done;
  reply.then([done](const Value&) mutable { done.complete(); },
             [done](std::exception_ptr error) mutable { done.completeError(std::move(error)); });
  return done.pending();
}

std::int64_t textureIdFrom(const Value& reply) {
  if (!reply.isMap()) {
    throw TypeError(std::string("Reply to \"initialize\" is ") + reply.typeName() +
                    ", expected a map");
  }
  const Value* id = reply.find("textureId");
  if (id == nullptr || !id->isInt()) {
    throw TypeError("Reply to \"initialize\": \"textureId\" is " + describe(id) +
                    ", expected an integer");
  }
  return id->asInt();
}

}  // namespace

std::shared_ptr<WebviewController> WebviewController::create(channels::Endpoint& endpoint) {
  return std::make_shared<WebviewController>(Token(), endpoint);
}

WebviewController::WebviewController(Token, channels::Endpoint& endpoint) : endpoint_(&endpoint) {}

// ---- Observable value ----

WebviewController::ListenerId WebviewController::addListener(std::function<void()> listener) {
  if (holderDisposed_) throw StateError("A WebviewController was used after being disposed.");
  const ListenerId id = nextListenerId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void WebviewController::removeListener(ListenerId id) {
  std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

void WebviewController::setValue(WebviewValue value) {
  if (value == value_) return;
  value_ = value;
  // A listener may remove others (or itself) while we go through them.
  std::vector<ListenerId> ids;
  ids.reserve(listeners_.size());
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (ListenerId id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == listeners_.end()) continue;
    auto listener = it->second;
    try {
      listener();
    } catch (...) {
      runtime::reportUnhandledError(std::current_exception());
    }
  }
}

// ---- Global channel ----

Pending<std::optional<std::string>> WebviewController::getWebViewVersion(
    channels::Endpoint& endpoint) {
  return optionalText(globalChannel(endpoint).invoke("getWebViewVersion"), "getWebViewVersion");
}

Pending<void> WebviewController::releaseFocus(channels::Endpoint& endpoint) {
  Pending<Value> reply = globalChannel(endpoint).invoke("reclaimFocus");
  try {
    co_await std::move(reply);
  } catch (const channels::ChannelError&) {
    // The plugin could not take focus back; the shell has nothing better to do.
  }
}

Pending<void> WebviewController::initialize() {
  if (_disposed) throw StateError("WebviewController.initialize() called after dispose.");
  if (value_.isInitialized) return Pending<void>::done();
  if (_pendingInitialization) return *_pendingInitialization;

  runtime::Completer<void> completer;
  _pendingInitialization = completer.pending();
  auto self = shared_from_this();
  globalChannel(*endpoint_)
      .invoke("initialize")
      .then([self, completer](const Value& reply) { self->completeCreation(reply, completer); },
            [self, completer](std::exception_ptr error) { self->failCreation(error, completer); });
  return completer.pending();
}

void WebviewController::failCreation(std::exception_ptr error, runtime::Completer<void> completer) {
  _pendingInitialization.reset();
  completer.completeError(std::move(error));
}

void WebviewController::completeCreation(const Value& reply, runtime::Completer<void> completer) {
  try {
    textureId_ = textureIdFrom(reply);
  } catch (...) {
    failCreation(std::current_exception(), std::move(completer));
    return;
  }
  const std::string instanceName =
      std::string(kWebviewChannelName) + "/" + std::to_string(textureId_);
  _instanceChannel.emplace(*endpoint_, instanceName);
  const channels::EventChannel events(*endpoint_, instanceName + "/events");

  // The channels hold only weak handles: the controller's owner decides its lifetime.
  std::weak_ptr<WebviewController> weak = weak_from_this();
  // No error handler: the plugin's error events are reported as unhandled and the flow goes on.
  _eventSubscription = events.listen([weak](const Value& event) {
    if (auto self = weak.lock()) self->handleEventReportingFailure(event);
  });
  _instanceChannel->setMethodCallHandler([weak](const channels::MethodCall& call) {
    if (auto self = weak.lock()) return self->_handleMethodCall(call);
    return Pending<Value>::failure(channels::MissingHandlerError("Unknown method " + call.method));
  });

  setValue(value_.copyWith());
  completer.complete();
  if (!readySignal_.isCompleted()) readySignal_.complete();
}

Pending<void> WebviewController::dispose() {
  if (_disposed) return Pending<void>::done();
  _disposed = true;
  return finishDispose(shared_from_this());
}

Pending<void> WebviewController::finishDispose(
    [[maybe_unused]] std::shared_ptr<WebviewController> self) {  // kept alive to the end
  // Always lets a turn pass, and lets a creation under way finish so that its instance is
  // released below.
  Pending<void> creation = _pendingInitialization.value_or(Pending<void>::done());
  try {
    co_await std::move(creation);
  } catch (...) {
    // A failed creation left nothing to release.
  }
  if (!readySignal_.isCompleted()) readySignal_.complete();

  if (value_.isInitialized) {
    if (_eventSubscription) co_await _eventSubscription->cancel();
    if (_instanceChannel) _instanceChannel->setMethodCallHandler(nullptr);
    Pending<Value> released = globalChannel(*endpoint_).invoke("dispose", Value(textureId_));
    try {
      co_await std::move(released);
    } catch (const channels::ChannelError&) {
      // The instance is gone for us either way.
    }
  }

  url_.close();
  loadingState_.close();
  downloadEvent_.close();
  onLoadError_.close();
  historyChanged_.close();
  securityStateChanged_.close();
  titleChanged_.close();
  cursor_.close();
  webMessageReceived_.close();
  containsFullScreenElementChanged_.close();
  onFocusChanged_.close();

  listeners_.clear();
  holderDisposed_ = true;
}

// ---- Instance commands ----

const channels::MethodChannel& WebviewController::_channel() const {
  if (!_instanceChannel) throw StateError(kNotInitialized);
  return *_instanceChannel;
}

Pending<Value> WebviewController::invokeOnInstance(const std::string& method,
                                                   const Value& arguments) {
  if (_disposed) return Pending<Value>::value(Value());
  try {
    return _channel().invoke(method, arguments);
  } catch (...) {
    return Pending<Value>::failure(std::current_exception());
  }
}

Pending<void> WebviewController::sendCommand(const std::string& method, const Value& arguments) {
  if (_disposed) return Pending<void>::done();
  return ignoreReply(invokeOnInstance(method, arguments));
}

Pending<void> WebviewController::loadUrl(const std::string& url) {
  return sendCommand(kLoadUrl, Value(url));
}

Pending<std::optional<std::string>> WebviewController::addScriptToExecuteOnDocumentCreated(
    const std::string& script) {
  if (_disposed) return Pending<std::optional<std::string>>::value(std::nullopt);
  return optionalText(invokeOnInstance(kAddScriptToExecuteOnDocumentCreated, Value(script)),
                      "addScriptToExecuteOnDocumentCreated");
}

Pending<void> WebviewController::setBackgroundColor(graphics::Color color) {
  // Bit 31 becomes the sign.
  return sendCommand(kSetBackgroundColor,
                     Value(std::int64_t{static_cast<std::int32_t>(color.argb)}));
}

Pending<void> WebviewController::setDefaultContextMenusEnabled(bool enabled) {
  return sendCommand(kSetDefaultContextMenusEnabled, Value(enabled));
}

Pending<void> WebviewController::setPopupWindowPolicy(std::int64_t policy) {
  return sendCommand(kSetPopupWindowPolicy, Value(policy));
}

Pending<void> WebviewController::goBack() {
  return sendCommand(kGoBack, Value());
}

Pending<void> WebviewController::setSize(graphics::Size size, double scaleFactor) {
  return sendCommand(
      kSetSize, Value(channels::List{Value(size.width), Value(size.height), Value(scaleFactor)}));
}

Pending<void> WebviewController::_setCursorPos(graphics::Offset position) {
  return sendCommand(kSetCursorPos, Value(channels::List{Value(position.x), Value(position.y)}));
}

Pending<void> WebviewController::_setPointerButtonState(PointerButton button, bool isDown) {
  return sendCommand(kSetPointerButton, Value(channels::Map{
                                            {Value("button"), Value(wireNumber(button))},
                                            {Value("isDown"), Value(isDown)},
                                        }));
}

Pending<void> WebviewController::_setPointerUpdate(WebviewPointerEventKind kind,
                                                   std::int64_t pointer, graphics::Offset position,
                                                   double size, double pressure) {
  return sendCommand(
      kSetPointerUpdate,
      Value(channels::List{Value(pointer), Value(wireNumber(kind)), Value(position.x),
                           Value(position.y), Value(size), Value(pressure)}));
}

Pending<void> WebviewController::_setScrollDelta(double dx, double dy) {
  return sendCommand(kSetScrollDelta, Value(channels::List{Value(dx), Value(dy)}));
}

// ---- Calls from the plugin ----

Pending<Value> WebviewController::_handleMethodCall(const channels::MethodCall& call) {
  if (call.method == "permissionRequested") {
    if (!call.arguments.isMap()) {
      return Pending<Value>::failure(TypeError(std::string("\"permissionRequested\" argument is ") +
                                               call.arguments.typeName() + ", expected a map"));
    }
    return _onPermissionRequested(call.arguments.asMap());
  }
  return Pending<Value>::failure(channels::MissingHandlerError("Unknown method " + call.method));
}

Pending<Value> WebviewController::_onPermissionRequested(const channels::Map&) {
  // No answer leaves the decision to the plugin.
  return Pending<Value>::value(Value());
}

// ---- Events ----

void WebviewController::handleEventReportingFailure(const Value& event) {
  try {
    _handleEvent(event);
  } catch (...) {
    runtime::reportUnhandledError(std::current_exception());
  }
}

void WebviewController::_handleEvent(const Value& event) {
  if (!event.isMap()) {
    throw TypeError(std::string("Browser event is ") + event.typeName() + ", expected a map");
  }
  const Value* typeValue = event.find("type");
  if (typeValue == nullptr || !typeValue->isString()) return;
  const std::string& type = typeValue->asString();
  const Value* value = event.find("value");

  if (type == "urlChanged") {
    url_.add(requireText(type, "value", value));
  } else if (type == "onLoadError") {
    const std::int64_t index = requireInt(type, "value", value);
    onLoadError_.add(webErrorStatusFromIndex(index).value_or(WebErrorStatus::unknown));
  } else if (type == "loadingStateChanged") {
    const std::int64_t index = requireInt(type, "value", value);
    const auto state = loadingStateFromIndex(index);
    if (!state) outOfRange(type, "value", index, "0 to 2");
    loadingState_.add(*state);
  } else if (type == "downloadEvent") {
    const Value& map = requireMap(type, "value", value);
    const std::int64_t kindIndex = requireInt(type, "kind", map.find("kind"));
    const auto kind = downloadEventKindFromIndex(kindIndex);
    if (!kind) outOfRange(type, "kind", kindIndex, "0 to 2");
    WebviewDownloadEvent download{*kind, {}, {}, 0, 0};
    download.url = requireText(type, "url", map.find("url"));
    download.resultFilePath = requireText(type, "resultFilePath", map.find("resultFilePath"));
    download.bytesReceived = requireInt(type, "bytesReceived", map.find("bytesReceived"));
    download.totalBytesToReceive =
        requireInt(type, "totalBytesToReceive", map.find("totalBytesToReceive"));
    downloadEvent_.add(std::move(download));
  } else if (type == "historyChanged") {
    const Value& map = requireMap(type, "value", value);
    const bool canGoBack = requireBool(type, "canGoBack", map.find("canGoBack"));
    const bool canGoForward = requireBool(type, "canGoForward", map.find("canGoForward"));
    historyChanged_.add(HistoryChanged{canGoBack, canGoForward});
  } else if (type == "securityStateChanged") {
    securityStateChanged_.add(requireText(type, "value", value));
  } else if (type == "titleChanged") {
    titleChanged_.add(requireText(type, "value", value));
  } else if (type == "cursorChanged") {
    cursor_.add(getCursorByName(requireText(type, "value", value)));
  } else if (type == "webMessageReceived") {
    // Never fails the event: an undecodable message is the listeners' business.
    if (value == nullptr || !value->isString()) {
      webMessageReceived_.addError(
          TypeError("Web message is " + describe(value) + ", expected text holding JSON"));
      return;
    }
    try {
      webMessageReceived_.add(decodeJson(value->asString()));
    } catch (const Error& e) {
      webMessageReceived_.addError(Error(std::string("Web message is not JSON: ") + e.what()));
    }
  } else if (type == "containsFullScreenElementChanged") {
    containsFullScreenElementChanged_.add(requireBool(type, "value", value));
  } else if (type == "focus") {
    const bool hasFocus = value != nullptr && value->isBool() && value->asBool();
    hasNativeFocus_ = hasFocus;
    onFocusChanged_.add(hasFocus);
  }
}

}  // namespace qv::shell
