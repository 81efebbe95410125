/*
 * Serves the browser's method channels and ties pages to one shared engine session. "initialize"
 * makes a page, attaches it through ensureEngine and enters it in instances_ under its texture id;
 * later commands find it there and go straight to the page, or first bring the engine back through
 * restartThenApply. When an engine is lost, its pages stay in instances_ and the next start
 * attaches them again. Many methods are coroutines that can outlive the plugin, so they copy
 * alive_ before waiting and test it before touching a member afterwards.
 */
#include "browser_plugin/chromium/chromium_browser_plugin.h"

#include <unistd.h>

#include "browser_plugin/chromium/engine_process.h"
#include "browser_plugin/chromium/engine_version.h"
#include "browser_plugin/chromium/instance_commands.h"
#include "browser_plugin/chromium/json_fields.h"
#include "protocol/commands.h"
#include "protocol/events.h"
#include "toolkit/channels/event_channel.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {

using channels::Value;

ChromiumBrowserPlugin::ChromiumBrowserPlugin(channels::Endpoint& native, host::FrameSink& frames,
                                             host::KeyboardRoute& keyboard, PluginOptions options)
    : native_(native), frames_(frames), focus_(keyboard), options_(std::move(options)) {
  if (!options_.connect) {
    // The launch options are copied into the closure here, so later changes to options_.launch do
    // not reach it.
    options_.connect = [launch = options_.launch] { return EngineProcess::launch(launch); };
  }
  decoder_ = std::make_unique<FrameDecoder>(frames_);
  downloads_ = std::make_unique<Downloads>(
      options_.downloadDirectory, options_.partialDownloadDirectory, options_.prompts.downloads,
      Downloads::Hooks{[this](std::int64_t textureId, const Value& event) {
                         // Looked up by id for each event, so an event for a page that has since
                         // been disposed is dropped.
                         if (auto it = instances_.find(textureId); it != instances_.end()) {
                           it->second->emit(event);
                         }
                       },
                       [this](const std::string& guid) {
                         if (engine_)
                           engine_->client().post("Browser.cancelDownload", {{"guid", guid}});
                       },
                       nullptr});  // the free space from statvfs
  clipboard_ = std::make_unique<PageClipboard>(options_.clipboard);
  // Installed last, when the members a command may use have been made.
  channels::MethodChannel(native_, protocol::kGlobalChannel)
      .setMethodCallHandler(
          [this](const channels::MethodCall& call) { return handleGlobal(call); });
}

// The flag is cleared before anything is closed: coroutines that wake during the teardown then see
// false and leave the members alone.
ChromiumBrowserPlugin::~ChromiumBrowserPlugin() {
  *alive_ = false;
  // Closing pages is no change a host should ask this plugin about any more.
  semanticsChanged_ = nullptr;
  // Taken down before the pages are closed, so that no new command reaches a plugin that is half
  // gone.
  channels::MethodChannel(native_, protocol::kGlobalChannel).setMethodCallHandler(nullptr);
  for (auto& [id, instance] : instances_) {
    focus_.forget(*instance);
    unserveInstance(id);
    instance->close();
    frames_.unregisterTexture(id);
  }
  instances_.clear();
  // A page made ahead is not in instances_, so the loop above has not closed it.
  if (ahead_) dropInstance(std::exchange(ahead_, std::nullopt)->instance);
  starting_.reset();
  // Ended now, not when the last holder lets go: a start or a page still being made holds the
  // session while it waits on the engine, which would outlive the plugin. Their failures are
  // delivered here, while what they touch still exists.
  if (engine_) engine_->client().close();
  engine_.reset();
  runtime::EventLoop::current().runReadyTasks();
}

// ---- Global channel ----

runtime::Pending<Value> ChromiumBrowserPlugin::handleGlobal(const channels::MethodCall& call) {
  // Version and initialize wait on the engine and return their own pending answer. The others
  // finish within this call and answer with an empty value.
  const protocol::GlobalCommand command = protocol::decodeGlobalCommand(call);
  if (std::holds_alternative<protocol::command::GetWebViewVersion>(command)) return engineVersion();
  if (std::holds_alternative<protocol::command::Initialize>(command)) return initialize();
  if (const auto* d = std::get_if<protocol::command::Dispose>(&command)) {
    dispose(d->textureId);
  } else {
    reclaimFocus();
  }
  return runtime::Pending<Value>::value(Value());
}

// The running engine's own word, rather than a second engine process at start-up asked for
// its version. None when the engine is not installed; an engine that is there but does not
// start fails the call with the cause, which the user must see rather than "not installed".
// The shell asks at its start and at Retry: the engine starts at once.
runtime::Pending<Value> ChromiumBrowserPlugin::engineVersion() {
  auto alive = alive_;
  // A binary that is missing or not executable answers with an empty value, before any start is
  // tried.
  if (::access(options_.launch.binary.c_str(), X_OK) != 0) co_return Value();
  auto started = ensureEngine(StartReason::userAsked);
  co_await std::move(started);
  // The engine may have been lost between the end of the start and this resumption, so engine_ is
  // tested again.
  if (!*alive || !engine_) co_return Value();
  auto asked = engine_->client().send("Browser.getVersion");
  // Nothing after this wait touches a member, so alive is not tested again.
  json reply = co_await std::move(asked);
  auto version = parseVersionOutput(stringField(reply, "product").value_or(""));
  co_return version ? Value(*version) : Value();
}

// Makes one page before it is asked for, so that "initialize" can take it over. Does nothing when
// one is already waiting or a page exists. The start reason is `needed`, so unlike a user's
// request it respects the pause after a failure.
void ChromiumBrowserPlugin::startEarly() {
  if (ahead_ || !instances_.empty()) return;
  auto instance = makeInstance();
  auto attached = attachOnEngine(instance, StartReason::needed);
  // Reported by the "initialize" that takes it.
  attached.then([] {}, [](std::exception_ptr) {});
  // Held outside instances_ until "initialize" takes it, so code that walks the pages has to deal
  // with ahead_ separately.
  ahead_ = Ahead{instance, attached};
}

// Registers a texture and builds a page that is not yet in instances_. The caller must either
// enter it there or pass it to dropInstance; otherwise the texture stays registered.
std::shared_ptr<PageInstance> ChromiumBrowserPlugin::makeInstance() {
  auto instance = std::make_shared<PageInstance>(
      frames_.registerTexture(), *decoder_,
      PageInstance::Hooks{
          [this](PageInstance& p) { focus_.give(p); },
          [this](PageInstance& p, bool shown) { focus_.dialogShown(p, shown); },
          [this] { return focus_.heldModifiers(); },
          [this](const json& copied) { clipboard_->copied(copied); },
          [this] { return clipboard_->paste(); }, [this](PageInstance& p) { focus_.caretMoved(p); },
          [this](PageInstance& p, bool full) { fill_.changed(p.textureId(), full); },
          options_.screenSize,
          [this](PageInstance& p) {
            if (semanticsChanged_) semanticsChanged_(p.textureId());
          }},
      PageInstance::Asking{options_.prompts, options_.ownAddress}, options_.firstPageSize);
  // Window state that arrived earlier went only to the pages of that time, so a new page is given
  // the latest values here.
  instance->setWindowShown(shown_);
  instance->setWindowFocus(windowFocus_);
  instance->setAssistiveClients(clients_);
  return instance;
}

// The page is taken by value, so the coroutine keeps it alive across its waits.
runtime::Pending<void> ChromiumBrowserPlugin::attachOnEngine(std::shared_ptr<PageInstance> instance,
                                                             StartReason reason) {
  auto alive = alive_;
  auto started = ensureEngine(reason);
  co_await std::move(started);
  // Thrown rather than returned, so that a waiting "initialize" fails instead of taking the page
  // for attached.
  if (!*alive) throw StateError("The browser plugin was closed");
  // engine_ is read only after the wait, because the start may have replaced it.
  auto attached = instance->attach(engine_);
  co_await std::move(attached);
}

// Undoes makeInstance for a page that never entered instances_ and so has no channel handlers to
// remove.
void ChromiumBrowserPlugin::dropInstance(const std::shared_ptr<PageInstance>& instance) {
  instance->close();
  frames_.unregisterTexture(instance->textureId());
}

runtime::Pending<Value> ChromiumBrowserPlugin::initialize() {
  auto alive = alive_;
  std::shared_ptr<PageInstance> instance;
  std::optional<runtime::Pending<void>> attached;
  if (ahead_) {
    // Taken out before the first wait, so a second "initialize" arriving meanwhile makes a page of
    // its own instead of sharing this one.
    auto ahead = std::exchange(ahead_, std::nullopt);
    // One that failed already is dropped, and the start is tried again.
    if (ahead->attached.isComplete() && ahead->attached.failed()) {
      dropInstance(ahead->instance);
    } else {
      // The attach may be finished or still running; the wait below covers both.
      instance = ahead->instance;
      attached = ahead->attached;
    }
  }
  if (!instance) {
    instance = makeInstance();
    attached = attachOnEngine(instance, StartReason::userAsked);
  }
  // Known to the plugin once attached: an engine started meanwhile must not attach it twice.
  try {
    co_await std::move(*attached);
  } catch (...) {
    // dropInstance uses members, so it is called only while the plugin exists. The error goes on
    // to the caller either way.
    if (*alive) dropInstance(instance);
    throw;
  }
  if (!*alive) throw StateError("The browser plugin was closed");
  std::int64_t textureId = instance->textureId();
  // Entered before it is served, because handleInstance finds the page through this map.
  instances_[textureId] = instance;
  serveInstance(instance);
  // A new page has the keyboard, as a window's only page would: a field it focuses by itself
  // takes typing at once.
  if (!focus_.held()) focus_.give(*instance);
  co_return protocol::encodeInitialized(textureId);
}

void ChromiumBrowserPlugin::reclaimFocus() {
  focus_.reclaim();
}

void ChromiumBrowserPlugin::pointerLeft() {
  for (auto& [id, instance] : instances_) instance->pointerLeft();
}

// The value is stored for pages made later, and the page made ahead is told on its own since
// instances_ does not hold it. The window focus and assistive client setters follow the same
// pattern.
void ChromiumBrowserPlugin::setWindowShown(host::WindowShown shown) {
  shown_ = shown;
  for (auto& [id, instance] : instances_) instance->setWindowShown(shown);
  if (ahead_) ahead_->instance->setWindowShown(shown);
}

void ChromiumBrowserPlugin::setWindowFocus(host::WindowFocus focus) {
  windowFocus_ = focus;
  for (auto& [id, instance] : instances_) instance->setWindowFocus(focus);
  if (ahead_) ahead_->instance->setWindowFocus(focus);
}

// Only asks the owning page to leave. fill_ is not changed here; it is updated when the page
// reports the change through its hook.
void ChromiumBrowserPlugin::leaveFullScreen() {
  const auto owner = fill_.owner();
  if (!owner) return;
  if (auto it = instances_.find(*owner); it != instances_.end()) it->second->leaveFullScreen();
}

host::DropAnswer ChromiumBrowserPlugin::fileDrag(std::int64_t textureId,
                                                 const host::FileDrag& drag) {
  const auto it = instances_.find(textureId);
  if (it == instances_.end()) return host::DropAnswer::refused;
  return it->second->fileDrag(drag);
}

void ChromiumBrowserPlugin::setAssistiveClients(ui::AssistiveClients clients) {
  clients_ = clients;
  for (auto& [id, instance] : instances_) instance->setAssistiveClients(clients);
  if (ahead_) ahead_->instance->setAssistiveClients(clients);
}

const ui::SemanticsTree* ChromiumBrowserPlugin::pageTree(std::int64_t textureId) const {
  const auto it = instances_.find(textureId);
  return it == instances_.end() ? nullptr : it->second->semantics();
}

bool ChromiumBrowserPlugin::performPageAction(std::int64_t textureId, std::int64_t nodeId,
                                              ui::SemanticsAction action) {
  const auto it = instances_.find(textureId);
  return it != instances_.end() && it->second->performSemanticsAction(nodeId, action);
}

// The page leaves the map first, so lookups by id during the teardown no longer find it, while the
// local pointer keeps it alive to the end. Disposing of an unknown id, or of the same one twice,
// does nothing.
void ChromiumBrowserPlugin::dispose(std::int64_t textureId) {
  auto it = instances_.find(textureId);
  if (it == instances_.end()) return;
  auto instance = it->second;
  instances_.erase(it);
  focus_.forget(*instance);
  fill_.gone(textureId);
  unserveInstance(textureId);
  instance->close();
  frames_.unregisterTexture(textureId);
  downloads_->forget(textureId);
}

// ---- Instance channels ----

void ChromiumBrowserPlugin::serveInstance(const std::shared_ptr<PageInstance>& instance) {
  std::int64_t id = instance->textureId();
  // The handler captures the id, not the page, so a call for a page no longer in the map fails in
  // handleInstance instead of reaching a closed page.
  channels::MethodChannel(native_, instanceChannel(id))
      .setMethodCallHandler(
          [this, id](const channels::MethodCall& call) { return handleInstance(id, call); });
  // Weak, so that the handlers installed on the channel do not keep a disposed page alive.
  std::weak_ptr<PageInstance> weak = instance;
  channels::EventChannelHandler::install(
      native_, eventsChannel(id),
      {[this, weak](const Value&, const channels::EventSink& sink) {
         auto page = weak.lock();
         if (!page) return;
         page->setSink(sink);
         // Focus it took before anyone listened.
         if (focus_.holds(*page)) {
           page->emit(protocol::encodeEvent(protocol::FocusChanged{protocol::Focus::gained}));
         }
       },
       [weak](const Value&) {
         if (auto page = weak.lock()) page->setSink(std::nullopt);
       }});
}

void ChromiumBrowserPlugin::unserveInstance(std::int64_t textureId) {
  channels::MethodChannel(native_, instanceChannel(textureId)).setMethodCallHandler(nullptr);
  channels::EventChannelHandler::clear(native_, eventsChannel(textureId));
}

runtime::Pending<Value> ChromiumBrowserPlugin::handleInstance(std::int64_t textureId,
                                                              const channels::MethodCall& call) {
  auto it = instances_.find(textureId);
  if (it == instances_.end()) throw StateError("No browser instance " + std::to_string(textureId));
  // The direct way, with nothing to wait for. starting_ is tested too because startEngine sets
  // engine_ before the engine is configured.
  if (engine_ && engine_->isAlive() && !starting_ && it->second->isAttached()) {
    return applyInstanceCommand(*it->second, call);
  }
  // A load is the user's (the shell's start, Retry, going home): the engine starts at once.
  // Anything else waits out a failing engine's pause: applied to the page with no engine, it
  // is kept (a size) or has nothing to reach (input), rather than starting one per command.
  const bool load =
      call.method == protocol::methodOf(protocol::InstanceCommand{protocol::command::LoadUrl{}});
  // While a start is already under way the command waits for it below, whatever the pause says.
  if (!load && !starting_ && starts_.refusal(runtime::EventLoop::current().now())) {
    return applyInstanceCommand(*it->second, call);
  }
  return restartThenApply(textureId, call, load ? StartReason::userAsked : StartReason::needed);
}

// Takes the call by value because the coroutine outlives the caller's reference. If the start
// fails, the wait throws and the command fails with that cause.
runtime::Pending<Value> ChromiumBrowserPlugin::restartThenApply(std::int64_t textureId,
                                                                channels::MethodCall call,
                                                                StartReason reason) {
  auto alive = alive_;
  co_await ensureEngine(reason);
  if (!*alive) co_return Value();
  // Looked up again, since the page may have been disposed of during the wait; the command then
  // answers with an empty value.
  auto it = instances_.find(textureId);
  if (it == instances_.end()) co_return Value();
  auto instance = it->second;
  // An instance created while the engine was being replaced may still lack its page.
  if (!instance->isAttached()) {
    auto attached = instance->attach(engine_);
    co_await std::move(attached);
  }
  auto applied = applyInstanceCommand(*instance, call);
  co_return co_await std::move(applied);
}

// ---- Engine ----

runtime::Pending<void> ChromiumBrowserPlugin::ensureEngine(StartReason reason) {
  // Callers that come during a start share it, so two engines are never started side by side.
  if (starting_) return *starting_;
  if (engine_ && engine_->isAlive()) return runtime::Pending<void>::done();
  const auto now = runtime::EventLoop::current().now();
  // Recorded before the refusal is asked for, so that the user's request can count in the answer.
  if (reason == StartReason::userAsked) starts_.userAsked();
  if (auto refusal = starts_.refusal(now)) {
    return runtime::Pending<void>::failure(EngineUnavailableError(*refusal));
  }
  starts_.started(now);
  auto start = startEngine();
  // A start that finished inside the call has already done its own starting_.reset(). Storing it
  // now would leave starting_ set with nothing to clear it.
  if (!start.isComplete()) starting_ = start;
  return start;
}

// Replaces the engine: retires the old one, connects, configures, then attaches every page in
// instances_. Success and failure both clear starting_, which lets a later call start again.
runtime::Pending<void> ChromiumBrowserPlugin::startEngine() {
  auto alive = alive_;
  retireEngine();
  try {
    // connect() is called inside the try, so an engine that cannot be launched counts as a failed
    // start like any later error.
    auto engine = std::make_shared<EngineSession>(options_.connect(), options_.timeout,
                                                  options_.launch.deviceScaleFactor,
                                                  static_cast<PageTargets&>(*this));
    engine_ = engine;
    EngineSettings settings{downloads_->engineFolder()};
    auto configured = engine->configure(settings);
    co_await std::move(configured);
    // Ends without an error, so those waiting on this start must test alive for themselves.
    if (!*alive) co_return;
    // The attaches are all begun before the first is awaited, so they can overlap. Collecting them
    // also means that instances_ is not being iterated while it may change during a wait.
    std::vector<runtime::Pending<void>> attaching;
    for (auto& [id, instance] : instances_) attaching.push_back(instance->attach(engine));
    for (auto& step : attaching) co_await std::move(step);
  } catch (...) {
    if (*alive) {
      starting_.reset();
      const std::string cause = textForm(std::current_exception());
      runtime::log("the browser engine did not start: ", cause);
      starts_.failed(runtime::EventLoop::current().now(), cause);
      retireEngine();
    }
    throw;
  }
  if (*alive) starting_.reset();
}

// Tells every page, the one made ahead included, that its engine is gone, but keeps them for the
// next start to attach. Does nothing when there is no engine.
void ChromiumBrowserPlugin::retireEngine() {
  if (!engine_) return;
  for (auto& [id, instance] : instances_) instance->engineGone();
  if (ahead_) ahead_->instance->engineGone();
  // Not inside one of its own callbacks: ended in a later turn.
  runtime::EventLoop::current().post([dead = std::move(engine_)] {});
  engine_.reset();
}

void ChromiumBrowserPlugin::engineGone(const std::string& why) {
  runtime::log(why);
  // An engine lost while it starts is that start's failure, counted there.
  if (!starting_) starts_.ended(runtime::EventLoop::current().now(), why);
  retireEngine();
}

// ---- Pages the engine reports ----

std::shared_ptr<PageInstance> ChromiumBrowserPlugin::instanceOfFrame(
    const std::string& frameId) const {
  for (const auto& [id, instance] : instances_) {
    if (instance->ownsFrame(frameId)) return instance;
  }
  // With a single page, a frame it does not recognise is still credited to it. With several there
  // is no telling, so the result is null.
  if (instances_.size() == 1) return instances_.begin()->second;
  return nullptr;
}

void ChromiumBrowserPlugin::newWindow(const std::string& openerTargetId,
                                      const std::string& targetId, const std::string& sessionId,
                                      const std::string& url) {
  std::shared_ptr<PageInstance> opener;
  for (const auto& [id, instance] : instances_) {
    if (instance->targetId() == openerTargetId) opener = instance;
  }
  // The same fallback as in instanceOfFrame: a sole page is taken as the opener.
  if (!opener && instances_.size() == 1) opener = instances_.begin()->second;
  if (opener) return opener->newWindow(targetId, sessionId, url);
  // No page can take the new window, so the engine is told to discard it.
  if (engine_) engine_->discardHeldPage(targetId, sessionId);
}

void ChromiumBrowserPlugin::browserEvent(const std::string& method, const json& params) {
  if (method == "Browser.downloadWillBegin") {
    auto instance = instanceOfFrame(stringField(params, "frameId").value_or(""));
    if (instance) {
      downloads_->willBegin(instance->textureId(), params, instance->activatedAt(),
                            runtime::EventLoop::current().now());
    } else if (auto guid = stringField(params, "guid"); guid && engine_) {
      // A download that cannot be matched to a page is cancelled, as there is no page to report it
      // to.
      engine_->client().post("Browser.cancelDownload", {{"guid", *guid}});
    }
  } else if (method == "Browser.downloadProgress") {
    downloads_->progress(params);
  }
}

}  // namespace qv::browser_plugin
