/*
 * Drives one native browser instance through channels. initialize() sends its request on the
 * global channel, and completeCreation() names the instance's method and event channels from the
 * texture id in the reply. From then on commands go out through invokeOnInstance(), and events
 * come back through _handleEvent(), which decodes them and adds them to the matching stream.
 * dispose() stops commands at once; finishDispose() then waits for a creation under way, releases
 * the instance and closes the streams. `_disposed` marks the start of that and `holderDisposed_`
 * its end.
 */
#include "shell/browser_control/webview.h"

#include <algorithm>
#include <utility>

#include "protocol/channel_names.h"
#include "shell/browser_control/cursor.h"
#include "shell/browser_control/json_value.h"
#include "toolkit/channels/errors.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/channels/value_reader.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/unhandled.h"

namespace qv::shell {
namespace {

using channels::Value;
using runtime::Pending;

constexpr char kNotInitialized[] = "WebviewController is not initialized. Call initialize() first.";

channels::MethodChannel globalChannel(channels::Endpoint& endpoint) {
  return channels::MethodChannel(endpoint, protocol::kGlobalChannel);
}

// Serves the commands that must work without an instance channel: version, focus, creation and
// release.
Pending<Value> invokeGlobal(channels::Endpoint& endpoint, const protocol::GlobalCommand& command) {
  return globalChannel(endpoint).invoke(protocol::methodOf(command),
                                        protocol::argumentsOf(command));
}

// A reply that must be text or absent.
Pending<std::optional<std::string>> optionalText(Pending<Value> reply, std::string method) {
  // Both parameters are taken by value so that they live in the coroutine frame across the wait; a
  // reference to a caller's temporary would dangle by the time the reply is decoded.
  const Value v = co_await std::move(reply);
  co_return protocol::decodeOptionalText(v, method);
}

// Not a coroutine: this sits on the pointer path, and a completer is cheaper than a frame.
Pending<void> ignoreReply(const Pending<Value>& reply) {
  // The completer's copies in the two callbacks settle the one Pending returned. The reply's value
  // is dropped, its failure passed on.
  runtime::Completer<void> done;
  reply.then([done](const Value&) mutable { done.complete(); },
             [done](std::exception_ptr error) mutable { done.completeError(std::move(error)); });
  return done.pending();
}

}  // namespace

std::shared_ptr<WebviewController> WebviewController::create(channels::Endpoint& endpoint) {
  // make_shared needs a public constructor; the private Token keeps outside code from calling it,
  // so a controller has the shared ownership that shared_from_this() relies on.
  return std::make_shared<WebviewController>(Token(), endpoint);
}

WebviewController::WebviewController(Token, channels::Endpoint& endpoint) : endpoint_(&endpoint) {}

// ---- Observable value ----

WebviewController::ListenerId WebviewController::addListener(std::function<void()> listener) {
  // Set only at the end of disposal, so listeners can still be added while the release is under
  // way.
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
  // Ids are copied, and each is looked up again just before its call. If listener 1 of 1, 2 and 3
  // removes 2, then 2 is not found and 3 still runs; one added during the pass is not called in
  // it.
  ids.reserve(listeners_.size());
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (ListenerId id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(),
                           [id](const auto& entry) { return entry.first == id; });
    if (it == listeners_.end()) continue;
    // A copy, since a listener that removes itself would otherwise destroy the function while it
    // runs.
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
  const protocol::GlobalCommand command = protocol::command::GetWebViewVersion{};
  return optionalText(invokeGlobal(endpoint, command), protocol::methodOf(command));
}

Pending<void> WebviewController::releaseFocus(channels::Endpoint& endpoint) {
  Pending<Value> reply = invokeGlobal(endpoint, protocol::command::ReclaimFocus{});
  try {
    co_await std::move(reply);
  } catch (const channels::ChannelError&) {
    // The plugin could not take focus back; the shell has nothing better to do.
  }
}

Pending<void> WebviewController::initialize() {
  if (_disposed) throw StateError("WebviewController.initialize() called after dispose.");
  // A successful creation leaves `_pendingInitialization` in place, so this test answers the calls
  // made afterwards and the next one those made while the creation runs.
  if (value_.isInitialized) return Pending<void>::done();
  if (_pendingInitialization) return *_pendingInitialization;

  runtime::Completer<void> completer;
  // Stored before the request goes out, so that a failure, however soon it comes, finds it there
  // to clear.
  _pendingInitialization = completer.pending();
  auto self = shared_from_this();
  invokeGlobal(*endpoint_, protocol::command::Initialize{})
      .then([self, completer](const Value& reply) { self->completeCreation(reply, completer); },
            [self, completer](std::exception_ptr error) { self->failCreation(error, completer); });
  return completer.pending();
}

void WebviewController::failCreation(std::exception_ptr error, runtime::Completer<void> completer) {
  // Cleared before the error is delivered, so a caller that tries again on that error starts a new
  // creation.
  _pendingInitialization.reset();
  completer.completeError(std::move(error));
}

void WebviewController::completeCreation(const Value& reply, runtime::Completer<void> completer) {
  try {
    // The id comes first because both channel names are made from it. A reply that cannot be
    // decoded counts as a failed creation, and no channel is set up.
    textureId_ = protocol::decodeInitialized(reply);
  } catch (...) {
    failCreation(std::current_exception(), std::move(completer));
    return;
  }
  _instanceChannel.emplace(*endpoint_, protocol::instanceChannelName(textureId_));
  const channels::EventChannel events(*endpoint_, protocol::eventsChannelName(textureId_));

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

  // Runs once the channels stand, so a listener woken by it can send commands. It also runs when
  // dispose() came during the creation: isInitialized then tells finishDispose() that there is an
  // instance to release.
  setValue(value_.copyWith());
  completer.complete();
  // finishDispose() completes this signal too, so both places test it first.
  if (!readySignal_.isCompleted()) readySignal_.complete();
}

Pending<void> WebviewController::dispose() {
  if (_disposed) return Pending<void>::done();
  // From here on commands are not sent and initialize() throws. A repeated call gets a finished
  // Pending even while the first release is still running.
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
  // Lets go whoever waits for readiness, even if no creation succeeded.
  if (!readySignal_.isCompleted()) readySignal_.complete();

  // Read after the wait, since the creation may have set it meanwhile.
  if (value_.isInitialized) {
    // Events and plugin calls are cut off before the release is requested.
    if (_eventSubscription) co_await _eventSubscription->cancel();
    if (_instanceChannel) _instanceChannel->setMethodCallHandler(nullptr);
    // Sent on the global channel directly: sendCommand() would drop it, as `_disposed` is already
    // set.
    Pending<Value> released = invokeGlobal(*endpoint_, protocol::command::Dispose{textureId_});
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

Pending<Value> WebviewController::invokeOnInstance(const protocol::InstanceCommand& command) {
  if (_disposed) return Pending<Value>::value(Value());
  try {
    // _channel() throws before initialization; the catch turns that into a failed Pending, so
    // callers meet it the same way as a failed reply.
    return _channel().invoke(protocol::methodOf(command), protocol::argumentsOf(command));
  } catch (...) {
    return Pending<Value>::failure(std::current_exception());
  }
}

Pending<void> WebviewController::sendCommand(const protocol::InstanceCommand& command) {
  if (_disposed) return Pending<void>::done();
  return ignoreReply(invokeOnInstance(command));
}

Pending<void> WebviewController::loadUrl(const std::string& url) {
  return sendCommand(protocol::command::LoadUrl{url});
}

Pending<std::optional<std::string>> WebviewController::addScriptToExecuteOnDocumentCreated(
    const std::string& script) {
  // Answers at once with no identifier, so the absent reply of a disposed controller does not go
  // through the decoder.
  if (_disposed) return Pending<std::optional<std::string>>::value(std::nullopt);
  const protocol::InstanceCommand command = protocol::command::AddScript{script};
  return optionalText(invokeOnInstance(command), protocol::methodOf(command));
}

Pending<void> WebviewController::setBackgroundColor(graphics::Color color) {
  return sendCommand(protocol::command::SetBackgroundColor{color.argb});
}

Pending<void> WebviewController::setDefaultContextMenusEnabled(bool enabled) {
  return sendCommand(protocol::command::SetContextMenus{enabled ? protocol::ContextMenus::shown
                                                                : protocol::ContextMenus::hidden});
}

Pending<void> WebviewController::setPopupWindowPolicy(std::int64_t policy) {
  return sendCommand(protocol::command::SetPopupPolicy{policy});
}

Pending<void> WebviewController::goBack() {
  return sendCommand(protocol::command::GoBack{});
}

Pending<void> WebviewController::setSize(graphics::Size size, double scaleFactor) {
  return sendCommand(protocol::command::SetSize{size.width, size.height, scaleFactor});
}

Pending<void> WebviewController::_setCursorPos(graphics::Offset position) {
  return sendCommand(protocol::command::SetCursorPos{position.x, position.y});
}

Pending<void> WebviewController::_setPointerButtonState(PointerButton button, bool isDown) {
  return sendCommand(protocol::command::SetPointerButton{
      button, isDown ? protocol::ButtonState::down : protocol::ButtonState::up});
}

Pending<void> WebviewController::_setPointerUpdate(WebviewPointerEventKind kind,
                                                   std::int64_t pointer, graphics::Offset position,
                                                   double size, double pressure) {
  // The command lists the pointer before the kind, the other way round from this method's
  // parameters.
  return sendCommand(
      protocol::command::SetPointerUpdate{pointer, kind, position.x, position.y, size, pressure});
}

Pending<void> WebviewController::_setScrollDelta(double dx, double dy) {
  return sendCommand(protocol::command::SetScrollDelta{dx, dy});
}

// ---- Calls from the plugin ----

Pending<Value> WebviewController::_handleMethodCall(const channels::MethodCall& call) {
  // The one method answered. A wrong argument type or another method name comes back as a failed
  // Pending, not as an exception.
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
  // An exception stops here, so a malformed event is reported and those after it are still
  // handled.
  try {
    _handleEvent(event);
  } catch (...) {
    runtime::reportUnhandledError(std::current_exception());
  }
}

void WebviewController::_handleEvent(const Value& event) {
  std::optional<protocol::Event> decoded = protocol::decodeEvent(event);
  if (!decoded) return;
  // One overload for each kind of event; std::visit does not compile if a kind has none. Those
  // taking a non-const reference move the contents out of `decoded`, which is not used afterwards.
  struct Deliver {
    WebviewController& self;
    void operator()(protocol::UrlChanged& e) const { self.url_.add(std::move(e.url)); }
    void operator()(const protocol::LoadError& e) const { self.onLoadError_.add(e.status); }
    void operator()(const protocol::LoadingStateChanged& e) const {
      self.loadingState_.add(e.state);
    }
    void operator()(protocol::WebviewDownloadEvent& e) const {
      self.downloadEvent_.add(std::move(e));
    }
    void operator()(const protocol::HistoryChanged& e) const { self.historyChanged_.add(e); }
    void operator()(protocol::SecurityStateChanged& e) const {
      self.securityStateChanged_.add(std::move(e.state));
    }
    void operator()(protocol::TitleChanged& e) const { self.titleChanged_.add(std::move(e.title)); }
    void operator()(const protocol::CursorChanged& e) const {
      self.cursor_.add(getCursorByName(e.name));
    }
    // Never fails the event: an undecodable message is the listeners' business.
    void operator()(const protocol::WebMessageReceived& e) const {
      // Throwing here would end in the unhandled-error report; as a stream error the failure
      // reaches those who listen for messages.
      if (!e.message.isString()) {
        self.webMessageReceived_.addError(TypeError("Web message is " +
                                                    channels::describeValue(&e.message) +
                                                    ", expected text holding JSON"));
        return;
      }
      try {
        self.webMessageReceived_.add(decodeJson(e.message.asString()));
      } catch (const Error& error) {
        self.webMessageReceived_.addError(
            Error(std::string("Web message is not JSON: ") + error.what()));
      }
    }
    void operator()(const protocol::FullScreenChanged& e) const {
      self.containsFullScreenElementChanged_.add(e.state == protocol::FullScreen::entered);
    }
    void operator()(const protocol::FocusChanged& e) const {
      const bool hasFocus = e.state == protocol::Focus::gained;
      // Set before the event goes out, so a listener that asks _hasNativeFocus() gets the new
      // state.
      self.hasNativeFocus_ = hasFocus;
      self.onFocusChanged_.add(hasFocus);
    }
  };
  std::visit(Deliver{*this}, *decoded);
}

}  // namespace qv::shell
