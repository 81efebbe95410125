#pragma once

// The shell's handle on one native browser instance: the commands it sends to the browser
// plugin, the one call it answers, and the typed streams of the instance's events.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/commands.h"
#include "protocol/events.h"
#include "protocol/wire_enums.h"
#include "toolkit/channels/codec.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/channels/value.h"
#include "toolkit/graphics/geometry.h"
#include "toolkit/graphics/mouse_cursor.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/stream.h"

namespace qv::shell {

// The protocol's words, under the names the shell's callers know them by.
using protocol::HistoryChanged;
using protocol::LoadingState;
using protocol::PointerButton;
using protocol::toString;
using protocol::WebErrorStatus;
using protocol::WebviewDownloadEvent;
using protocol::WebviewDownloadEventKind;
using protocol::WebviewPointerEventKind;

struct WebviewValue {
  bool isInitialized = false;

  // The only change a controller ever makes to its value.
  WebviewValue copyWith() const { return WebviewValue{true}; }
  friend bool operator==(const WebviewValue&, const WebviewValue&) = default;
};

// Every controller starts from this value.
inline constexpr WebviewValue kUninitializedWebviewValue{};

// One native browser instance. Hold it by shared_ptr (create()): replies, events and
// disposal run in later turns and keep the controller alive until they finish. Call
// dispose() before letting it go; an undisposed controller leaves its instance to the plugin.
//
// The members whose names begin with an underscore are for the browser-control module only
// (the browser view and the focus coordination); C++ has no module privacy, so they are
// public. Nothing outside src/shell/browser_control/ (tests aside) may use them.
class WebviewController : public std::enable_shared_from_this<WebviewController> {
  struct Token {
    explicit Token() = default;
  };

 public:
  using ListenerId = std::uint64_t;

  // `endpoint` is the shell's side of the messenger; it must outlive the controller.
  static std::shared_ptr<WebviewController> create(channels::Endpoint& endpoint);
  WebviewController(Token, channels::Endpoint& endpoint);
  WebviewController(const WebviewController&) = delete;
  WebviewController& operator=(const WebviewController&) = delete;

  // Observable value. Listeners run synchronously on every change; dispose() drops them.
  const WebviewValue& value() const { return value_; }
  ListenerId addListener(std::function<void()> listener);
  void removeListener(ListenerId id);

  // The installed browser runtime's version, or nothing when no runtime is available. Needs
  // no instance.
  static runtime::Pending<std::optional<std::string>> getWebViewVersion(
      channels::Endpoint& endpoint);
  runtime::Pending<std::optional<std::string>> getWebViewVersion() const {
    return getWebViewVersion(*endpoint_);
  }

  // Asks the plugin to give keyboard focus back to the shell's window. Names no instance, so
  // it is sent in any state; a channel failure is dropped.
  static runtime::Pending<void> releaseFocus(channels::Endpoint& endpoint);
  runtime::Pending<void> releaseFocus() const { return releaseFocus(*endpoint_); }

  // Creates the native instance. Concurrent calls share one creation; after a failure the
  // next call starts afresh. Throws a StateError at once after dispose().
  runtime::Pending<void> initialize();

  // Releases the instance (after any creation under way) and ends every event stream. The
  // second and later calls do nothing.
  runtime::Pending<void> dispose();

  // Instance commands. After dispose() they complete without sending; before a successful
  // initialize() they fail with a StateError.
  runtime::Pending<void> loadUrl(const std::string& url);
  // The plugin's identifier for the script, if any.
  runtime::Pending<std::optional<std::string>> addScriptToExecuteOnDocumentCreated(
      const std::string& script);
  runtime::Pending<void> setBackgroundColor(graphics::Color color);
  runtime::Pending<void> setDefaultContextMenusEnabled(bool enabled);
  // The policy number is the plugin's; it is passed through unchanged.
  runtime::Pending<void> setPopupWindowPolicy(std::int64_t policy);
  runtime::Pending<void> goBack();
  // Logical size and device pixels per logical pixel.
  runtime::Pending<void> setSize(graphics::Size size, double scaleFactor);

  // Event streams: broadcast, in the order the browser reported, never replayed.
  runtime::Stream<std::string> url() const { return url_.stream(); }
  runtime::Stream<LoadingState> loadingState() const { return loadingState_.stream(); }
  runtime::Stream<WebviewDownloadEvent> downloadEvent() const { return downloadEvent_.stream(); }
  runtime::Stream<WebErrorStatus> onLoadError() const { return onLoadError_.stream(); }
  runtime::Stream<HistoryChanged> historyChanged() const { return historyChanged_.stream(); }
  runtime::Stream<std::string> securityStateChanged() const {
    return securityStateChanged_.stream();
  }
  runtime::Stream<std::string> titleChanged() const { return titleChanged_.stream(); }
  // Decoded JSON of the page's message (absent, boolean, integer, double, text, list, map);
  // an undecodable message arrives as an error event.
  runtime::Stream<channels::Value> webMessageReceived() const {
    return webMessageReceived_.stream();
  }
  runtime::Stream<bool> containsFullScreenElementChanged() const {
    return containsFullScreenElementChanged_.stream();
  }
  runtime::Stream<bool> onFocusChanged() const { return onFocusChanged_.stream(); }

  // ---- Browser-control module only ----

  std::int64_t _textureId() const { return textureId_; }
  // Completes once, when initialization succeeds or the controller is disposed; never fails.
  runtime::Pending<void> _readySignal() const { return readySignal_.pending(); }
  // Whether the native browser holds keyboard focus, as the last "focus" event said.
  bool _hasNativeFocus() const { return hasNativeFocus_; }
  runtime::Stream<graphics::MouseCursor> _cursor() const { return cursor_.stream(); }

  // Pointer traffic of the view, in logical pixels relative to the view's top-left corner.
  runtime::Pending<void> _setCursorPos(graphics::Offset position);
  runtime::Pending<void> _setPointerButtonState(PointerButton button, bool isDown);
  runtime::Pending<void> _setPointerUpdate(WebviewPointerEventKind kind, std::int64_t pointer,
                                           graphics::Offset position, double size, double pressure);
  runtime::Pending<void> _setScrollDelta(double dx, double dy);

  // Decodes one event of the instance onto its stream. Throws on a malformed event, having
  // added nothing; an unknown or missing "type" is ignored.
  void _handleEvent(const channels::Value& event);
  // Answers the plugin's calls on the instance channel.
  runtime::Pending<channels::Value> _handleMethodCall(const channels::MethodCall& call);

 private:
  const channels::MethodChannel& _channel() const;
  runtime::Pending<channels::Value> invokeOnInstance(const protocol::InstanceCommand& command);
  runtime::Pending<void> sendCommand(const protocol::InstanceCommand& command);
  void completeCreation(const channels::Value& reply, runtime::Completer<void> completer);
  void failCreation(std::exception_ptr error, runtime::Completer<void> completer);
  void handleEventReportingFailure(const channels::Value& event);
  runtime::Pending<void> finishDispose(std::shared_ptr<WebviewController> self);
  runtime::Pending<channels::Value> _onPermissionRequested(const channels::Map& request);
  void setValue(WebviewValue value);

  channels::Endpoint* endpoint_;
  WebviewValue value_ = kUninitializedWebviewValue;
  std::vector<std::pair<ListenerId, std::function<void()>>> listeners_;
  ListenerId nextListenerId_ = 1;
  bool holderDisposed_ = false;

  // Fields the accessors above expose end in an underscore; the others keep their names.
  std::optional<runtime::Pending<void>> _pendingInitialization;
  runtime::Completer<void> readySignal_;
  std::int64_t textureId_ = 0;
  bool _disposed = false;
  std::optional<channels::MethodChannel> _instanceChannel;
  std::optional<runtime::Subscription> _eventSubscription;
  // Declaration order is closing order.
  runtime::StreamSource<std::string> url_;
  runtime::StreamSource<LoadingState> loadingState_;
  runtime::StreamSource<WebviewDownloadEvent> downloadEvent_;
  runtime::StreamSource<WebErrorStatus> onLoadError_;
  runtime::StreamSource<HistoryChanged> historyChanged_;
  runtime::StreamSource<std::string> securityStateChanged_;
  runtime::StreamSource<std::string> titleChanged_;
  runtime::StreamSource<graphics::MouseCursor> cursor_;
  runtime::StreamSource<channels::Value> webMessageReceived_;
  runtime::StreamSource<bool> containsFullScreenElementChanged_;
  runtime::StreamSource<bool> onFocusChanged_;
  bool hasNativeFocus_ = false;
};

}  // namespace qv::shell
