#include "browser_plugin/chromium/page_instance.h"

#include <cmath>
#include <iostream>
#include <string_view>

#include "browser_plugin/chromium/cursor_names.h"
#include "browser_plugin/chromium/json_fields.h"
#include "browser_plugin/chromium/net_errors.h"
#include "browser_plugin/chromium/page_caret.h"
#include "browser_plugin/chromium/page_clipboard.h"
#include "browser_plugin/chromium/page_scripts.h"
#include "protocol/events.h"
#include "protocol/web_message.h"

namespace qv::browser_plugin {
namespace {

// Text edges in frames at 80 were twice as far from a lossless capture as at 90, for a quarter
// fewer bytes (bench/browser_plugin/chromium/measure_frames --sharpness).
constexpr int kJpegQuality = 90;
constexpr std::size_t kTrackedRequests = 64;
constexpr std::string_view kBetweenDocumentsText = "Not attached to an active page";
constexpr int kBetweenDocumentsAttempts = 20;
constexpr auto kBetweenDocumentsPause = std::chrono::milliseconds(50);

// Completes after `pause`, on the current loop.
runtime::Pending<void> pauseFor(runtime::Duration pause) {
  runtime::Completer<void> done;
  runtime::EventLoop::current().postDelayed(pause, [done]() mutable { done.complete(); });
  return done.pending();
}

json colorOf(std::uint32_t bits) {
  return {{"r", (bits >> 16) & 0xff},
          {"g", (bits >> 8) & 0xff},
          {"b", bits & 0xff},
          {"a", static_cast<double>((bits >> 24) & 0xff) / 255.0}};
}

json windowParams(const std::string& targetId) {
  return {{"targetId", targetId}};
}

}  // namespace

json screencastParameters() {
  return {{"format", "jpeg"}, {"quality", kJpegQuality}};
}

PageInstance::PageInstance(std::int64_t textureId, FrameDecoder& decoder, Hooks hooks,
                           Asking asking, PageSize firstSize)
    : textureId_(textureId), decoder_(decoder), hooks_(std::move(hooks)), firstSize_(firstSize) {
  // The page owns these; their hooks never outlive it.
  dialogs_ = std::make_unique<JsDialogs>(
      asking.prompts.dialogs, JsDialogs::Hooks{[this](const std::string& session, json params) {
                                                 if (engine_ && engine_->isAlive()) {
                                                   engine_->client().post(
                                                       "Page.handleJavaScriptDialog",
                                                       std::move(params), session);
                                                 }
                                               },
                                               [this](bool shown) {
                                                 if (hooks_.dialogShown)
                                                   hooks_.dialogShown(*this, shown);
                                               }});
  newWindows_ = std::make_unique<NewWindows>(
      asking.prompts.opener, NewWindows::Hooks{[this](const std::string& url) {
                                                 send("Page.navigate", {{"url", url}});
                                               },
                                               std::move(asking.ownAddress)});
  window_ = std::make_unique<PageWindow>();
  auto send = [this](const std::string& method, json params) {
    this->send(method, std::move(params));
  };
  auto activated = [this] { newWindows_->userActivated(runtime::EventLoop::current().now()); };
  auto sendThen = [this](const std::string& method, json params, std::function<void()> then) {
    std::weak_ptr<PageInstance> weak = weak_from_this();
    const std::string session = sessionId_;
    call(method, std::move(params))
        .then(
            [weak, session, then = std::move(then)](const json&) {
              auto self = weak.lock();
              if (self && self->sessionId_ == session) then();
            },
            [](std::exception_ptr error) {
              std::cerr << "browser plugin: " << textForm(error) << "\n";
            });
  };
  keyboard_ = std::make_unique<PageKeyboard>(
      PageKeyboard::Hooks{send, activated, hooks_.paste, std::move(sendThen)});
  pointer_ = std::make_unique<PagePointer>(PagePointer::Hooks{
      send, [this] { return hooks_.modifiers ? engineModifiers(hooks_.modifiers()) : 0; },
      [this, activated] {
        activated();
        if (hooks_.pressed) hooks_.pressed(*this);
      }});
  files_ = std::make_unique<FileChoosing>(
      asking.prompts.files,
      [this](const std::string& method, json params) { return call(method, std::move(params)); });
}

PageInstance::~PageInstance() {
  leaveFrames();
  // A closed page may outlive its plugin's decoder in a start that was still waiting.
  if (!closed_) decoder_.forget(textureId_);
}

void PageInstance::leaveFrames() {
  if (engine_ && !sessionId_.empty()) engine_->frames().unroute(sessionId_);
}

void PageInstance::emit(const channels::Value& event) {
  if (sink_) sink_->success(event);
}

void PageInstance::send(const std::string& method, json params) {
  if (!engine_ || !engine_->isAlive()) return;
  engine_->client().post(method, std::move(params), sessionId_);
}

runtime::Pending<json> PageInstance::call(const std::string& method, json params) {
  if (!engine_) {
    return runtime::Pending<json>::failure(
        EngineUnavailableError("The page of this instance is not running"));
  }
  return engine_->client().send(method, std::move(params), sessionId_);
}

runtime::Pending<void> PageInstance::attach(std::shared_ptr<EngineSession> engine) {
  auto self = shared_from_this();
  leaveFrames();
  engine_ = engine;
  sessionId_.clear();
  childSessions_.clear();
  windowId_ = -1;
  loading_ = false;
  failure_.reset();
  quiet_ = true;
  dialogs_->closed();
  int width = width_ >= 1 ? static_cast<int>(std::lround(width_)) : firstSize_.width;
  int height = height_ >= 1 ? static_cast<int>(std::lround(height_)) : firstSize_.height;
  auto creating = engine->createPage(width, height);
  auto created = co_await std::move(creating);
  if (engine_ != engine) {
    engine->client().post("Target.closeTarget", {{"targetId", created.targetId}});
    co_return;
  }
  targetId_ = created.targetId;
  sessionId_ = created.sessionId;
  mainFrameId_ = targetId_;
  frames_ = {targetId_};
  // Frames go from the connection's reading thread straight to the decoder.
  engine->frames().route(sessionId_, [&decoder = decoder_, id = textureId_](EncodedFrame frame) {
    decoder.submit(id, std::move(frame));
  });
  std::weak_ptr<PageInstance> weak = self;
  std::string sessionId = sessionId_;
  engine->client().setEventHandler(
      sessionId, [weak, sessionId](const std::string& method, const json& params) {
        if (auto instance = weak.lock()) instance->handleEvent(sessionId, method, params);
      });
  // Nothing here waits for the page's renderer, the slowest part of a start: the page is
  // usable as soon as it exists, and stays held until the shell's first navigation.
  findWindow(engine);
  heldSetUp_ = setUpSession(sessionId, /*topLevel=*/true);
  heldSteps_.clear();
  held_ = true;
}

void PageInstance::findWindow(const std::shared_ptr<EngineSession>& engine) {
  [](std::shared_ptr<PageInstance> self,
     std::shared_ptr<EngineSession> engine) -> runtime::Pending<void> {
    json window;
    try {
      auto asked =
          engine->client().send("Browser.getWindowForTarget", windowParams(self->targetId_));
      window = co_await std::move(asked);
    } catch (const std::exception& e) {
      std::cerr << "browser plugin: the page's window is unknown: " << e.what() << "\n";
      co_return;
    }
    if (self->engine_ != engine) co_return;
    self->windowId_ = intField(window, "windowId").value_or(-1);
    self->window_->attached(engine, self->targetId_, self->sessionId_, self->windowId_);
    // A size the view gave meanwhile.
    if (self->width_ >= 1 && self->height_ >= 1) {
      auto sized = self->setSize(self->width_, self->height_, self->scale_);
      co_await std::move(sized);
    }
  }(shared_from_this(), engine)
                                                   .ignore();
}

runtime::Pending<void> PageInstance::release() {
  auto self = shared_from_this();
  auto engine = engine_;
  const std::string sessionId = sessionId_;
  held_ = false;
  releasing_ = true;
  try {
    if (heldSetUp_) {
      auto setUp = std::move(*heldSetUp_);
      heldSetUp_.reset();
      co_await std::move(setUp);
    }
    // The denials are the browser's, not the session's: no page runs before they are in.
    if (engine) {
      auto denied = engine->permissionsDenied();
      co_await std::move(denied);
    }
    // Steps the shell adds meanwhile are waited for too.
    while (!heldSteps_.empty()) {
      auto steps = std::exchange(heldSteps_, {});
      for (auto& step : steps) co_await std::move(step);
    }
  } catch (...) {
    auto error = std::current_exception();
    releasing_ = false;
    // An engine that went away reports itself.
    if (engine_ != engine || !engine || !engine->isAlive()) co_return;
    std::cerr << "browser plugin: the page was not set up: " << textForm(error) << "\n";
    emit(protocol::encodeEvent(protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
    co_return;
  }
  releasing_ = false;
  if (engine_ != engine || !engine || sessionId_ != sessionId) co_return;
  engine->client().post("Runtime.runIfWaitingForDebugger", json::object(), sessionId);
  navigate(std::exchange(nextUrl_, {}));
}

runtime::Pending<void> PageInstance::setUpSession(const std::string& sessionId, bool topLevel) {
  auto& c = engine_->client();
  std::vector<runtime::Pending<json>> steps;
  steps.push_back(c.send("Page.enable", {}, sessionId));
  steps.push_back(c.send("Runtime.enable", {}, sessionId));
  if (topLevel) {
    steps.push_back(c.send("Network.enable", {}, sessionId));
    steps.push_back(c.send("Security.enable", {}, sessionId));
    steps.push_back(c.send("Inspector.enable", {}, sessionId));
    if (files_->intercepts()) {
      steps.push_back(c.send("Page.setInterceptFileChooserDialog", {{"enabled", true}}, sessionId));
    }
  }
  steps.push_back(c.send("Runtime.addBinding",
                         {{"name", kReportBinding}, {"executionContextName", kPluginWorld}},
                         sessionId));
  for (const char* source : {kReportScript, kClipboardScript, kCaretScript}) {
    steps.push_back(c.send(
        "Page.addScriptToEvaluateOnNewDocument",
        {{"source", std::string(source)}, {"worldName", kPluginWorld}, {"runImmediately", true}},
        sessionId));
  }
  if (topLevel) {
    steps.push_back(c.send("Runtime.addBinding", {{"name", kMessageBinding}}, sessionId));
    steps.push_back(c.send("Page.addScriptToEvaluateOnNewDocument",
                           {{"source", std::string(kMessagingScript)}, {"runImmediately", true}},
                           sessionId));
  }
  for (const auto& script : scripts_) {
    steps.push_back(c.send("Page.addScriptToEvaluateOnNewDocument",
                           {{"source", script.source}, {"runImmediately", true}}, sessionId));
  }
  // Cross-site frames run in processes of their own; they are held at birth like the page.
  steps.push_back(c.send("Target.setAutoAttach",
                         {{"autoAttach", true},
                          {"waitForDebuggerOnStart", true},
                          {"flatten", true},
                          {"filter", {{{"type", "iframe"}}}}},
                         sessionId));
  if (topLevel) {
    if (background_) {
      steps.push_back(c.send("Emulation.setDefaultBackgroundColorOverride",
                             {{"color", colorOf(*background_)}}, sessionId));
    }
    steps.push_back(c.send("Page.startScreencast", screencastParameters(), sessionId));
  }
  for (auto& step : steps) co_await std::move(step);
}

void PageInstance::engineGone() {
  dialogs_->closed();
  if (!engine_) return;
  window_->detached();
  leaveFrames();
  engine_.reset();
  held_ = false;
  heldSetUp_.reset();
  heldSteps_.clear();
  sessionId_.clear();
  childSessions_.clear();
  loading_ = false;
  failure_.reset();
  emit(protocol::encodeEvent(protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
}

void PageInstance::close() {
  closed_ = true;
  leaveFrames();
  decoder_.forget(textureId_);
  dialogs_->dismiss();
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
  engine_.reset();
}

// ---- Events ----

void PageInstance::handleEvent(const std::string& sessionId, const std::string& method,
                               const json& params) {
  if (method == "Runtime.bindingCalled") return handleBinding(params);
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
  if (sessionId != sessionId_) return;

  if (method == "Page.frameNavigated") return frameNavigated(params);
  if (method == "Page.navigatedWithinDocument") {
    auto frameId = stringField(params, "frameId");
    auto url = stringField(params, "url");
    if (!frameId || !url || *frameId != mainFrameId_ || quiet_) return;
    emit(protocol::encodeEvent(protocol::UrlChanged{*url}));
    return refreshHistory();
  }
  if (method == "Page.frameAttached") {
    if (auto frameId = stringField(params, "frameId")) frames_.insert(*frameId);
    return;
  }
  if (method == "Page.frameStartedLoading") {
    if (stringField(params, "frameId").value_or("") != mainFrameId_ || loading_ || quiet_) return;
    loading_ = true;
    failure_.reset();
    emit(protocol::encodeEvent(protocol::LoadingStateChanged{protocol::LoadingState::loading}));
    return;
  }
  if (method == "Page.frameStoppedLoading") {
    if (stringField(params, "frameId").value_or("") != mainFrameId_) return;
    return loadingStopped();
  }
  if (method == "Network.requestWillBeSent") {
    if (stringField(params, "type").value_or("") != "Document" ||
        stringField(params, "frameId").value_or("") != mainFrameId_) {
      return;
    }
    if (mainDocumentRequests_.size() >= kTrackedRequests) mainDocumentRequests_.clear();
    if (auto id = stringField(params, "requestId")) mainDocumentRequests_.insert(*id);
    return;
  }
  if (method == "Network.loadingFailed") return loadingFailed(params);
  if (method == "Inspector.targetCrashed") {
    loading_ = false;
    failure_.reset();
    emit(protocol::encodeEvent(protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
    return;
  }
  if (method == "Security.visibleSecurityStateChanged") {
    auto state = stringField(objectField(params, "visibleSecurityState"), "securityState");
    if (state) emit(protocol::encodeEvent(protocol::SecurityStateChanged{*state}));
    return;
  }
  if (method == "Page.fileChooserOpened") return files_->opened(params);
  if (method == "Page.windowOpen") {
    newWindows_->windowOpen(params, runtime::EventLoop::current().now());
    return;
  }
}

void PageInstance::frameNavigated(const json& params) {
  const json& frame = objectField(params, "frame");
  auto id = stringField(frame, "id");
  if (!id) return;
  frames_.insert(*id);
  if (field(frame, "parentId")) return;
  mainFrameId_ = *id;
  newWindows_->documentChanged();
  files_->documentChanged();
  if (quiet_) return;
  // A failed load shows the engine's error page; the address that failed is the one to tell.
  auto url = stringField(frame, "unreachableUrl");
  if (!url) url = stringField(frame, "url");
  if (!url) return;
  emit(protocol::encodeEvent(protocol::UrlChanged{*url}));
  refreshHistory();
}

void PageInstance::loadingFailed(const json& params) {
  auto requestId = stringField(params, "requestId");
  if (!requestId || !mainDocumentRequests_.count(*requestId)) return;
  mainDocumentRequests_.erase(*requestId);
  auto errorText = stringField(params, "errorText").value_or("");
  // Aborted loads are ones replaced by another navigation, or downloads: not failures.
  if (errorText == "net::ERR_ABORTED" || quiet_) return;
  protocol::WebErrorStatus status = webErrorStatusForNetError(errorText);
  if (loading_) {
    failure_ = status;
  } else {
    emit(protocol::encodeEvent(protocol::LoadError{status}));
  }
}

void PageInstance::loadingStopped() {
  if (!loading_) return;
  loading_ = false;
  emit(protocol::encodeEvent(
      protocol::LoadingStateChanged{protocol::LoadingState::navigationCompleted}));
  // After the completion, so that the error stays on screen.
  if (failure_)
    emit(protocol::encodeEvent(protocol::LoadError{*std::exchange(failure_, std::nullopt)}));
  refreshHistory();
  expectFrame();
}

void PageInstance::refreshHistory() {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  std::string sessionId = sessionId_;
  call("Page.getNavigationHistory", json::object())
      .then(
          [weak, sessionId](const json& history) {
            auto self = weak.lock();
            if (!self || self->sessionId_ != sessionId) return;
            auto index = intField(history, "currentIndex");
            auto* entries = field(history, "entries");
            if (!index || !entries || !entries->is_array()) return;
            auto count = static_cast<std::int64_t>(entries->size());
            self->emit(
                protocol::encodeEvent(protocol::HistoryChanged{*index > 0, *index < count - 1}));
            if (*index >= 0 && *index < count) {
              auto title = stringField((*entries)[static_cast<std::size_t>(*index)], "title");
              if (title && *title != self->lastTitle_) {
                self->lastTitle_ = *title;
                self->emit(protocol::encodeEvent(protocol::TitleChanged{*title}));
              }
            }
          },
          [](std::exception_ptr) {});
}

void PageInstance::handleBinding(const json& params) {
  auto name = stringField(params, "name");
  const json* payloadField = field(params, "payload");
  if (!name || !payloadField || !payloadField->is_string()) return;
  // Read in place: a message over the limit is refused without a copy.
  const auto& payload = payloadField->get_ref<const std::string&>();
  if (*name == kMessageBinding) {
    if (sink_) protocol::sendWebMessage(*sink_, payload);
    return;
  }
  if (*name != kReportBinding) return;
  json report = parseEngineMessage(payload);
  auto kind = stringField(report, "kind");
  if (!kind) return;
  if (*kind == "cursor") {
    auto css = stringField(report, "value");
    if (!css) return;
    std::string cursor = cursorNameForCss(*css);
    if (cursor == lastCursor_) return;
    lastCursor_ = cursor;
    emit(protocol::encodeEvent(protocol::CursorChanged{cursor}));
  } else if (*kind == "title") {
    auto title = stringField(report, "value");
    if (!title || *title == lastTitle_) return;
    lastTitle_ = *title;
    emit(protocol::encodeEvent(protocol::TitleChanged{*title}));
  } else if (*kind == "clipboard") {
    auto value = report.find("value");
    if (value != report.end() && hooks_.copied) hooks_.copied(*value);
  } else if (*kind == "caret") {
    auto value = report.find("value");
    if (value == report.end()) return;
    try {
      caret_ = caretOf(*value);
      if (hooks_.caret) hooks_.caret(*this);
    } catch (const std::invalid_argument& e) {
      std::cerr << "browser plugin: " << e.what() << "\n";
    }
  } else if (*kind == "fullscreen") {
    if (auto on = boolField(report, "value")) {
      emit(protocol::encodeEvent(protocol::FullScreenChanged{*on ? protocol::FullScreen::entered
                                                                 : protocol::FullScreen::left}));
    }
  }
}

void PageInstance::childAttached(const json& params) {
  auto child = stringField(params, "sessionId");
  if (!child || !engine_) return;
  auto engine = engine_;
  std::weak_ptr<PageInstance> weak = weak_from_this();
  std::string childId = *child;
  childSessions_.insert(childId);
  engine->client().setEventHandler(childId,
                                   [weak, childId](const std::string& method, const json& p) {
                                     if (auto instance = weak.lock())
                                       instance->handleEvent(childId, method, p);
                                   });
  if (stringField(objectField(params, "targetInfo"), "type").value_or("") != "iframe") {
    engine->client().post("Runtime.runIfWaitingForDebugger", {}, childId);
    return;
  }
  [](std::shared_ptr<PageInstance> self, std::shared_ptr<EngineSession> engine,
     std::string childId) -> runtime::Pending<void> {
    try {
      auto setUp = self->setUpSession(childId, /*topLevel=*/false);
      co_await std::move(setUp);
    } catch (const std::exception& e) {
      std::cerr << "browser plugin: frame not set up: " << e.what() << "\n";
    }
    if (engine->isAlive()) engine->client().post("Runtime.runIfWaitingForDebugger", {}, childId);
  }(shared_from_this(), engine, childId)
                                 .ignore();
}

void PageInstance::expectFrame() {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  std::uint64_t seen = engine_ ? engine_->frames().seen(sessionId_).count : 0;
  std::string sessionId = sessionId_;
  runtime::EventLoop::current().postDelayed(kFrameWait, [weak, seen, sessionId] {
    auto self = weak.lock();
    if (!self || self->sessionId_ != sessionId || !self->engine_) return;
    // A held page has nothing to draw, and a load draws when it is ready and checks then: a
    // capture meanwhile would only hold up its first frame.
    if (self->held_ || self->releasing_ || self->loading_) return;
    const auto frames = self->engine_->frames().seen(sessionId);
    bool sized = self->width_ < 1 || (std::abs(frames.width - self->width_) <= 1 &&
                                      std::abs(frames.height - self->height_) <= 1);
    if (frames.count != seen && sized) return;
    // The screencast only sends what the compositor draws; a capture makes it draw.
    self->send("Page.captureScreenshot",
               {{"format", "jpeg"}, {"quality", 1}, {"optimizeForSpeed", true}});
  });
}

// ---- Commands ----

runtime::Pending<void> PageInstance::loadUrl(const std::string& url) {
  quiet_ = false;
  if (held_ || releasing_) {
    // The latest address asked for is the one loaded once the page runs.
    nextUrl_ = url;
    if (held_) release().ignore();
    return runtime::Pending<void>::done();
  }
  navigate(url);
  return runtime::Pending<void>::done();
}

void PageInstance::navigate(const std::string& url) {
  std::weak_ptr<PageInstance> weak = weak_from_this();
  call("Page.navigate", {{"url", url}})
      .then([](const json&) {},
            [weak](std::exception_ptr error) {
              std::cerr << "browser plugin: " << textForm(error) << "\n";
              if (auto self = weak.lock()) {
                self->emit(protocol::encodeEvent(
                    protocol::LoadError{protocol::WebErrorStatus::unexpectedError}));
              }
            });
}

// Steps of a page still held complete at once: the engine's reply comes only once the page's
// renderer has started, and the page's first navigation waits for it instead (see release()).
runtime::Pending<json> PageInstance::settle(const std::string& method, json params) {
  auto reply = call(method, std::move(params));
  if (!held_ && !releasing_) return reply;
  heldSteps_.push_back(std::move(reply));
  return runtime::Pending<json>::value(json::object());
}

runtime::Pending<std::string> PageInstance::addScript(const std::string& source) {
  auto self = shared_from_this();
  scripts_.push_back({source});
  // The plugin's own identifier: it outlives a restart of the engine, whose ids do not.
  const std::string identifier = std::to_string(scripts_.size());
  auto reply = settle("Page.addScriptToEvaluateOnNewDocument",
                      {{"source", source}, {"runImmediately", true}});
  if (engine_) {
    for (const auto& child : childSessions_) {
      engine_->client().post("Page.addScriptToEvaluateOnNewDocument",
                             {{"source", source}, {"runImmediately", true}}, child);
    }
  }
  co_await std::move(reply);
  co_return identifier;
}

runtime::Pending<void> PageInstance::setBackgroundColor(std::uint32_t argb) {
  background_ = argb;
  json color = {{"color", colorOf(argb)}};
  auto set = settle("Emulation.setDefaultBackgroundColorOverride", std::move(color));
  co_await std::move(set);
}

void PageInstance::newWindow(const std::string& targetId, const std::string& sessionId,
                             const std::string&) {
  if (!engine_) return;
  auto& c = engine_->client();
  if (newWindows_->keepsWindows()) {
    c.post("Runtime.runIfWaitingForDebugger", {}, sessionId);
    c.post("Target.detachFromTarget", {{"sessionId", sessionId}});
    return;
  }
  // The opener's own window-open report says where the address goes.
  engine_->discardHeldPage(targetId, sessionId);
}

runtime::Pending<void> PageInstance::goBack() {
  auto self = shared_from_this();
  json history;
  // Right after a navigation to another site commits, the page is between two renderers for a
  // moment and refuses history commands; that is exactly when a rejected address is sent back.
  for (int attempt = 1;; ++attempt) {
    try {
      auto asked = call("Page.getNavigationHistory", json::object());
      history = co_await std::move(asked);
      break;
    } catch (const DevToolsError& e) {
      if (attempt >= kBetweenDocumentsAttempts ||
          std::string_view(e.what()).find(kBetweenDocumentsText) == std::string_view::npos) {
        throw;
      }
    }
    auto pause = pauseFor(kBetweenDocumentsPause);
    co_await std::move(pause);
  }
  auto index = intField(history, "currentIndex");
  auto* entries = field(history, "entries");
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
  if (!(width >= 1 && height >= 1 && scale > 0 && std::isfinite(width) && std::isfinite(height) &&
        std::isfinite(scale))) {
    co_return;  // not laid out yet
  }
  width_ = width;
  height_ = height;
  scale_ = scale;
  if (!engine_ || windowId_ < 0) co_return;
  auto engine = engine_;
  auto scaled = engine->setScale(scale, sessionId_);
  co_await std::move(scaled);
  if (engine_ != engine) co_return;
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

void PageInstance::setWindowShown(WindowShown shown) {
  if (shown == shown_) return;
  shown_ = shown;
  window_->setShown(shown);
  if (!engine_ || !engine_->isAlive()) return;
  // The screencast stops too, so not one frame crosses the pipe while nothing shows it.
  if (shown == WindowShown::shown) {
    send("Page.startScreencast", screencastParameters());
    expectFrame();
  } else {
    send("Page.stopScreencast", json::object());
  }
}

void PageInstance::setWindowFocus(WindowFocus focus) {
  window_->setFocus(focus);
}

void PageInstance::blurPage() {
  send("Runtime.evaluate",
       {{"expression", "document.activeElement && document.activeElement.blur()"}});
}

// ---- Keyboard ----

void PageInstance::key(const ui::KeyEvent& event) {
  keyboard_->key(event);
}

void PageInstance::commitText(const std::string& text) {
  keyboard_->commitText(text);
}

void PageInstance::composition(const Composition& composition) {
  keyboard_->composition(composition);
}

}  // namespace qv::browser_plugin
