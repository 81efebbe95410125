/*
 * Drives the browser-wide part of one DevTools connection: it applies settings, creates pages and
 * sorts the engine's attachment events. The attachment of a new page and the reply that names it
 * may come in either order, so they are matched through claims_ when the reply is first and
 * through parked_ when the event is first. Held pages that match no creation go to PageTargets as
 * new windows. creating_ says how long a parked page may still turn out to be ours. alive_ is
 * shared with coroutines and timers that may resume after the session is destroyed.
 */
#include "browser_plugin/chromium/engine_session.h"

#include <cmath>

#include "browser_plugin/chromium/json_fields.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {

// frames_ is declared before client_, so it exists when the callback copies its pointer. The
// callback holds that copy and not `this`, because it runs on the connection's reading thread.
EngineSession::EngineSession(std::unique_ptr<DevToolsTransport> transport,
                             runtime::Duration timeout, double scale, PageTargets& targets)
    : frames_(std::make_shared<ScreencastFrames>(scale)),
      client_(std::make_unique<DevToolsClient>(
          std::move(transport), timeout,
          [frames = frames_](std::string& text, runtime::TimePoint arrived,
                             const DevToolsTransport::Reply& reply) {
            return frames->take(text, arrived, reply);
          })),
      targets_(targets),
      scale_(scale) {
  client_->setEventHandler("", [this](const std::string& method, const json& params) {
    handleBrowserEvent(method, params);
  });
  client_->setClosedHandler([this](const std::string& why) {
    // The map is emptied before the loop, so whatever a completion sets off cannot change the map
    // being walked.
    for (auto& [id, claim] : std::exchange(claims_, {})) {
      claim.completeError(std::make_exception_ptr(EngineUnavailableError(why)));
    }
    targets_.engineGone(why);
  });
}

// The flag falls before the claims fail, so code resumed from here on sees that the members are
// going. Coroutines hold their own copy of the pointer and can still read the flag afterwards.
EngineSession::~EngineSession() {
  *alive_ = false;
  for (auto& [id, claim] : std::exchange(claims_, {})) {
    claim.completeError(
        std::make_exception_ptr(EngineUnavailableError("The browser engine was stopped")));
  }
}

const std::vector<std::string>& EngineSession::deniedPermissions() {
  // Each name becomes a command of its own in configure(), so a name the engine refuses does not
  // affect its neighbours.
  static const std::vector<std::string> names = {"geolocation",
                                                 "notifications",
                                                 "midi",
                                                 "camera",
                                                 "microphone",
                                                 "clipboard-read",
                                                 "background-sync",
                                                 "persistent-storage",
                                                 "screen-wake-lock",
                                                 "idle-detection",
                                                 "display-capture",
                                                 "local-fonts",
                                                 "window-management",
                                                 "storage-access",
                                                 "keyboard-lock",
                                                 "pointer-lock",
                                                 "payment-handler",
                                                 "captured-surface-control",
                                                 "speaker-selection",
                                                 "top-level-storage-access",
                                                 "web-app-installation"};
  return names;
}

// Names this engine does not know are refused one by one; the others still hold.
runtime::Pending<void> EngineSession::allSettled(std::vector<runtime::Pending<json>> denials) {
  // The commands are already sent, so waiting for them one after another does not run them one
  // after another. An exception other than DevToolsError leaves the loop and fails the whole
  // result.
  for (auto& p : denials) {
    try {
      co_await std::move(p);
    } catch (const DevToolsError&) {
    }
  }
}

// `settings` is a reference and is read before the first co_await, not after it.
runtime::Pending<void> EngineSession::configure(const EngineSettings& settings) {
  auto& c = *client_;
  std::vector<runtime::Pending<json>> required;
  required.push_back(
      c.send("Browser.setDownloadBehavior", {{"behavior", "allowAndName"},
                                             {"downloadPath", settings.downloadDirectory},
                                             {"eventsEnabled", true}}));
  // Every new page is held at birth: ours until set up, new windows until the policy decides.
  required.push_back(c.send("Target.setAutoAttach", {{"autoAttach", true},
                                                     {"waitForDebuggerOnStart", true},
                                                     {"flatten", true},
                                                     {"filter", {{{"type", "page"}}}}}));
  // Not waited for here: a few take the engine a third of a second at start-up, while pages
  // can already be created. Pages wait for them before they run (permissionsDenied()).
  std::vector<runtime::Pending<json>> denials;
  for (const auto& name : deniedPermissions()) {
    denials.push_back(
        c.send("Browser.setPermission", {{"permission", {{"name", name}}}, {"setting", "denied"}}));
  }
  // Assigned before the first wait, so a page created while configure() is still waiting gets the
  // real result from permissionsDenied() and not the completed default.
  permissionsDenied_ = allSettled(std::move(denials));
  // An engine that goes away fails every page anyway: no report for this one on its own.
  permissionsDenied_.then([] {}, [](std::exception_ptr) {});
  // Both required commands must succeed: the first failure is thrown to the caller of configure().
  for (auto& p : required) co_await std::move(p);
}

namespace {

// Built outside the coroutines: GCC 12 miscompiles braced JSON with text in a coroutine frame.
json createTargetParams(int width, int height) {
  return {{"url", "about:blank"}, {"newWindow", true}, {"width", width}, {"height", height}};
}

json attachParams(const std::string& targetId) {
  return {{"targetId", targetId}, {"flatten", true}};
}

}  // namespace

// While a reply is outstanding, creating_ makes pageAttached() park held pages that name no
// opener. With two calls running, the event for page A parks it; the reply for B lowers creating_
// from 2 to 1, which still releases nothing; the reply for A then finds its session in parked_.
runtime::Pending<EngineSession::CreatedPage> EngineSession::createPage(int width, int height) {
  auto alive = alive_;
  ++creating_;
  json reply;
  try {
    auto created = client_->send("Target.createTarget", createTargetParams(width, height));
    reply = co_await std::move(created);
  } catch (...) {
    // A failed creation must give back its count as well, or parked pages would never be released.
    // The count is a member, so it is touched only while the session lives.
    if (*alive) {
      --creating_;
      settleParked();
    }
    throw;
  }
  // Has to come before the members are used again, since the session may have been destroyed
  // during the wait.
  if (!*alive) throw EngineUnavailableError("The browser engine was stopped");
  --creating_;
  auto targetId = stringField(reply, "targetId");
  if (!targetId || targetId->empty()) {
    settleParked();
    throw DevToolsError("Target.createTarget", 0, "no target id in the reply");
  }
  std::string sessionId;
  // The event came before the reply. The entry is taken out before settleParked(), which would
  // otherwise hand our own page over as a new window.
  if (auto parked = parked_.find(*targetId); parked != parked_.end()) {
    sessionId = parked->second.sessionId;
    parked_.erase(parked);
    settleParked();
  } else {
    // The reply came first. The copy in the map and this one share a result, so pageAttached() can
    // complete what is awaited below.
    runtime::Completer<std::string> claim;
    claims_[*targetId] = claim;
    settleParked();
    std::weak_ptr<bool> weakAlive = alive_;
    std::string id = *targetId;
    // The timer is not cancelled when the page attaches; it then finds no claim and does nothing.
    // It checks the weak flag before it touches `this`, because it can fire after the session is
    // gone.
    runtime::EventLoop::current().postDelayed(std::chrono::seconds(10), [this, weakAlive, id] {
      auto a = weakAlive.lock();
      if (!a || !*a) return;
      auto it = claims_.find(id);
      if (it == claims_.end()) return;
      auto c = it->second;
      claims_.erase(it);
      c.completeError(std::make_exception_ptr(
          EngineUnavailableError("The browser engine did not attach the new page in time")));
    });
    auto claimed = claim.pending();
    sessionId = co_await std::move(claimed);
  }
  co_return CreatedPage{*targetId, sessionId};
}

runtime::Pending<std::string> EngineSession::screenId(const std::string& sessionId) {
  auto asked = client_->send("Emulation.getScreenInfos", json::object(), sessionId);
  json infos = co_await std::move(asked);
  auto* screens = field(infos, "screenInfos");
  // An empty list is refused here because the first element is read below. The callers catch the
  // error and log it.
  if (!screens || !screens->is_array() || screens->empty()) {
    throw DevToolsError("Emulation.getScreenInfos", 0, "no screen");
  }
  auto id = stringField((*screens)[0], "id");
  if (!id) throw DevToolsError("Emulation.getScreenInfos", 0, "no screen id");
  co_return *id;
}

runtime::Pending<void> EngineSession::setScreenSize(int width, int height,
                                                    const std::string& sessionId) {
  const std::pair<int, int> size{width, height};
  // Nothing is stored before the first success, so the first call does not stop here.
  if (screenSize_ == size) co_return;
  auto alive = alive_;
  try {
    auto screen = screenId(sessionId);
    const std::string id = co_await std::move(screen);
    json update = {{"screenId", id}, {"width", width}, {"height", height}};
    auto updated = client_->send("Emulation.updateScreen", std::move(update), sessionId);
    co_await std::move(updated);
    // Stored only once the engine has accepted it, so a size that failed is sent again when it is
    // next asked for.
    if (*alive) screenSize_ = size;
  } catch (const std::exception& e) {
    // An engine that cannot change its screen still shows the page, in full screen at its own.
    runtime::log("screen not changed: ", e.what());
  }
}

runtime::Pending<void> EngineSession::setScale(double scale, const std::string& sessionId) {
  // Scales are compared with a tolerance as they are floating point: 1.25 and 1.2500001 differ by
  // about 1e-7 and count as equal.
  if (std::abs(scale - scale_) < 1e-6) co_return;
  auto alive = alive_;
  try {
    auto screen = screenId(sessionId);
    const std::string id = co_await std::move(screen);
    json update = {{"screenId", id}, {"devicePixelRatio", scale}};
    // Frames drawn at the new scale may come before the answer.
    frames_->setScale(scale);
    auto updated = client_->send("Emulation.updateScreen", std::move(update), sessionId);
    co_await std::move(updated);
    if (*alive) scale_ = scale;
  } catch (const std::exception& e) {
    // scale_ still holds the last accepted value. Going from 1.0 to 1.5, the frames take 1.5
    // before the answer; if the engine refuses, they return to 1.0 here.
    if (*alive) frames_->setScale(scale_);
    runtime::log("scale not changed: ", e.what());
  }
}

runtime::Pending<std::string> EngineSession::attachAgain(const std::string& targetId) {
  auto alive = alive_;
  // Claimed first: the attachment is told before the reply.
  runtime::Completer<std::string> claim;
  // With the claim in place, pageAttached() gives the session id to this call and does not treat
  // the page as a new window.
  claims_[targetId] = claim;
  auto claimed = claim.pending();
  try {
    auto attached = client_->send("Target.attachToTarget", attachParams(targetId));
    co_await std::move(attached);
  } catch (...) {
    // The claim is withdrawn, so that a later attachment of this target is not taken for the
    // answer to a failed call.
    if (*alive) claims_.erase(targetId);
    throw;
  }
  if (!*alive) throw EngineUnavailableError("The browser engine was stopped");
  // The event is expected before the reply, so a claim still open now is given up at once; no
  // timer is needed as in createPage().
  if (!claimed.isComplete()) {
    claims_.erase(targetId);
    throw DevToolsError("Target.attachToTarget", 0, "the engine told of no attachment");
  }
  co_return co_await std::move(claimed);
}

void EngineSession::discardHeldPage(const std::string& targetId, const std::string& sessionId) {
  // A held page can hold its opener's renderer with it, so it is let run first, with every
  // request it makes stopped before it leaves.
  if (!sessionId.empty()) {
    // Interception has to be sent before the page is let run, or its first requests could leave.
    // Nothing here continues the stopped requests; the page is closed next.
    client_->post("Fetch.enable", {{"patterns", {{{"urlPattern", "*"}}}}}, sessionId);
    client_->post("Runtime.runIfWaitingForDebugger", {}, sessionId);
  }
  client_->post("Target.closeTarget", {{"targetId", targetId}});
}

void EngineSession::handleBrowserEvent(const std::string& method, const json& params) {
  // Attachments are sorted here; other browser events go on to the pages unchanged.
  if (method == "Target.attachedToTarget") return pageAttached(params);
  targets_.browserEvent(method, params);
}

// The order of the tests matters: a claim is looked up first, so that a page we asked for is not
// reported as a window, and then the opener, which settles the matter without parking.
void EngineSession::pageAttached(const json& params) {
  auto sessionId = stringField(params, "sessionId");
  const json& info = objectField(params, "targetInfo");
  auto targetId = stringField(info, "targetId");
  if (!sessionId || !targetId || stringField(info, "type").value_or("") != "page") {
    runtime::log("dropped an attachment that is not a page");
    return;
  }
  if (auto claim = claims_.find(*targetId); claim != claims_.end()) {
    // The completer is copied out because erasing the entry destroys the one in the map.
    auto c = claim->second;
    claims_.erase(claim);
    c.complete(*sessionId);
    return;
  }
  std::string opener = stringField(info, "openerId").value_or("");
  std::string url = stringField(info, "url").value_or("");
  if (!opener.empty()) return targets_.newWindow(opener, *targetId, *sessionId, url);
  if (!boolField(params, "waitingForDebugger").value_or(false)) {
    // A page that was there before us (the engine's first, empty window): leave it alone.
    client_->post("Target.detachFromTarget", {{"sessionId", *sessionId}});
    return;
  }
  // Held and without an opener, this is either our page ahead of its reply or a window whose
  // opener was not told. With no creation running, settleParked() passes it on at once.
  parked_[*targetId] = Attached{*sessionId, info};
  settleParked();
}

void EngineSession::settleParked() {
  // While any creation is open, a parked page may still be claimed by its reply, so none is
  // released.
  if (creating_ > 0 || parked_.empty()) return;
  // Taken out first, because newWindow() is outside code and may lead back into this session while
  // the loop runs.
  auto parked = std::exchange(parked_, {});
  for (auto& [targetId, attached] : parked) {
    targets_.newWindow("", targetId, attached.sessionId,
                       stringField(attached.targetInfo, "url").value_or(""));
  }
}

}  // namespace qv::browser_plugin
