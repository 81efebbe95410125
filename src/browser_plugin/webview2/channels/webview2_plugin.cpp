/*
 * Answers the global channel's commands and owns the browser instances, keyed by texture id.
 * Initialize reserves a slot, registers the served side, creates the runtime instance, waits until
 * it is ready and only then serves it. Each removal goes through drop, and the window's focus,
 * pointer and full-screen notices are passed on to the instances.
 */
#include "browser_plugin/webview2/channels/webview2_plugin.h"

#include "browser_plugin/webview2/channels/hresult_error.h"
#include "protocol/channel_names.h"
#include "protocol/commands.h"

namespace qv::browser_plugin::webview2 {

using channels::Value;

WebView2Plugin::WebView2Plugin(channels::Endpoint& native, BrowserRuntime& runtime,
                               TextureSlots& slots, Desktop desktop)
    : native_(native), runtime_(runtime), slots_(slots), desktop_(std::move(desktop)) {
  channels::MethodChannel(native_, protocol::kGlobalChannel)
      .setMethodCallHandler(
          [this](const channels::MethodCall& call) { return handleGlobal(call); });
}

// The flag falls first, so an initialize still waiting touches no member when it resumes. Each
// drop erases its entry, which ends the loop.
WebView2Plugin::~WebView2Plugin() {
  *alive_ = false;
  channels::MethodChannel(native_, protocol::kGlobalChannel).setMethodCallHandler(nullptr);
  while (!instances_.empty()) drop(instances_.begin()->first);
}

runtime::Pending<Value> WebView2Plugin::handleGlobal(const channels::MethodCall& call) {
  const protocol::GlobalCommand command = protocol::decodeGlobalCommand(call);
  try {
    if (std::holds_alternative<protocol::command::GetWebViewVersion>(command)) {
      auto version = runtime_.version();
      return runtime::Pending<Value>::value(version ? Value(*version) : Value());
    }
    if (std::holds_alternative<protocol::command::Initialize>(command)) return initialize();
    if (const auto* d = std::get_if<protocol::command::Dispose>(&command)) {
      dispose(d->textureId);
    } else {
      // Whatever matched no branch above lands here, so a new global command needs its own branch.
      reclaimFocus();
    }
  } catch (const HResultError& e) {
    throw errorReplyFor(e);
  }
  return runtime::Pending<Value>::value(Value());
}

runtime::Pending<Value> WebView2Plugin::initialize() {
  // A copy of the shared pointer lives in the coroutine, since the plugin itself may be destroyed
  // during the wait.
  auto alive = alive_;
  std::int64_t textureId = slots_.reserve();
  auto served = std::make_shared<ServedInstance>(
      native_, textureId, desktop_,
      [this, textureId](bool full) { fill_.changed(textureId, full); });
  instances_[textureId] = served;
  runtime::Pending<void> ready;
  try {
    served->setInstance(runtime_.createInstance(textureId, served));
    ready = served->instance().ready();
  } catch (const HResultError& e) {
    drop(textureId);
    throw errorReplyFor(e);
  } catch (...) {
    drop(textureId);
    throw;
  }
  // Held weakly across the wait: a dispose or the plugin's end may come first.
  std::weak_ptr<ServedInstance> weak = served;
  // Leaves the map as the owner, so a drop during the wait lets the weak pointer expire; that is
  // how the code below learns of it.
  served.reset();
  try {
    co_await std::move(ready);
  } catch (const HResultError& e) {
    // The flag is read first because drop uses members. An expired pointer means the entry is
    // already gone, and drop must not be called for a missing id.
    if (*alive && !weak.expired()) drop(textureId);
    throw errorReplyFor(e);
  } catch (...) {
    if (*alive && !weak.expired()) drop(textureId);
    throw;
  }
  auto instance = weak.lock();
  if (!*alive || !instance) throw StateError("The browser instance was disposed");
  instance->serve(instance);
  // A new page takes the keyboard, as a browser's new page does.
  for (auto& [id, other] : instances_) {
    if (other != instance) other->reclaimKeyboard();
  }
  // A failure to take the keyboard is reported through the instance; the caller still gets its
  // texture id.
  try {
    instance->giveKeyboard();
  } catch (const HResultError& e) {
    instance->failed(e);
  }
  co_return protocol::encodeInitialized(textureId);
}

void WebView2Plugin::reclaimFocus() {
  for (auto& [id, served] : instances_) served->reclaimKeyboard();
}

void WebView2Plugin::windowFocused() {
  for (auto& [id, served] : instances_) {
    if (!served->ownsKeyboard()) continue;
    try {
      served->giveKeyboard();
    } catch (const HResultError& e) {
      served->failed(e);
    }
  }
}

void WebView2Plugin::pointerLeft() {
  for (auto& [id, served] : instances_) served->pointerLeft();
}

void WebView2Plugin::leaveFullScreen() {
  const auto owner = fill_.owner();
  if (!owner) return;
  if (auto it = instances_.find(*owner); it != instances_.end()) it->second->escapePressed();
}

void WebView2Plugin::dispose(std::int64_t textureId) {
  // An id that is unknown or already disposed is ignored here, because drop dereferences the entry
  // it looks up.
  if (instances_.count(textureId)) drop(textureId);
}

// The id must be in the map. The entry leaves the map before any teardown call, so code running
// during teardown no longer finds it there. The slot is released last, after the runtime instance
// created for that texture id has been let go.
void WebView2Plugin::drop(std::int64_t textureId) {
  auto it = instances_.find(textureId);
  auto served = std::move(it->second);
  instances_.erase(it);
  fill_.gone(textureId);
  served->unserve();
  // The instance goes first: its last events still find the served side.
  served->setInstance(nullptr);
  served.reset();
  slots_.release(textureId);
}

}  // namespace qv::browser_plugin::webview2
