#include "browser_plugin/webview2/channels/served_instance.h"

#include <variant>

#include "browser_plugin/common/channel_names.h"
#include "browser_plugin/common/web_message.h"
#include "browser_plugin/webview2/channels/hresult_error.h"
#include "browser_plugin/webview2/channels/permissions.h"
#include "browser_plugin/webview2/channels/system_cursors.h"
#include "toolkit/channels/method_channel.h"

namespace qv::browser_plugin::webview2 {
namespace {

using channels::Value;

runtime::Pending<Value> done() {
  return runtime::Pending<Value>::value(Value());
}

runtime::Pending<Value> scriptId(runtime::Pending<std::string> adding) {
  try {
    std::string id = co_await std::move(adding);
    co_return id.empty() ? Value() : Value(id);
  } catch (const HResultError& e) {
    throw errorReplyFor(e);
  }
}

runtime::Pending<PermissionDecision> decision(runtime::Pending<Value> asked) {
  try {
    Value reply = co_await std::move(asked);
    co_return permissionDecisionFrom(reply);
  } catch (const std::exception&) {
    // The shell could not answer; the plugin decides.
    co_return kUndecidedPermission;
  }
}

}  // namespace

struct ServedInstance::Apply {
  ServedInstance& self;
  BrowserInstance& instance;

  runtime::Pending<Value> operator()(const command::LoadUrl& c) {
    instance.navigate(c.url);
    return done();
  }
  runtime::Pending<Value> operator()(const command::AddScript& c) {
    return scriptId(instance.addScriptOnDocumentCreated(c.source));
  }
  runtime::Pending<Value> operator()(const command::SetBackgroundColor& c) {
    instance.setBackgroundColor(c.argb);
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetContextMenus& c) {
    instance.setDefaultContextMenus(c.menus);
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetPopupPolicy& c) {
    self.popupPolicy_ = c.policy;
    return done();
  }
  runtime::Pending<Value> operator()(const command::GoBack&) {
    instance.goBack();
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetSize& c) {
    // A view not laid out yet reports nothing worth a size.
    if (c.width < 1 || c.height < 1 || c.scale <= 0) return done();
    self.mouse_.setScale(c.scale);
    self.touch_.setScale(c.scale);
    instance.setBounds({devicePixels(c.width, c.scale), devicePixels(c.height, c.scale)}, c.scale);
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetCursorPos& c) {
    instance.sendMouse(self.mouse_.moveTo(c.x, c.y));
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetPointerButton& c) {
    auto input = self.mouse_.button(c.button, c.state, runtime::EventLoop::current().now());
    if (input) instance.sendMouse(*input);
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetPointerUpdate& c) {
    if (auto input = self.touch_.update(c)) instance.sendTouch(*input);
    return done();
  }
  runtime::Pending<Value> operator()(const command::SetScrollDelta& c) {
    for (const auto& input : self.mouse_.scroll(c.dx, c.dy)) instance.sendMouse(input);
    return done();
  }
};

ServedInstance::ServedInstance(channels::Endpoint& native, std::int64_t textureId)
    : native_(native), textureId_(textureId) {}

void ServedInstance::serve(const std::shared_ptr<ServedInstance>& self) {
  std::weak_ptr<ServedInstance> weak = self;
  channels::MethodChannel(native_, instanceChannelName(textureId_))
      .setMethodCallHandler([weak](const channels::MethodCall& call) {
        auto served = weak.lock();
        if (!served) throw StateError("The browser instance is gone");
        return served->handle(call);
      });
  channels::EventChannelHandler::install(native_, eventsChannelName(textureId_),
                                         {[weak](const Value&, const channels::EventSink& sink) {
                                            if (auto served = weak.lock()) served->sink_ = sink;
                                          },
                                          [weak](const Value&) {
                                            if (auto served = weak.lock()) served->sink_.reset();
                                          }});
}

void ServedInstance::unserve() {
  channels::MethodChannel(native_, instanceChannelName(textureId_)).setMethodCallHandler(nullptr);
  channels::EventChannelHandler::clear(native_, eventsChannelName(textureId_));
  sink_.reset();
}

runtime::Pending<Value> ServedInstance::handle(const channels::MethodCall& call) {
  InstanceCommand command = decodeInstanceCommand(call);
  try {
    return apply(command);
  } catch (const HResultError& e) {
    throw errorReplyFor(e);
  }
}

runtime::Pending<Value> ServedInstance::apply(const InstanceCommand& command) {
  if (!instance_) throw StateError("The browser instance is not ready");
  return std::visit(Apply{*this, *instance_}, command);
}

void ServedInstance::emit(const Value& event) {
  if (sink_) sink_->success(event);
}

// ---- Events ----

void ServedInstance::navigationStarting() {
  emit(events::loadingStateChanged(LoadingState::loading));
}

void ServedInstance::sourceChanged(const std::string& url) {
  emit(events::urlChanged(url));
}

void ServedInstance::navigationCompleted(std::optional<std::int64_t> webErrorStatus) {
  emit(events::loadingStateChanged(LoadingState::navigationCompleted));
  if (!webErrorStatus) return;
  WebErrorStatus status = webErrorStatusFromNumber(*webErrorStatus);
  // A navigation replaced by another, or turned into a download, is not a failure.
  if (status == WebErrorStatus::operationCanceled) return;
  // After the completion, so that the error stays on screen.
  emit(events::loadError(status));
}

void ServedInstance::historyChanged(History history) {
  emit(events::historyChanged(history));
}

void ServedInstance::titleChanged(const std::string& title) {
  emit(events::titleChanged(title));
}

void ServedInstance::securityStateChanged(const std::string& state) {
  emit(events::securityStateChanged(state));
}

void ServedInstance::cursorChanged(std::uint32_t systemCursorId) {
  std::string_view name = cursorNameForSystemCursor(systemCursorId);
  // The runtime reports every cursor it sets, the same one again included.
  if (name == cursor_) return;
  cursor_ = name;
  emit(events::cursorChanged(name));
}

void ServedInstance::webMessageReceived(const std::string& json) {
  if (sink_) sendWebMessage(*sink_, json);
}

void ServedInstance::fullScreenChanged(FullScreen state) {
  emit(events::fullScreenChanged(state));
}

void ServedInstance::focusChanged(Focus state) {
  focus_ = state;
  emit(events::focus(state));
}

void ServedInstance::download(const Download& download) {
  emit(events::downloadEvent(download));
}

void ServedInstance::processFailed() {
  emit(events::loadError(WebErrorStatus::unexpectedError));
}

void ServedInstance::failed(const HResultError& error) {
  if (sink_) sink_->error(hresultText(error.code()), std::string(error.what()), error.code());
}

NewWindowAction ServedInstance::newWindowRequested(const std::string& url) {
  switch (popupPolicy_) {
    case PopupPolicy::allow:
      return NewWindowAction::open;
    case PopupPolicy::sameView:
      if (!url.empty() && url != "about:blank" && instance_) {
        try {
          instance_->navigate(url);
        } catch (const HResultError& e) {
          failed(e);
        }
      }
      break;
    case PopupPolicy::desktop:
    case PopupPolicy::deny:
      break;
  }
  return NewWindowAction::suppress;
}

runtime::Pending<PermissionDecision> ServedInstance::permissionRequested(
    const PermissionRequest& request) {
  return decision(channels::MethodChannel(native_, instanceChannelName(textureId_))
                      .invoke("permissionRequested", permissionArgument(request)));
}

}  // namespace qv::browser_plugin::webview2
