/*
 * Stands between the shell's channels and one browser instance. Commands go from the channel
 * handler through handle() and apply() to an Apply overload, which acts on the instance or on
 * state kept here; reports of the instance arrive through the InstanceEvents methods and leave
 * through the event sink, if the shell listens. The two directions meet in shared state: presses
 * passed on as commands later decide whether a navigation, new window or download counts as the
 * user's. Commands are refused until setInstance() has run.
 */
#include "browser_plugin/webview2/channels/served_instance.h"

#include <algorithm>
#include <variant>

#include "browser_plugin/common/new_window_rule.h"
#include "browser_plugin/common/text_limits.h"
#include "browser_plugin/common/top_navigation_rule.h"
#include "browser_plugin/webview2/channels/hresult_error.h"
#include "browser_plugin/webview2/channels/permissions.h"
#include "browser_plugin/webview2/channels/system_cursors.h"
#include "protocol/channel_names.h"
#include "protocol/web_message.h"
#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/log.h"
#include "toolkit/ui/window_host.h"

namespace qv::browser_plugin::webview2 {
namespace {

using channels::Value;

// The reply of commands with nothing to return: a null value, already completed.
runtime::Pending<Value> done() {
  return runtime::Pending<Value>::value(Value());
}

// A failure of the pending call surfaces here, after handle() has returned, so its catch cannot
// translate it and this one must. An empty id is answered as null.
runtime::Pending<Value> scriptId(runtime::Pending<std::string> adding) {
  try {
    std::string id = co_await std::move(adding);
    co_return id.empty() ? Value() : Value(id);
  } catch (const HResultError& e) {
    throw errorReplyFor(e);
  }
}

// Waits for the shell's reply and turns a failure into the default decision, so that the runtime
// gets a decision rather than an exception.
runtime::Pending<PermissionDecision> decision(runtime::Pending<Value> asked) {
  try {
    Value reply = co_await std::move(asked);
    co_return permissionDecisionFrom(reply);
  } catch (const std::exception&) {
    // The shell could not answer; the plugin decides.
    co_return kUndecidedPermission;
  }
}

// Completes a dialog's answer once: with the answer given, or with no when the dialog is
// dropped unanswered (taken off, or its page gone), so that the runtime never waits on it.
class DialogAnswerOnce {
 public:
  DialogAnswerOnce() = default;
  // A copy would have a destructor of its own, which could cancel a dialog that is still open.
  DialogAnswerOnce(const DialogAnswerOnce&) = delete;
  DialogAnswerOnce& operator=(const DialogAnswerOnce&) = delete;
  ~DialogAnswerOnce() { answer({JsDialogChoice::cancel, {}}); }

  runtime::Pending<JsDialogAnswer> pending() const { return done_.pending(); }
  void answer(const JsDialogAnswer& answer) {
    // Lets the first answer win; the destructor also comes through here after a normal answer and
    // must then do nothing.
    if (!done_.isCompleted()) done_.complete(answer);
  }

 private:
  runtime::Completer<JsDialogAnswer> done_;
};

}  // namespace

// One overload for each command: std::visit does not compile if an alternative lacks one. It only
// borrows the two references for the duration of the visit, so nothing that finishes later may
// keep them.
struct ServedInstance::Apply {
  ServedInstance& self;
  BrowserInstance& instance;

  runtime::Pending<Value> operator()(const protocol::command::LoadUrl& c) {
    instance.navigate(c.url);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::AddScript& c) {
    // The one command here whose reply can come later; the others answer with done().
    return scriptId(instance.addScriptOnDocumentCreated(c.source));
  }
  runtime::Pending<Value> operator()(const protocol::command::SetBackgroundColor& c) {
    instance.setBackgroundColor(c.argb);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetContextMenus& c) {
    instance.setDefaultContextMenus(c.menus);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetPopupPolicy& c) {
    // Kept here rather than sent to the instance; newWindowRequested() reads it for each request.
    self.popupPolicy_ = c.policy();
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::GoBack&) {
    instance.goBack();
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetSize& c) {
    // A view not laid out yet reports nothing worth a size.
    if (c.width < 1 || c.height < 1 || c.scale <= 0) return done();
    // Both trackers must use the scale the bounds are set with, or input would land beside what
    // the user sees. A view of 800 by 600 at scale 1.5 gets bounds of 1200 by 900.
    self.mouse_.setScale(c.scale);
    self.touch_.setScale(c.scale);
    instance.setBounds({devicePixels(c.width, c.scale), devicePixels(c.height, c.scale)}, c.scale);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetCursorPos& c) {
    self.sendMouse(self.mouse_.moveTo(c.x, c.y));
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetPointerButton& c) {
    const runtime::TimePoint now = runtime::EventLoop::current().now();
    // Noted before the press is sent on, so that whatever the page starts in response already
    // finds it. The same time serves the click count below.
    if (c.state == protocol::ButtonState::down) self.activation_.activated(now);
    auto input = self.mouse_.button(c.button, c.state, now);
    if (input) self.sendMouse(*input);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetPointerUpdate& c) {
    // A touch counts as a user's press just like a mouse button; moves and lifts do not renew it.
    if (c.kind == protocol::WebviewPointerEventKind::down) {
      self.activation_.activated(runtime::EventLoop::current().now());
    }
    // Touch input goes straight to the instance, without the modifier keys that sendMouse() adds.
    if (auto input = self.touch_.update(c)) instance.sendTouch(*input);
    return done();
  }
  runtime::Pending<Value> operator()(const protocol::command::SetScrollDelta& c) {
    // At most two events, the vertical one first.
    for (const auto& input : self.mouse_.scroll(c.dx, c.dy)) self.sendMouse(input);
    return done();
  }
};

// The endpoint is kept by reference and must outlive this object, since unserve() and permission
// requests use it again.
ServedInstance::ServedInstance(channels::Endpoint& native, std::int64_t textureId, Desktop desktop,
                               std::function<void(bool fullScreen)> fullScreen)
    : native_(native),
      textureId_(textureId),
      desktop_(std::move(desktop)),
      fullScreenChanged_(std::move(fullScreen)) {}

// Works on a copy, so the modifier bits go out with this event and do not stick in the tracker's
// held mask. The keys are read at the moment of sending. Callers must make sure that the instance
// is set: apply() and pointerLeft() check it.
void ServedInstance::sendMouse(MouseInput input) {
  const int held = desktop_.heldModifiers ? desktop_.heldModifiers() : 0;
  if ((held & ui::kShiftModifier) != 0) input.heldButtons |= kShiftHeld;
  if ((held & ui::kControlModifier) != 0) input.heldButtons |= kControlHeld;
  instance_->sendMouse(input);
}

// `self` must own this very object: the channels come from the object, the handlers reach it
// through the pointer. Held strongly, the handlers would keep the instance alive as long as they
// are registered.
void ServedInstance::serve(const std::shared_ptr<ServedInstance>& self) {
  std::weak_ptr<ServedInstance> weak = self;
  channels::MethodChannel(native_, protocol::instanceChannelName(textureId_))
      .setMethodCallHandler([weak](const channels::MethodCall& call) {
        // The locked pointer also keeps the object alive while the call is being handled.
        auto served = weak.lock();
        if (!served) throw StateError("The browser instance is gone");
        return served->handle(call);
      });
  channels::EventChannelHandler::install(native_, protocol::eventsChannelName(textureId_),
                                         {[weak](const Value&, const channels::EventSink& sink) {
                                            // Events before this point are dropped, not queued; a
                                            // listener starts with what happens next.
                                            if (auto served = weak.lock()) served->sink_ = sink;
                                          },
                                          [weak](const Value&) {
                                            if (auto served = weak.lock()) served->sink_.reset();
                                          }});
}

// Handlers are removed by channel name, not by owner: run after another instance took the same
// texture id, this would remove that one's handlers.
void ServedInstance::unserve() {
  channels::MethodChannel(native_, protocol::instanceChannelName(textureId_))
      .setMethodCallHandler(nullptr);
  channels::EventChannelHandler::clear(native_, protocol::eventsChannelName(textureId_));
  // The instance may still report after this; without a sink its events go nowhere.
  sink_.reset();
}

// Decoding stays outside the try, so its errors pass unchanged. The catch covers runtime calls
// that fail at once; scriptId() covers the one that fails later.
runtime::Pending<Value> ServedInstance::handle(const channels::MethodCall& call) {
  protocol::InstanceCommand command = protocol::decodeInstanceCommand(call);
  try {
    return apply(command);
  } catch (const HResultError& e) {
    throw errorReplyFor(e);
  }
}

runtime::Pending<Value> ServedInstance::apply(const protocol::InstanceCommand& command) {
  if (!instance_) throw StateError("The browser instance is not ready");
  return std::visit(Apply{*this, *instance_}, command);
}

void ServedInstance::emit(const Value& event) {
  // Without a listener the event is lost, so state that must survive is changed by the callers
  // themselves, not through the event.
  if (sink_) sink_->success(event);
}

// ---- Events ----

// A page's user activation is the user's press in it that this plugin passed on, fresh, and
// the runtime's word that the user started what the page asks for.
bool ServedInstance::userActivated(Initiator initiator) const {
  return initiator == Initiator::user && activation_.fresh(runtime::EventLoop::current().now());
}

void ServedInstance::openOutside(const std::string& url) {
  // Spent before the address is handed over, so that one press cannot let out a second one.
  activation_.spend();
  if (desktop_.openExternally) desktop_.openExternally(url);
}

// With an address rule in place, the navigation is first judged by it, and a refused one returns
// before any state changes: the document stays, so its loading state and download flag do too.
// Only an address handed outside uses up the press.
NavigationAction ServedInstance::navigationStarting(const NavigationStart& start) {
  if (desktop_.ownAddress) {
    // Without a browser to hand the address to, the navigation does not count as activated, and
    // the press is not spent on it.
    switch (decideTopNavigation({start.url, desktop_.ownAddress(start.url), start.redirect,
                                 desktop_.openExternally && userActivated(start.initiator)})) {
      case TopNavigationRoute::load:
        break;
      case TopNavigationRoute::external:
        openOutside(start.url);
        return NavigationAction::cancel;
      case TopNavigationRoute::cancelled:
        return NavigationAction::cancel;
    }
  }
  // The press that started this navigation belonged to the document it leaves.
  navigationActivation_ = activation_.at();
  // Must follow the copy above: downloadStarting() falls back on that copy if this navigation
  // turns into a download.
  activation_.documentChanged();
  // The flag covers one navigation; left set, it would hide a later, genuine connection error in
  // navigationCompleted().
  downloadInNavigation_ = false;
  emit(protocol::encodeEvent(protocol::LoadingStateChanged{protocol::LoadingState::loading}));
  return NavigationAction::proceed;
}

void ServedInstance::sourceChanged(const std::string& url) {
  // With a new address the navigation has its document, so the press it started from ends here; a
  // later download needs a press of its own.
  navigationActivation_.reset();
  emit(protocol::encodeEvent(protocol::UrlChanged{url}));
}

// The shell hears of the completion in every case; an error follows only when it is a real
// failure. An absent status means that the document loaded.
void ServedInstance::navigationCompleted(std::optional<std::int64_t> webErrorStatus) {
  emit(protocol::encodeEvent(
      protocol::LoadingStateChanged{protocol::LoadingState::navigationCompleted}));
  if (!webErrorStatus) {
    // Only a document that loaded is another one: a cancelled navigation must not free a
    // page whose dialogs the user stopped.
    dialogs_.documentChanged();
    return;
  }
  protocol::WebErrorStatus status = protocol::webErrorStatusFromNumber(*webErrorStatus);
  // A navigation replaced by another is not a failure, nor one that turned into a download:
  // the runtime ends that one as aborted, after the download started.
  if (status == protocol::WebErrorStatus::operationCanceled) return;
  // Without a download since the navigation started, the same status is a lost connection and is
  // reported below.
  if (status == protocol::WebErrorStatus::connectionAborted && downloadInNavigation_) return;
  // After the completion, so that the error stays on screen.
  emit(protocol::encodeEvent(protocol::LoadError{status}));
}

void ServedInstance::historyChanged(protocol::HistoryChanged history) {
  emit(protocol::encodeEvent(history));
}

void ServedInstance::titleChanged(const std::string& title) {
  emit(protocol::encodeEvent(protocol::TitleChanged{cappedTitle(title)}));
}

void ServedInstance::securityStateChanged(const std::string& state) {
  emit(protocol::encodeEvent(protocol::SecurityStateChanged{state}));
}

void ServedInstance::cursorChanged(std::uint32_t systemCursorId) {
  // Called ahead of the comparison below, so the window also hears of cursors whose name did not
  // change.
  if (desktop_.cursorChanged) desktop_.cursorChanged();
  std::string_view name = cursorNameForSystemCursor(systemCursorId);
  // The runtime reports every cursor it sets, the same one again included.
  if (name == cursor_) return;
  cursor_ = name;
  emit(protocol::encodeEvent(protocol::CursorChanged{std::string(name)}));
}

void ServedInstance::webMessageReceived(const std::string& json) {
  // Goes to the sink directly instead of through emit(), but is likewise dropped when nobody
  // listens.
  if (sink_) protocol::sendWebMessage(*sink_, json);
}

void ServedInstance::webMessageTooLarge(std::size_t bytes) {
  if (sink_) protocol::sendWebMessageTooLarge(*sink_, bytes);
}

void ServedInstance::backRequested() {
  if (desktop_.requestBack) desktop_.requestBack();
}

void ServedInstance::fullScreenChanged(protocol::FullScreen state) {
  // The window changes first, so the shell gets the event when that has been asked for. The event
  // is sent even if Escape had already brought the window back.
  setFullScreen(state == protocol::FullScreen::entered);
  emit(protocol::encodeEvent(protocol::FullScreenChanged{state}));
}

void ServedInstance::escapePressed() {
  // As in a browser, Escape leaves full screen: the window comes back even if the page
  // stayed in it.
  setFullScreen(false);
}

void ServedInstance::setFullScreen(bool fullScreen) {
  // Escape followed by the page's own exit asks for the same state twice; the window hears of it
  // once.
  if (fullScreen == fullScreen_) return;
  // Stored before the callback, so that a nested call with the same state ends at the check above.
  fullScreen_ = fullScreen;
  if (fullScreenChanged_) fullScreenChanged_(fullScreen);
}

// Comes from the window, not from a command, so there is no reply to carry an error: a runtime
// failure goes out through failed() as an error on the event channel.
void ServedInstance::pointerLeft() {
  if (!instance_) return;
  try {
    sendMouse(mouse_.leave());
  } catch (const HResultError& e) {
    failed(e);
  }
}

void ServedInstance::giveKeyboard() {
  // Noted even while there is no instance to take the focus.
  ownsKeyboard_ = true;
  if (instance_) instance_->takeFocus();
}

void ServedInstance::reclaimKeyboard() {
  // Cleared first: the window taking the keyboard back must not hand it to this view again.
  ownsKeyboard_ = false;
  // Only a page that has the focus is asked to give it up. focus_ itself stays as it is until the
  // runtime reports the loss through focusChanged().
  if (hasFocus() && instance_) instance_->releaseFocus();
}

void ServedInstance::focusChanged(protocol::Focus state) {
  focus_ = state;
  // Losing the focus does not clear ownership; only reclaimKeyboard() does.
  if (state == protocol::Focus::gained) ownsKeyboard_ = true;
  emit(protocol::encodeEvent(protocol::FocusChanged{state}));
}

// Checks the folder, the user's press and the free space before reserving a name, so that a
// refused download leaves no empty file behind. Each refusal goes through refuseDownload(), which
// also tells the shell and the user.
DownloadPlan ServedInstance::downloadStarting(const DownloadStart& start) {
  // Set for refused downloads too: their navigation also ends as aborted, and must not show as a
  // load error.
  downloadInNavigation_ = true;
  if (!desktop_.downloads) {
    return refuseDownload(start.url,
                          DownloadGate::kStoppedBecause + std::string("no download folder"));
  }
  // A press in the current document comes first. When a clicked link turns into a download,
  // navigationStarting() has already moved that press to navigationActivation_.
  const auto& pressed = activation_.at() ? activation_.at() : navigationActivation_;
  if (auto refusal = downloadGate_.refusal(pressed, runtime::EventLoop::current().now())) {
    return refuseDownload(start.url, *refusal);
  }
  // A negative total counts as 0 bytes still to come; cast directly, -1 would become an enormous
  // size and fail the space check.
  const auto still = static_cast<std::uint64_t>(std::max<std::int64_t>(start.totalBytes, 0));
  if (!DownloadGate::roomFor(desktop_.downloads->freeSpace(), still)) {
    return refuseDownload(start.url, DownloadGate::kDiskAlmostFull);
  }
  std::string path;
  try {
    path = desktop_.downloads->reserve(start.suggestedPath);
  } catch (const std::exception& e) {
    // No file was reserved, so there is nothing to release.
    return refuseDownload(start.url, DownloadGate::kStoppedBecause + std::string(e.what()));
  }
  emit(protocol::encodeEvent(protocol::WebviewDownloadEvent{
      protocol::WebviewDownloadEventKind::started, start.url, path, 0, start.totalBytes}));
  return {DownloadAction::proceed, path};
}

// The shell gets a completed event with an empty path and no started event before it; the empty
// path tells it that there is no file, as for an interrupted download.
DownloadPlan ServedInstance::refuseDownload(const std::string& url, const std::string& why) {
  runtime::log(why, ": ", url);
  emit(protocol::encodeEvent(protocol::WebviewDownloadEvent{
      protocol::WebviewDownloadEventKind::completed, url, "", 0, 0}));
  if (desktop_.downloadNotices) desktop_.downloadNotices->stopped(why);
  return {DownloadAction::cancel, {}};
}

// Reports progress and the end of a download to the shell, and stops one that the disk can no
// longer hold. Both ends go out as "completed"; the path, kept or emptied, tells them apart.
DownloadAction ServedInstance::downloadChanged(const DownloadReport& report) {
  protocol::WebviewDownloadEvent event{protocol::WebviewDownloadEventKind::inProgress, report.url,
                                       report.path, report.bytesReceived, report.totalBytes};
  switch (report.state) {
    case DownloadState::inProgress: {
      // The bytes still to come: 1000 in total with 400 received leave 600. The comparison comes
      // before the subtraction, so a total that is unknown or already passed gives 0 and not a
      // negative number turned huge.
      const auto still = report.totalBytes > report.bytesReceived
                             ? static_cast<std::uint64_t>(report.totalBytes - report.bytesReceived)
                             : 0;
      if (desktop_.downloads && !DownloadGate::roomFor(desktop_.downloads->freeSpace(), still)) {
        // Its interruption follows, and says the rest.
        runtime::log(DownloadGate::kDiskAlmostFull, ": ", report.url);
        if (desktop_.downloadNotices)
          desktop_.downloadNotices->stopped(DownloadGate::kDiskAlmostFull);
        // Leaves without a progress event; the reserved file is released when the interruption is
        // reported.
        return DownloadAction::cancel;
      }
      break;
    }
    case DownloadState::completed:
      event.kind = protocol::WebviewDownloadEventKind::completed;
      if (desktop_.downloadNotices) desktop_.downloadNotices->saved(report.path);
      break;
    case DownloadState::interrupted:
      // A cancelled or failed download has no file, and leaves no empty name behind.
      event.kind = protocol::WebviewDownloadEventKind::completed;
      // Clears only the event's copy; the report's path is still needed to release the file.
      event.resultFilePath.clear();
      if (desktop_.downloads && !report.path.empty()) desktop_.downloads->release(report.path);
      break;
  }
  emit(protocol::encodeEvent(event));
  return DownloadAction::proceed;
}

void ServedInstance::processFailed() {
  dialogs_.closed();
  // The page can no longer leave full screen by itself, so the window is brought back here.
  setFullScreen(false);
  emit(protocol::encodeEvent(protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
}

void ServedInstance::failed(const HResultError& error) {
  // For failures outside a command. Carries the same code, message and number as errorReplyFor()
  // puts in a reply, and is dropped when nobody listens.
  if (sink_) sink_->error(hresultText(error.code()), std::string(error.what()), error.code());
}

// Only the engineWindow route lets the runtime open a window. The others suppress it, and the
// address is loaded in this view, handed to the default browser or dropped.
NewWindowAction ServedInstance::newWindowRequested(const std::string& url, Initiator initiator) {
  // As for navigations, a press counts only if there is a browser to hand the address to.
  const bool activated = desktop_.openExternally && userActivated(initiator);
  switch (decideNewWindow(
      popupPolicy_, {url, activated, activated, desktop_.ownAddress && desktop_.ownAddress(url)})) {
    case NewWindowRoute::engineWindow:
      return NewWindowAction::open;
    case NewWindowRoute::sameView:
      if (instance_) {
        try {
          instance_->navigate(url);
        } catch (const HResultError& e) {
          // The page asked, not the shell, so no command is waiting for this error.
          failed(e);
        }
      }
      break;
    case NewWindowRoute::external:
      // Uses up the press, so a page cannot open several addresses from one click.
      openOutside(url);
      break;
    case NewWindowRoute::dropped:
      break;
  }
  return NewWindowAction::suppress;
}

runtime::Pending<PermissionDecision> ServedInstance::permissionRequested(
    const PermissionRequest& request) {
  // Calls the shell over the same channel that brings its commands; decision() turns whatever
  // comes back, a failure included, into allow or deny.
  return decision(channels::MethodChannel(native_, protocol::instanceChannelName(textureId_))
                      .invoke("permissionRequested", permissionArgument(request)));
}

runtime::Pending<JsDialogAnswer> ServedInstance::scriptDialogOpening(
    const JsDialogRequest& request) {
  // Shared with the callback below, which holds the answer once this method returns. When the
  // callback is dropped without being called, the destructor answers with cancel and the returned
  // pending still completes.
  auto once = std::make_shared<DialogAnswerOnce>();
  auto answered = once->pending();
  dialogs_.open(request, [once](const JsDialogAnswer& answer) { once->answer(answer); });
  return answered;
}

}  // namespace qv::browser_plugin::webview2
