#pragma once

// The browser channels on the WebView2 runtime.
//
// Channels: the global channel "io.qzr.webview.win" ("getWebViewVersion", "initialize",
// "reclaimFocus", "dispose"), and per instance "io.qzr.webview.win/<textureId>" for its
// commands and ".../<textureId>/events" for its events.
//
// Choices of this plugin:
// - "getWebViewVersion": the installed runtime's version, absent without a runtime.
// - "initialize": replies {"textureId": id} once the runtime has made the instance; a failure
//   of the runtime is an error reply whose code is the HRESULT ("0x80070005"), its number in
//   the details.
// - Every runtime call a command makes that fails is such an error reply too; a runtime call
//   inside an event handler that fails is an error event of the same form.
// - Popup window policy: 0 lets the runtime open the window on its own; 1 suppresses it (the
//   default); 2 suppresses it and loads its address, http(s) only, in this instance. Other
//   numbers deny.
// - Permissions: asked of the shell through "permissionRequested" (see permissions.h); an
//   undecided request is denied.
// - Load errors: a failed navigation sends "loadingStateChanged" 2, then "onLoadError" with
//   the runtime's status (unknown for a status this shell does not know); a navigation
//   replaced by another is not a failure. A failed page or browser process reports
//   "onLoadError" unexpectedError; the next "loadUrl" loads again.
// - Cursors: the runtime's system cursors by name; any other cursor shows as "basic".
// - Focus: "focus" follows the runtime's focus; "reclaimFocus" hands the keyboard back to the
//   window from whichever instance holds it. A new instance gets the keyboard once ready, and
//   the view that had it gets it back whenever the window takes the keyboard (activation).
// - Full screen: while a page has an element in full screen the window fills its monitor
//   (Desktop::fillWindow), and comes back when that page leaves it, goes, or the user presses
//   Escape in it or in the window (leaveFullScreen()).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "browser_plugin/common/window_fill.h"
#include "browser_plugin/webview2/channels/browser_instance.h"
#include "browser_plugin/webview2/channels/served_instance.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"

namespace qv::browser_plugin::webview2 {

class WebView2Plugin {
 public:
  // Serves the global channel on `native` at once. The runtime and the slots are borrowed for
  // the plugin's lifetime. UI thread only.
  // The desktop's parts the views use (served_instance.h).
  WebView2Plugin(channels::Endpoint& native, BrowserRuntime& runtime, TextureSlots& slots,
                 Desktop desktop = {});
  ~WebView2Plugin();
  WebView2Plugin(const WebView2Plugin&) = delete;
  WebView2Plugin& operator=(const WebView2Plugin&) = delete;

  std::size_t instanceCount() const { return instances_.size(); }
  // The window took the keyboard: the view that owns it gets it back.
  void windowFocused();
  // The pointer left the window: the pages hear it leave.
  void pointerLeft();
  // The user took the window out of full screen (Escape in the window): the view that had it
  // counts as out.
  void leaveFullScreen();

 private:
  runtime::Pending<channels::Value> handleGlobal(const channels::MethodCall& call);
  runtime::Pending<channels::Value> initialize();
  void reclaimFocus();
  void dispose(std::int64_t textureId);
  void drop(std::int64_t textureId);

  channels::Endpoint& native_;
  BrowserRuntime& runtime_;
  TextureSlots& slots_;
  Desktop desktop_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Sole owner; the instances and the channel handlers hold them weakly.
  std::map<std::int64_t, std::shared_ptr<ServedInstance>> instances_;
  WindowFillOwner fill_{desktop_.fillWindow};
};

}  // namespace qv::browser_plugin::webview2
