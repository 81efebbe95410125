/*
 * Runs one page of a Chromium engine over its DevTools connection and links the page to the
 * plugin's shell and the host window. attach() creates the page on an engine, routes its frames to
 * the decoder and registers handleEvent() for its session; the page then stays held until
 * loadUrl() leads to release(), which resumes and navigates it. Events fan out from handleEvent()
 * to the helper objects, whose hooks come back here to post commands or emit events. An engine can
 * go or be replaced during any wait, so engine_ and sessionId_ serve as the mark of the current
 * run: work that resumes compares them with what it started with.
 */
#include "browser_plugin/chromium/page_instance.h"

#include <cmath>
#include <string_view>

#include "browser_plugin/chromium/json_fields.h"
#include "protocol/events.h"
#include "protocol/web_message.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

// Looked for inside the engine's error text, so the retry in callOnSettledPage() depends on this
// wording; with another wording the first failure goes straight to the caller.
constexpr std::string_view kBetweenDocumentsText = "Not attached to an active page";
// The last attempt throws without pausing, so 20 attempts mean at most 19 pauses of 50 ms: 950 ms
// of waiting besides the calls themselves.
constexpr int kBetweenDocumentsAttempts = 20;
constexpr auto kBetweenDocumentsPause = std::chrono::milliseconds(50);

// Completes after `pause`, on the current loop.
runtime::Pending<void> pauseFor(runtime::Duration pause) {
  // The timer's callback holds its own copy of the completer, since this local one is gone when
  // the function returns; completing the copy has to complete the pending handed out here.
  runtime::Completer<void> done;
  runtime::EventLoop::current().postDelayed(pause, [done]() mutable { done.complete(); });
  return done.pending();
}

json windowParams(const std::string& targetId) {
  return {{"targetId", targetId}};
}

}  // namespace

// Builds the helpers and wires them to each other. Several hooks use helpers that are created
// further down (topNavigations_ calls into navigation_ and newWindows_), so no helper may run a
// hook while it is being constructed. Weak references are taken inside the hooks when they run,
// because weak_from_this() is still empty during construction.
PageInstance::PageInstance(std::int64_t textureId, FrameDecoder& decoder, Hooks hooks,
                           Asking asking, PageSize firstSize)
    : textureId_(textureId), decoder_(decoder), hooks_(std::move(hooks)), firstSize_(firstSize) {
  // The page owns these; their hooks never outlive it.
  dialogs_ = std::make_unique<JsDialogs>(
      asking.prompts.dialogs, JsDialogs::Hooks{[this](const std::string& session, json params) {
                                                 if (engine_ && engine_->isAlive()) {
                                                   // Posted on the session the dialog came from, which
                                                   // may be a cross-site frame's; send() would address
                                                   // the page's main session.
                                                   engine_->client().post(
                                                       "Page.handleJavaScriptDialog",
                                                       std::move(params), session);
                                                 }
                                               },
                                               [this](bool shown) {
                                                 if (hooks_.dialogShown)
                                                   hooks_.dialogShown(*this, shown);
                                               }});
  // Has to come before newWindows_, which moves asking.ownAddress away. Whether topNavigations_
  // exists also decides what setUpFor() asks of a session and who answers paused requests.
  if (asking.ownAddress) {
    topNavigations_ = std::make_unique<TopNavigations>(
        asking.prompts.opener,
        TopNavigations::Hooks{
            [this](const std::string& method, json params) { send(method, std::move(params)); },
            asking.ownAddress,
            [this](const std::string& frameId) { return navigation_->isMainFrame(frameId); },
            [this] { return newWindows_->activationFresh(runtime::EventLoop::current().now()); },
            [this] { newWindows_->spendActivation(); }});
  }
  newWindows_ = std::make_unique<NewWindows>(
      asking.prompts.opener, NewWindows::Hooks{[this](const std::string& url) {
                                                 send("Page.navigate", {{"url", url}});
                                               },
                                               std::move(asking.ownAddress)});
  window_ = std::make_unique<PageWindow>();
  auto send = [this](const std::string& method, json params) {
    this->send(method, std::move(params));
  };
  // Stamped with the event loop's clock, the same one that activationFresh() and windowOpen() are
  // given, so the times can be compared.
  auto activated = [this] { newWindows_->userActivated(runtime::EventLoop::current().now()); };
  // Runs `then` only after a successful answer and only while the session is still the one the
  // command went to. A paste waiting on its key event is therefore dropped, not run in the new
  // page, when the engine restarts in between.
  auto sendThen = [this](const std::string& method, json params, std::function<void()> then) {
    std::weak_ptr<PageInstance> weak = weak_from_this();
    const std::string session = sessionId_;
    call(method, std::move(params))
        .then(
            [weak, session, then = std::move(then)](const json&) {
              auto self = weak.lock();
              if (self && self->sessionId_ == session) then();
            },
            [](std::exception_ptr error) { runtime::log(textForm(error)); });
  };
  // `send` and `activated` are copied here because the pointer's hooks below need them too;
  // sendThen has no further use and is moved.
  keyboard_ = std::make_unique<PageKeyboard>(
      PageKeyboard::Hooks{send, activated, hooks_.paste, std::move(sendThen)});
  pointer_ = std::make_unique<PagePointer>(PagePointer::Hooks{
      send, [this] { return hooks_.modifiers ? engineModifiers(hooks_.modifiers()) : 0; },
      [this, activated] {
        activated();
        if (hooks_.pressed) hooks_.pressed(*this);
      }});
  // Unlike sendThen above, a failed command also counts as answered: PageDrag sends nothing more
  // until it hears back, so a swallowed failure would stall every later drag event. An answer for
  // an earlier session is dropped, which is fine because attach() and engineGone() call forget(),
  // and that clears the wait.
  drag_ = std::make_unique<PageDrag>(
      [this](const std::string& method, json params, std::function<void()> answered) {
        std::weak_ptr<PageInstance> weak = weak_from_this();
        auto done = [weak, session = sessionId_, answered = std::move(answered)] {
          auto self = weak.lock();
          if (self && self->sessionId_ == session) answered();
        };
        call(method, std::move(params))
            .then([done](const json&) { done(); },
                  [done](std::exception_ptr error) {
                    runtime::log(textForm(error));
                    done();
                  });
      });
  files_ = std::make_unique<FileChoosing>(
      asking.prompts.files,
      [this](const std::string& method, json params) { return call(method, std::move(params)); });
  // A change of document is passed on to three helpers at once, since each holds state that
  // belongs to the document being left.
  navigation_ = std::make_unique<PageNavigation>(PageNavigation::Hooks{
      [this](const protocol::Event& event) { emit(protocol::encodeEvent(event)); },
      [this] { refreshHistory(); },
      [this] {
        newWindows_->documentChanged();
        files_->documentChanged();
        dialogs_->documentChanged();
      },
      [this] { expectFrame(); }, [this] { startHistoryHere(); }});
  reports_ = std::make_unique<PageReports>(PageReports::Hooks{
      [this](const protocol::Event& event) {
        // The host learns of the full screen change through setFullScreen() before the shell gets
        // the event.
        if (const auto* full = std::get_if<protocol::FullScreenChanged>(&event)) {
          setFullScreen(full->state == protocol::FullScreen::entered);
        }
        emit(protocol::encodeEvent(event));
      },
      [this](std::string_view json) {
        if (sink_) protocol::sendWebMessage(*sink_, json);
      },
      [this](const std::string& title) { navigation_->title(title); }, hooks_.copied,
      [this](std::optional<graphics::Rect> caret) {
        // Stored before the hook runs, as the hook is given only the page and not the caret.
        caret_ = caret;
        if (hooks_.caret) hooks_.caret(*this);
      },
      [this] { accessibility_->scrolled(); }, [this] { accessibility_->focusMoved(); }});
  accessibility_ = std::make_unique<PageAccessibility>(PageAccessibility::Hooks{
      [this](const std::string& method, json params) { return call(method, std::move(params)); },
      [this] {
        if (hooks_.semanticsChanged) hooks_.semanticsChanged(*this);
      },
      [this](graphics::Offset at) {
        // The mouse's own path: the engine's trusted events, the user's activation.
        pointer_->moveTo(at.x, at.y);
        // A press carries no position of its own: the pointer sends the last one it was moved to,
        // hence the move first. Press and release together make the page see a click.
        pointer_->button(protocol::PointerButton::primary, protocol::ButtonState::down);
        pointer_->button(protocol::PointerButton::primary, protocol::ButtonState::up);
      },
      [this] {
        // Goes through the keyboard's normal path, so the key going down also counts as the user's
        // activation.
        keyboard_->key(ui::KeyEvent(ui::KeyEventType::down, ui::Key::enter));
        keyboard_->key(ui::KeyEvent(ui::KeyEventType::up, ui::Key::enter));
      },
      [this] { return navigation_->loading(); }, [this] { return viewSize(); }});
}

PageInstance::~PageInstance() {
  // Frames are unrouted before the decoder forgets the texture; the other way round, the
  // connection's reading thread could still submit one for a forgotten id. After close() this does
  // nothing, as engine_ is already reset.
  leaveFrames();
  // A closed page may outlive its plugin's decoder in a start that was still waiting.
  if (!closed_) decoder_.forget(textureId_);
}

// Needs the engine and the session the route was made with, so callers run it before they replace
// engine_ or clear sessionId_.
void PageInstance::leaveFrames() {
  if (engine_ && !sessionId_.empty()) engine_->frames().unroute(sessionId_);
}

// Without a listening sink the event is dropped, not queued.
void PageInstance::emit(const channels::Value& event) {
  if (sink_) sink_->success(event);
}

// Fire and forget on the page's main session: with no engine, or a dead one, the command vanishes
// silently. Use call() where the outcome matters.
void PageInstance::send(const std::string& method, json params) {
  if (!engine_ || !engine_->isAlive()) return;
  engine_->client().post(method, std::move(params), sessionId_);
}

// With no engine the result is a failed pending, not a throw, so callers handle it where they
// handle the engine's own errors.
runtime::Pending<json> PageInstance::call(const std::string& method, json params) {
  if (!engine_) {
    return runtime::Pending<json>::failure(
        EngineUnavailableError("The page of this instance is not running"));
  }
  return engine_->client().send(method, std::move(params), sessionId_);
}

// Starts the page on `engine`, the first time or after a restart. All state of the former run is
// reset before the first wait, while scripts_, background_ and the size survive and are applied to
// the new page.
runtime::Pending<void> PageInstance::attach(std::shared_ptr<EngineSession> engine) {
  auto self = shared_from_this();
  leaveFrames();
  // Set before the wait below, so that a second attach(), engineGone() or close() meanwhile is
  // noticed when the wait ends.
  engine_ = engine;
  sessionId_.clear();
  childSessions_.clear();
  windowId_ = -1;
  drag_->forget();
  navigation_->restart();
  dialogs_->closed();
  // The view's size once it has one, rounded to whole pixels, else the size given at construction:
  // a width_ of 800.6 asks for 801, a width_ of 0 for firstSize_.width.
  int width = width_ >= 1 ? static_cast<int>(std::lround(width_)) : firstSize_.width;
  int height = height_ >= 1 ? static_cast<int>(std::lround(height_)) : firstSize_.height;
  auto creating = engine->createPage(width, height);
  auto created = co_await std::move(creating);
  // This start was overtaken. The new page belongs to nobody, so it is closed through the engine
  // that made it, engine_ being another one or none by now.
  if (engine_ != engine) {
    engine->client().post("Target.closeTarget", {{"targetId", created.targetId}});
    co_return;
  }
  targetId_ = created.targetId;
  sessionId_ = created.sessionId;
  navigation_->attached(targetId_);
  // Frames go from the connection's reading thread straight to the decoder.
  engine->frames().route(sessionId_, [&decoder = decoder_, id = textureId_](EncodedFrame frame) {
    // Only the decoder and the texture's id are captured, so this callback does not touch the
    // page's members from the reading thread.
    decoder.submit(id, std::move(frame));
  });
  std::weak_ptr<PageInstance> weak = self;
  std::string sessionId = sessionId_;
  // The handler keeps only a weak reference, so the connection does not keep the page alive. It is
  // in place before the set-up starts, so events the set-up causes are not missed.
  engine->client().setEventHandler(
      sessionId, [weak, sessionId](const std::string& method, const json& params) {
        if (auto instance = weak.lock()) instance->handleEvent(sessionId, method, params);
      });
  // Nothing here waits for the page's renderer, the slowest part of a start: the page is
  // usable as soon as it exists, and stays held until the shell's first navigation.
  findWindow(engine);
  // The set-up runs on while attach() ends; release() waits for it through held_ before the page
  // may run.
  held_.hold(setUpSession(engine->client(), sessionId, setUpFor(SessionSetUp::Scope::page)));
}

// Runs by itself, so a slow or failing answer does not delay attach(). The page and the engine are
// passed as parameters because those are kept in the coroutine's frame, while captures would die
// with the temporary lambda at the first suspension.
void PageInstance::findWindow(const std::shared_ptr<EngineSession>& engine) {
  [](std::shared_ptr<PageInstance> self,
     std::shared_ptr<EngineSession> engine) -> runtime::Pending<void> {
    json window;
    try {
      auto asked =
          engine->client().send("Browser.getWindowForTarget", windowParams(self->targetId_));
      window = co_await std::move(asked);
    } catch (const std::exception& e) {
      // windowId_ stays at -1, and setSize() then only remembers sizes without sending them.
      runtime::log("the page's window is unknown: ", e.what());
      co_return;
    }
    if (self->engine_ != engine) co_return;
    self->windowId_ = intField(window, "windowId").value_or(-1);
    self->window_->attached(engine, self->targetId_, self->sessionId_, self->windowId_);
    // A size the view gave meanwhile.
    if (self->width_ >= 1 && self->height_ >= 1) {
      // While windowId_ was -1, setSize() stored the size and returned, so it is called again now
      // that there is a window to size.
      auto sized = self->setSize(self->width_, self->height_, self->scale_);
      co_await std::move(sized);
    }
  }(shared_from_this(), engine)
                                                   .ignore();
}

// Lets a held page go: waits for its set-up and for the engine's permissions to be denied, then
// resumes the page and loads the address held_ kept. Nothing of the page runs before that.
runtime::Pending<void> PageInstance::release() {
  auto self = shared_from_this();
  auto engine = engine_;
  const std::string sessionId = sessionId_;
  std::string url;
  try {
    auto released = held_.release(
        [engine] { return engine ? engine->permissionsDenied() : runtime::Pending<void>::done(); });
    url = co_await std::move(released);
  } catch (...) {
    // For an engine that is dead or replaced, engineGone() emits the load error; emitting here as
    // well would report it twice.
    auto error = std::current_exception();
    // An engine that went away reports itself.
    if (engine_ != engine || !engine || !engine->isAlive()) co_return;
    runtime::log("the page was not set up: ", textForm(error));
    emit(protocol::encodeEvent(protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
    co_return;
  }
  // The session is compared too, since a new attach() to the same engine leaves engine_ equal but
  // gives the page a new session.
  if (engine_ != engine || !engine || sessionId_ != sessionId) co_return;
  engine->client().post("Runtime.runIfWaitingForDebugger", json::object(), sessionId);
  navigate(url);
  accessibility_->pageRunning();
}

// Read afresh for each session, so a restarted page or a frame that attaches late gets the scripts
// and the background given since the start.
SessionSetUp PageInstance::setUpFor(SessionSetUp::Scope scope) const {
  SessionSetUp setUp{scope, files_->intercepts(), scripts_, background_,
                     topNavigations_ != nullptr};
  return setUp;
}

// The engine went away. Dialogs and full screen are ended in any case; the rest runs only while
// engine_ is set, so a second call emits no second load error. The event goes out last, when the
// state is already that of a page without an engine.
void PageInstance::engineGone() {
  dialogs_->closed();
  setFullScreen(false);
  if (!engine_) return;
  window_->detached();
  // Before engine_ and sessionId_ are cleared, as the route is found through both.
  leaveFrames();
  engine_.reset();
  held_.drop();
  sessionId_.clear();
  childSessions_.clear();
  drag_->forget();
  navigation_->detached();
  accessibility_->pageGone();
  emit(protocol::encodeEvent(protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
}

// Ends the page for good. The decoder is told here and closed_ keeps the destructor from using it
// again, because the page may live on in a coroutine that holds it.
void PageInstance::close() {
  closed_ = true;
  leaveFrames();
  decoder_.forget(textureId_);
  // While engine_ is still set: the dialogs' hook posts an answer only through a live engine.
  dialogs_->dismiss();
  accessibility_->pageGone();
  if (!engine_) return;
  auto& c = engine_->client();
  c.removeEventHandler(sessionId_);
  for (const auto& child : childSessions_) c.removeEventHandler(child);
  // A dialog the going page still opens is answered no, so that nothing waits on it; the
  // handler lives with the connection.
  DevToolsClient* client = &c;
  c.setEventHandler(
      sessionId_, [client, session = sessionId_](const std::string& method, const json&) {
        if (method == "Page.javascriptDialogOpening") {
          client->post("Page.handleJavaScriptDialog", JsDialogs::answerParams({}), session);
        }
      });
  if (engine_->isAlive()) c.post("Target.closeTarget", {{"targetId", targetId_}});
  // From here on send() does nothing and call() fails, and an attach() still waiting for its page
  // finds engine_ changed and closes that page.
  engine_.reset();
}

// ---- Events ----

void PageInstance::handleEvent(const std::string& sessionId, const std::string& method,
                               const json& params) {
  // The events down to the session check are accepted from child frames' sessions as well as from
  // the page's own, as frames report bindings, children and dialogs on their own sessions.
  if (method == "Runtime.bindingCalled") return reports_->bindingCalled(params);
  if (method == "Target.attachedToTarget") return childAttached(params);
  // A cross-site frame may ask on its own session; the answer goes back there.
  if (method == "Page.javascriptDialogOpening") return dialogs_->opening(sessionId, params);
  if (method == "Page.javascriptDialogClosed") return dialogs_->closed();
  if (method == "Target.detachedFromTarget") {
    if (auto child = stringField(params, "sessionId")) {
      childSessions_.erase(*child);
      if (engine_) engine_->client().removeEventHandler(*child);
    }
    return;
  }
  // What follows is about the page itself; the same event from a cross-site frame must not be
  // taken for the page's navigation or security state.
  if (sessionId != sessionId_) return;

  // Comes before navigation_, which ends the handling of an event it takes.
  accessibility_->event(method, params);
  if (navigation_->handle(method, params)) return;
  if (method == "Inspector.targetCrashed") return navigation_->crashed();
  if (method == "Security.visibleSecurityStateChanged") {
    auto state = stringField(objectField(params, "visibleSecurityState"), "securityState");
    if (state) emit(protocol::encodeEvent(protocol::SecurityStateChanged{*state}));
    return;
  }
  if (method == "Page.fileChooserOpened") return files_->opened(params);
  if (method == "Fetch.requestPaused") {
    // A paused request stays stuck until someone answers it, so without topNavigations_ it is
    // continued unchanged.
    if (topNavigations_) return topNavigations_->requestPaused(params);
    return send("Fetch.continueRequest",
                {{"requestId", stringField(params, "requestId").value_or("")}});
  }
  if (method == "Page.windowOpen") {
    newWindows_->windowOpen(params, runtime::EventLoop::current().now());
    return;
  }
}

// Asks the engine for the history and hands it to navigation_, unless the page has moved to
// another session meanwhile. A failure is ignored and navigation_ is simply not updated.
void PageInstance::refreshHistory() {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  std::string sessionId = sessionId_;
  call("Page.getNavigationHistory", json::object())
      .then(
          [weak, sessionId](const json& history) {
            auto self = weak.lock();
            if (self && self->sessionId_ == sessionId) self->navigation_->history(history);
          },
          [](std::exception_ptr) {});
}

void PageInstance::childAttached(const json& params) {
  auto child = stringField(params, "sessionId");
  if (!child || !engine_) return;
  auto engine = engine_;
  std::weak_ptr<PageInstance> weak = weak_from_this();
  std::string childId = *child;
  // Remembered so that addScript() can reach the frame later and close() can remove its handler.
  childSessions_.insert(childId);
  engine->client().setEventHandler(childId,
                                   [weak, childId](const std::string& method, const json& p) {
                                     if (auto instance = weak.lock())
                                       instance->handleEvent(childId, method, p);
                                   });
  // Targets other than frames, a worker for instance, get no set-up, but they too wait for the
  // debugger and would hang if not resumed.
  if (stringField(objectField(params, "targetInfo"), "type").value_or("") != "iframe") {
    engine->client().post("Runtime.runIfWaitingForDebugger", {}, childId);
    return;
  }
  [](std::shared_ptr<PageInstance> self, std::shared_ptr<EngineSession> engine,
     std::string childId) -> runtime::Pending<void> {
    try {
      auto setUp =
          setUpSession(engine->client(), childId, self->setUpFor(SessionSetUp::Scope::frame));
      co_await std::move(setUp);
    } catch (const std::exception& e) {
      runtime::log("frame not set up: ", e.what());
    }
    // Posted after the set-up, so that scripts are in place before the frame's own run, and also
    // when the set-up failed: a frame without the plugin's scripts is better than one that never
    // starts.
    if (engine->isAlive()) engine->client().post("Runtime.runIfWaitingForDebugger", {}, childId);
  }(shared_from_this(), engine, childId)
                                 .ignore();
}

// Checks after kFrameWait that a new frame of the right size has come, and makes the engine draw
// one if not. Called after changes that should alter the picture, such as a new size or the window
// being shown again.
void PageInstance::expectFrame() {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  std::uint64_t seen = engine_ ? engine_->frames().seen(sessionId_).count : 0;
  std::string sessionId = sessionId_;
  runtime::EventLoop::current().postDelayed(kFrameWait, [weak, seen, sessionId] {
    auto self = weak.lock();
    if (!self || self->sessionId_ != sessionId || !self->engine_) return;
    // A held page has nothing to draw, and a load draws when it is ready and checks then: a
    // capture meanwhile would only hold up its first frame.
    if (self->held_.holding() || self->navigation_->loading()) return;
    const auto frames = self->engine_->frames().seen(sessionId);
    // One pixel of difference is allowed for rounding: for a width_ of 800.5 a frame 801 wide
    // passes (0.5 off) and one 799 wide does not (1.5 off). Before the view has a size, any frame
    // will do.
    bool sized = self->width_ < 1 || (std::abs(frames.width - self->width_) <= 1 &&
                                      std::abs(frames.height - self->height_) <= 1);
    // A new frame alone is not enough: it may still have been drawn at the former size.
    if (frames.count != seen && sized) return;
    // The screencast only sends what the compositor draws; a capture makes it draw.
    self->send("Page.captureScreenshot",
               {{"format", "jpeg"}, {"quality", 1}, {"optimizeForSpeed", true}});
  });
}

// ---- Commands ----

runtime::Pending<void> PageInstance::loadUrl(const std::string& url) {
  navigation_->speak();
  // While the page is held the address is only kept, and navigate() gets it from release(). The
  // pending is complete at once; a failure reaches the shell as a load error event.
  if (held_.holding()) {
    // The latest address asked for is the one loaded once the page runs.
    if (held_.keep(url)) release().ignore();
    return runtime::Pending<void>::done();
  }
  navigate(url);
  return runtime::Pending<void>::done();
}

// Reports only a command that failed as such. The engine's answer is otherwise unused, as the
// course of the load comes in through events.
void PageInstance::navigate(const std::string& url) {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  call("Page.navigate", {{"url", url}})
      .then([](const json&) {},
            [weak](std::exception_ptr error) {
              runtime::log(textForm(error));
              if (auto self = weak.lock()) {
                self->emit(protocol::encodeEvent(
                    protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
              }
            });
}

// The command goes out at once; only its reply passes through held_.
runtime::Pending<json> PageInstance::settle(const std::string& method, json params) {
  return held_.settle(call(method, std::move(params)));
}

runtime::Pending<std::string> PageInstance::addScript(const std::string& source) {
  auto self = shared_from_this();
  // Stored before anything is sent, so sessions set up from now on include it. The identifier is
  // the count right after this, "1" for the first script, and is taken before the wait, during
  // which another call could add a script.
  scripts_.push_back(source);
  // The plugin's own identifier: it outlives a restart of the engine, whose ids do not.
  const std::string identifier = std::to_string(scripts_.size());
  auto reply = settle("Page.addScriptToEvaluateOnNewDocument",
                      {{"source", source}, {"runImmediately", true}});
  if (engine_) {
    // Cross-site frames have sessions of their own that the page's command does not reach. Their
    // replies are not awaited.
    for (const auto& child : childSessions_) {
      engine_->client().post("Page.addScriptToEvaluateOnNewDocument",
                             {{"source", source}, {"runImmediately", true}}, child);
    }
  }
  co_await std::move(reply);
  co_return identifier;
}

runtime::Pending<void> PageInstance::setBackgroundColor(std::uint32_t argb) {
  // Kept for setUpFor(), which gives it to sessions created later.
  background_ = argb;
  json color = {{"color", engineColor(argb)}};
  auto set = settle("Emulation.setDefaultBackgroundColorOverride", std::move(color));
  co_await std::move(set);
}

void PageInstance::newWindow(const std::string& targetId, const std::string& sessionId,
                             const std::string&) {
  if (!engine_) return;
  auto& c = engine_->client();
  if (newWindows_->keepsWindows()) {
    // Resumed before the detach, since the resume needs the session that the detach ends.
    c.post("Runtime.runIfWaitingForDebugger", {}, sessionId);
    c.post("Target.detachFromTarget", {{"sessionId", sessionId}});
    return;
  }
  // The opener's own window-open report says where the address goes.
  engine_->discardHeldPage(targetId, sessionId);
}

// Right after a navigation to another site commits, the page is between two renderers for a
// moment and refuses history commands; that is exactly when a rejected address is sent back,
// and when the first document is made the start of the history.
runtime::Pending<json> PageInstance::callOnSettledPage(std::string method, json params) {
  // Parameters are taken by value because the coroutine outlives the caller's arguments, and each
  // attempt passes copies, as a retry needs them again.
  auto self = shared_from_this();
  for (int attempt = 1;; ++attempt) {
    try {
      auto asked = call(method, params);
      co_return co_await std::move(asked);
    } catch (const DevToolsError& e) {
      // Only the between-documents refusal is retried; any other error, or that one on the last
      // attempt, goes to the caller.
      if (attempt >= kBetweenDocumentsAttempts ||
          std::string_view(e.what()).find(kBetweenDocumentsText) == std::string_view::npos) {
        throw;
      }
    }
    // Outside the catch block because C++ does not allow co_await in a handler.
    auto pause = pauseFor(kBetweenDocumentsPause);
    co_await std::move(pause);
  }
}

// Makes the current document the first history entry, then reads the history back so that
// navigation_ matches. On failure the old entries stay and only the log tells.
void PageInstance::startHistoryHere() {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  callOnSettledPage("Page.resetNavigationHistory", json::object())
      .then(
          [weak](const json&) {
            if (auto self = weak.lock()) self->refreshHistory();
          },
          [](std::exception_ptr e) {
            runtime::log("the history kept its first entry: ", textForm(e));
          });
}

runtime::Pending<void> PageInstance::goBack() {
  auto self = shared_from_this();
  auto asked = callOnSettledPage("Page.getNavigationHistory", json::object());
  json history = co_await std::move(asked);
  auto index = intField(history, "currentIndex");
  auto* entries = field(history, "entries");
  // Index 0 has nothing before it. The upper bound lets an index equal to the size through,
  // because the entry read is the one before: with three entries, index 3 reads entry 2, still in
  // range.
  if (!index || !entries || !entries->is_array() || *index <= 0 ||
      *index > static_cast<std::int64_t>(entries->size())) {
    co_return;
  }
  auto entryId = intField((*entries)[static_cast<std::size_t>(*index - 1)], "id");
  if (!entryId) co_return;
  json entry = {{"entryId", *entryId}};
  auto navigated = call("Page.navigateToHistoryEntry", std::move(entry));
  co_await std::move(navigated);
}

runtime::Pending<void> PageInstance::setSize(double width, double height, double scale) {
  auto self = shared_from_this();
  // Written as a negated test so that NaN, for which every comparison is false, is turned away as
  // well.
  if (!(width >= 1 && height >= 1 && scale > 0 && std::isfinite(width) && std::isfinite(height) &&
        std::isfinite(scale))) {
    co_return;  // not laid out yet
  }
  // Stored even when nothing can be sent yet: attach() creates the page with this size and
  // findWindow() applies it once the window is known.
  width_ = width;
  height_ = height;
  scale_ = scale;
  if (!engine_ || windowId_ < 0) co_return;
  auto engine = engine_;
  // The scale and the screen are set before the size, and engine_ is compared after each of these
  // waits, so that the rest is not sent to a replaced engine.
  auto scaled = engine->setScale(scale, sessionId_);
  co_await std::move(scaled);
  if (engine_ != engine) co_return;
  // The engine's screen is the window's monitor: a page in full screen fills the engine's
  // screen, as the window then fills the monitor.
  if (const auto screen = hooks_.screenSize ? hooks_.screenSize() : std::nullopt) {
    auto screened = engine->setScreenSize(screen->width, screen->height, sessionId_);
    co_await std::move(screened);
    if (engine_ != engine) co_return;
  }
  // The engine's window in full screen takes no size: it has its screen's.
  if (fullScreen_) co_return;
  json size = {
      {"windowId", windowId_}, {"width", std::lround(width)}, {"height", std::lround(height)}};
  auto sized = call("Browser.setContentsSize", std::move(size));
  co_await std::move(sized);
  expectFrame();
}

void PageInstance::setCursorPos(double x, double y) {
  pointer_->moveTo(x, y);
}

void PageInstance::setPointerButton(protocol::PointerButton button, protocol::ButtonState state) {
  pointer_->button(button, state);
}

void PageInstance::setPointerUpdate(const protocol::command::SetPointerUpdate& update) {
  pointer_->touch(update);
}

void PageInstance::setScrollDelta(double dx, double dy) {
  pointer_->scroll(dx, dy);
}

void PageInstance::pointerLeft() {
  pointer_->left();
}

void PageInstance::setWindowShown(host::WindowShown shown) {
  // A repeated state is ignored, so the screencast is not started or stopped twice in a row.
  if (shown == shown_) return;
  shown_ = shown;
  window_->setShown(shown);
  if (!engine_ || !engine_->isAlive()) return;
  // The screencast stops too, so not one frame crosses the pipe while nothing shows it.
  if (shown == host::WindowShown::shown) {
    send("Page.startScreencast", screencastParameters());
    // A page that changes nothing may send no frame after the screencast starts, so one is forced
    // if none comes.
    expectFrame();
  } else {
    send("Page.stopScreencast", json::object());
  }
}

void PageInstance::setWindowFocus(host::WindowFocus focus) {
  window_->setFocus(focus);
}

host::DropAnswer PageInstance::fileDrag(const host::FileDrag& drag) {
  if (closed_ || !engine_ || !engine_->isAlive() || sessionId_.empty()) {
    return host::DropAnswer::refused;
  }
  // Handled before the bounds test, as a leave needs neither files nor a point within the page.
  if (drag.step == host::DragStep::leave) {
    drag_->drag(drag);
    return host::DropAnswer::accepted;
  }
  // Where the engine finds nothing of the page, a drop opens the files in tabs of its own:
  // while the view changes size, its picture may be a frame ahead of the page.
  const graphics::Size size = viewSize();
  const graphics::Offset at = drag.point;
  // The far edges are outside: in a view 800 wide, x = 799.5 is taken and x = 800 refused.
  if (drag.paths.empty() || !(at.x >= 0 && at.y >= 0 && at.x < size.width && at.y < size.height)) {
    // Ends a drag the page already holds, so that coming back enters it anew with its files.
    // PageDrag ignores this when no drag is in the page.
    drag_->drag({host::DragStep::leave, {}, {}});
    return host::DropAnswer::refused;
  }
  drag_->drag(drag);
  return host::DropAnswer::accepted;
}

void PageInstance::setAssistiveClients(ui::AssistiveClients clients) {
  accessibility_->setClients(clients);
}

const ui::SemanticsTree* PageInstance::semantics() const {
  return accessibility_->tree();
}

bool PageInstance::performSemanticsAction(std::int64_t nodeId, ui::SemanticsAction action) {
  return accessibility_->perform(nodeId, action);
}

// Falls back to the first size for each dimension not laid out yet, by the same rule as attach()
// but without rounding.
graphics::Size PageInstance::viewSize() const {
  return {width_ >= 1 ? width_ : firstSize_.width, height_ >= 1 ? height_ : firstSize_.height};
}

void PageInstance::blurPage() {
  send("Runtime.evaluate",
       {{"expression", "document.activeElement && document.activeElement.blur()"}});
}

// ---- Keyboard ----

void PageInstance::key(const ui::KeyEvent& event) {
  keyboard_->key(event);
}

void PageInstance::leaveFullScreen() {
  if (!fullScreen_) return;
  send("Runtime.evaluate",
       {{"expression", "document.fullscreenElement && document.exitFullscreen()"}});
  // Does not wait for the page's own report; when that arrives, setFullScreen() finds no change
  // and the host is not told a second time.
  setFullScreen(false);
}

void PageInstance::setFullScreen(bool fullScreen) {
  if (fullScreen == fullScreen_) return;
  // Stored before the hook runs, so a hook that calls leaveFullScreen() or asks for the same state
  // finds the new value.
  fullScreen_ = fullScreen;
  if (hooks_.fullScreen) hooks_.fullScreen(*this, fullScreen);
}

void PageInstance::commitText(const std::string& text) {
  keyboard_->commitText(text);
}

void PageInstance::composition(const host::Composition& composition) {
  keyboard_->composition(composition);
}

}  // namespace qv::browser_plugin
