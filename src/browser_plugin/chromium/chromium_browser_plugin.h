#pragma once

// The browser plugin for Linux: serves the browser channels with a headless Chromium driven
// over the DevTools protocol on a pipe.
//
// Channels: the global channel "io.qzr.webview.win" ("getWebViewVersion", "initialize",
// "reclaimFocus", "dispose"), and per instance "io.qzr.webview.win/<textureId>" for its
// commands and ".../<textureId>/events" for its events.
//
// Choices of this plugin:
// - Engine: one Chromium per plugin, started with the first instance (or the first command
//   after it died), in its own process group, with a private profile that persists; it ends
//   with the plugin. Every wait on it ends after EngineOptions::timeout as a failure.
// - Popup window policy ("setPopupWindowPolicy"). The engine's own window for the request is
//   always closed, except under 0, before any request of it leaves (it is let run with its
//   requests stopped, since holding it can hold its opener too). What the address does:
//   0: the new window opens, off screen (it runs but is never shown).
//   1: a desktop app's rule. An http(s) address of the service's own hosts
//      (PluginOptions::ownAddress) loads in this instance. Any other http(s) address goes to
//      the desktop's default browser (PagePrompts::opener), but only when the request
//      follows a click, touch or key press that this plugin passed to the page less than 5 s
//      before and the engine reports it as made with a user gesture; each such activation
//      lets one address out, so a script that opens several windows from one click gets
//      only the first. Everything else is dropped: requests from scripts alone (timers,
//      page load), other schemes (about:blank, javascript:, data:, file:), and addresses
//      that do not parse or carry user information.
//   2: the address (http(s) only) loads in this instance.
//   Other numbers, and the default before the shell sets one: dropped.
// - Permissions: every request is denied, by the engine's settings for all origins. The
//   engine tells nobody about a request, so "permissionRequested" is never called.
// - Context menus: the engine draws none, so "setDefaultContextMenusEnabled" only records
//   the wish; pages still receive their contextmenu events.
// - JavaScript dialogs (alert, confirm, prompt, leaving a page) are shown to the user by
//   PagePrompts::dialogs and answered with the user's choice; the page waits meanwhile, and
//   the keyboard goes to the dialog while it is up. A dialog the engine closes itself (the
//   page navigated or crashed) leaves the screen; disposing the instance answers it no, and
//   any dialog its page opens after that.
//   Without a presenter: alerts accepted, questions answered no, leaving a page allowed.
// - Crashes: a page whose renderer crashes reports "onLoadError" unexpectedError (16); its
//   next "loadUrl" loads again. An engine that dies reports the same on every instance; the
//   next command of any instance starts a new engine and rebuilds every instance, with its
//   texture id, size, background and scripts, on an empty page.
// - Events: "urlChanged" (main frame, same-document included; a failed load tells the address
//   that failed), "loadingStateChanged" (1 loading, 2 completed; a failed load sends 2 and
//   then "onLoadError"), "onLoadError" (net errors mapped to web error statuses; aborted loads
//   are not failures), "historyChanged", "titleChanged", "securityStateChanged" (the engine's
//   security state: "secure", "neutral", "insecure", "insecure-broken", "info", "unknown"),
//   "cursorChanged", "webMessageReceived", "containsFullScreenElementChanged", "downloadEvent",
//   "focus". The engine reports no cursor, no title change and no full screen: a script of the
//   plugin in a world of its own in every frame reports them through a binding.
// - Full screen: while a page has an element in full screen the window fills its monitor
//   (PluginOptions::fillWindow), and comes back when that page leaves it or goes; the window's
//   Escape (leaveFullScreen()) takes the page out of full screen.
// - Web messages: the page's frames that share its process get window.qvHost.postMessage(m);
//   m goes to the shell as JSON text (undefined as null). Cross-site frames do not get it.
// - Downloads are saved in the desktop's download folder (desktopDownloadFolder(), as
//   `xdg-user-dir DOWNLOAD` names it) under the plain file name the server suggests (path
//   components, control characters and leading dots removed), numbered "name (1).ext" when
//   that name is taken: an existing file is never overwritten. PagePrompts::downloads tells
//   the user where a finished file went. "downloadEvent" kinds: 0 started (with the file's
//   final path), 1 completed (a canceled or failed one completes with an empty
//   "resultFilePath"), 2 progress.
// - File inputs: with PagePrompts::files the engine's chooser is intercepted and that chooser
//   asked instead (one file, several, or a folder for inputs with webkitdirectory; the
//   input's accept list passed on); chosen files are set on the input, a cancel reaches it
//   as a "cancel" event; an answer after the page moved to another document is dropped.
//   Without one, the engine answers every file input with a cancel.
// - Keyboard: a new page has keyboard focus ("focus" true, sent again when the shell starts
//   listening) and claims the keyboard route, so a field it focuses itself takes typing; so
//   does a press on the page (mouse or touch) after "reclaimFocus", which blurs the page,
//   releases the route and sends "focus" false. Pointer input carries the modifiers the
//   window says are held. The route is told where the focused page's caret is, for input
//   methods to show their candidates there.
// - Clipboard: a copy or cut in the page puts its text and HTML on the desktop's clipboard
//   (PluginOptions::clipboard); more than kClipboardLimit is refused with a message. Ctrl+V
//   and Shift+Insert hand the desktop's clipboard to the focused element through a paste
//   event, inserted unless the page cancels it; the engine's own clipboard is not used. The
//   page never reads the clipboard otherwise.
// - Frames: each page streams JPEG frames of its view. The thread that reads the engine's pipe
//   acknowledges each as soon as it recognises it, before anything parses or decodes it, and
//   hands it to the decoder, which keeps only the newest frame of a texture waiting and
//   decodes it into pixels the window no longer draws. A frame that is not base64, not a JPEG,
//   not of the page's size or over ScreencastFrames::kMaxFrameBytes is dropped with one line;
//   the last good frame stays.
// - Files dragged from the desktop onto a page's view reach the page as the engine's drag
//   events with those files (fileDrag()): its dragenter, dragover and drop handlers get them in
//   dataTransfer.files, to read, and a file input dropped on takes them. A drag that leaves the
//   view, or that moves onto what the window draws over it, leaves the page (dragleave). Where
//   the page takes no drop, nothing happens: the engine never opens a dropped file in a tab of
//   its own, nor downloads it.
// - A minimised window minimises the engine's windows: the pages are hidden and send no frames.
// - A window that stops being the desktop's active one blurs its pages (window "blur",
//   document.hasFocus() false) and they keep showing and drawing; active again, they get
//   "focus".
// - Assistive technology (host::PageSemantics): only while a client listens does each page
//   have the engine's accessibility on; its main frame's tree is read once loaded and again
//   after each change the engine tells, and after the plugin's script in the page reports a
//   scroll's end or a focus change (the engine tells of neither reliably); one read at a
//   time, held to AxTreeCaps (see page_accessibility.h). A press clicks the middle of the
//   node's box through the mouse's path (so a link navigates under the rules above), scrolled
//   into view first if need be; a node without a box is focused and gets Enter.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "browser_plugin/chromium/devtools_transport.h"
#include "browser_plugin/chromium/download_folder.h"
#include "browser_plugin/chromium/downloads.h"
#include "browser_plugin/chromium/engine_flags.h"
#include "browser_plugin/chromium/engine_session.h"
#include "browser_plugin/chromium/engine_starts.h"
#include "browser_plugin/chromium/frame_decoder.h"
#include "browser_plugin/chromium/keyboard_focus.h"
#include "browser_plugin/chromium/page_clipboard.h"
#include "browser_plugin/chromium/page_instance.h"
#include "browser_plugin/common/window_fill.h"
#include "host/clipboard.h"
#include "host/file_drag.h"
#include "host/frames.h"
#include "host/keyboard.h"
#include "host/page_semantics.h"
#include "host/window_state.h"
#include "protocol/channel_names.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/channels/method_channel.h"

namespace qv::browser_plugin {

struct PluginOptions {
  // How the engine is started; launch.profileDirectory names the engine's profile folder,
  // which each launch makes private to the user (or refuses).
  EngineLaunchOptions launch;
  std::string downloadDirectory = desktopDownloadFolder();
  // Where the engine writes downloads until they are complete (made private and emptied at
  // start); empty: the download folder itself.
  std::string partialDownloadDirectory;
  // Where pages' questions to the user go; see page_prompts.h.
  PagePrompts prompts;
  // True for the service's own addresses: new windows for them open in the same view.
  std::function<bool(const std::string& url)> ownAddress;
  runtime::Duration timeout = std::chrono::seconds(10);
  // Starts an engine and connects to it; empty starts `launch`. Tests connect to fakes.
  std::function<std::unique_ptr<DevToolsTransport>()> connect;
  // Where copies and cuts in the pages go; borrowed. None keeps them inside the engine.
  host::Clipboard* clipboard = nullptr;
  // What a page is made at before its view gives a size: the window's, so that the first page
  // is not laid out twice.
  PageSize firstPageSize;
  // Fills the window's monitor for a page in full screen, and back; null leaves the window.
  std::function<void(host::WindowFill)> fillWindow;
  // The size of the window's monitor in logical pixels, which the engine's screen takes; null
  // or absent leaves the engine's own.
  std::function<std::optional<PageSize>()> screenSize;
};

class ChromiumBrowserPlugin final : public host::FileDropTarget,
                                    public host::PageSemantics,
                                    private PageTargets {
 public:
  // Serves the global channel on `native` at once. The sink and the route are borrowed for
  // the plugin's lifetime. UI thread only.
  ChromiumBrowserPlugin(channels::Endpoint& native, host::FrameSink& frames,
                        host::KeyboardRoute& keyboard, PluginOptions options = {});
  ~ChromiumBrowserPlugin() override;
  ChromiumBrowserPlugin(const ChromiumBrowserPlugin&) = delete;
  ChromiumBrowserPlugin& operator=(const ChromiumBrowserPlugin&) = delete;

  static std::string instanceChannel(std::int64_t textureId) {
    return protocol::instanceChannelName(textureId);
  }
  static std::string eventsChannel(std::int64_t textureId) {
    return protocol::eventsChannelName(textureId);
  }

  // Starts the engine and makes the first instance's page ahead of "initialize", so that both
  // are under way while the window draws. A failure waits for "initialize" to report it.
  void startEarly();

  // The mouse left the window: what it hovered in the pages is left too.
  void pointerLeft();
  // The window was minimised or shown again: hidden pages draw nothing and hear they are hidden.
  void setWindowShown(host::WindowShown shown);
  // The window became the desktop's active one or stopped being it: the pages get focus or
  // blur, and go on drawing.
  void setWindowFocus(host::WindowFocus focus);
  // The user took the window out of full screen (Escape): the page that had it leaves it.
  void leaveFullScreen();
  // host::FileDropTarget: files dragged over the view of texture `textureId`. Refused where
  // no instance of this plugin has its page: a disposed one, one whose engine is gone.
  host::DropAnswer fileDrag(std::int64_t textureId, const host::FileDrag& drag) override;

  // host::PageSemantics: the trees of the instances' pages.
  void setAssistiveClients(ui::AssistiveClients clients) override;
  const ui::SemanticsTree* pageTree(std::int64_t textureId) const override;
  bool performPageAction(std::int64_t textureId, std::int64_t nodeId,
                         ui::SemanticsAction action) override;
  void setChangeListener(std::function<void(std::int64_t textureId)> listener) override {
    semanticsChanged_ = std::move(listener);
  }

 private:
  // Who wants the engine: the program (a command, a page) or the user (a load, Retry).
  enum class StartReason { needed, userAsked };

  runtime::Pending<channels::Value> handleGlobal(const channels::MethodCall& call);
  runtime::Pending<channels::Value> initialize();
  runtime::Pending<channels::Value> engineVersion();
  std::shared_ptr<PageInstance> makeInstance();
  // The instance's page on the running engine, which it starts if it must.
  runtime::Pending<void> attachOnEngine(std::shared_ptr<PageInstance> instance, StartReason reason);
  void dropInstance(const std::shared_ptr<PageInstance>& instance);
  void reclaimFocus();
  void dispose(std::int64_t textureId);
  runtime::Pending<channels::Value> handleInstance(std::int64_t textureId,
                                                   const channels::MethodCall& call);
  runtime::Pending<channels::Value> restartThenApply(std::int64_t textureId,
                                                     channels::MethodCall call, StartReason reason);
  runtime::Pending<void> ensureEngine(StartReason reason = StartReason::needed);
  runtime::Pending<void> startEngine();
  void retireEngine();
  void serveInstance(const std::shared_ptr<PageInstance>& instance);
  void unserveInstance(std::int64_t textureId);
  std::shared_ptr<PageInstance> instanceOfFrame(const std::string& frameId) const;

  // PageTargets
  void newWindow(const std::string& openerTargetId, const std::string& targetId,
                 const std::string& sessionId, const std::string& url) override;
  void browserEvent(const std::string& method, const json& params) override;
  void engineGone(const std::string& why) override;

  channels::Endpoint& native_;
  host::FrameSink& frames_;
  KeyboardFocus focus_;
  PluginOptions options_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::unique_ptr<FrameDecoder> decoder_;
  std::unique_ptr<PageClipboard> clipboard_;
  std::shared_ptr<EngineSession> engine_;
  std::optional<runtime::Pending<void>> starting_;
  EngineStarts starts_;
  std::map<std::int64_t, std::shared_ptr<PageInstance>> instances_;
  // The page made by startEarly() for the first "initialize", with its attachment.
  struct Ahead {
    std::shared_ptr<PageInstance> instance;
    runtime::Pending<void> attached;
  };
  std::optional<Ahead> ahead_;
  host::WindowShown shown_ = host::WindowShown::shown;
  host::WindowFocus windowFocus_ = host::WindowFocus::focused;
  std::unique_ptr<Downloads> downloads_;
  WindowFillOwner fill_{options_.fillWindow};
  ui::AssistiveClients clients_ = ui::AssistiveClients::none;
  std::function<void(std::int64_t textureId)> semanticsChanged_;
};

}  // namespace qv::browser_plugin
