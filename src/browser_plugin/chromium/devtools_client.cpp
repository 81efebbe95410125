/*
 * Matches the engine's replies to the commands that caused them and hands its events to the
 * handler of their session. send() files a completer under a fresh id; whichever comes first of
 * the reply, the time limit, a dropped reply or the end of the connection takes it out of the
 * pending map and completes it. That map and the open flag sit in a shared state which timers hold
 * weakly, so a timer that outlives the client does nothing.
 */
#include "browser_plugin/chromium/devtools_client.h"
#include "toolkit/runtime/log.h"

namespace qv::browser_plugin {
namespace {

void logDropped(std::string_view why, std::string_view head) {
  runtime::log("dropped engine message (", why, "): ", head);
}

}  // namespace

DevToolsClient::DevToolsClient(std::unique_ptr<DevToolsTransport> transport,
                               runtime::Duration timeout, Taker take)
    : transport_(std::move(transport)), timeout_(timeout) {
  // The callbacks made here hold the state weakly as a sign that the client still exists: they use
  // `this` only once the lock succeeds.
  std::weak_ptr<State> weak = state_;
  // The transport dies with this client, and with it every delivery it had not made.
  transport_->start({[this, weak](EngineMessage message, runtime::TimePoint) {
                       if (weak.lock()) handleMessage(std::move(message));
                     },
                     [this, weak] {
                       if (weak.lock()) handleClosed();
                     },
                     std::move(take),
                     [this, weak](std::int64_t id) {
                       if (weak.lock()) handleReplyDropped(id);
                     }});
}

DevToolsClient::~DevToolsClient() {
  close();
}

runtime::Pending<json> DevToolsClient::send(const std::string& method, json params,
                                            const std::string& sessionId) {
  uiThread_.check("DevToolsClient::send");
  if (!state_->open) {
    return runtime::Pending<json>::failure(
        EngineUnavailableError("The browser engine is not running (" + method + ")"));
  }
  std::int64_t id = state_->nextId++;
  json message = {{"id", id}, {"method", method}, {"params", std::move(params)}};
  if (!sessionId.empty()) message["sessionId"] = sessionId;
  runtime::Completer<json> completer;
  // Filed before the message leaves, so that a reply finds its entry however soon it comes.
  state_->pending.emplace(id, std::make_pair(method, completer));
  // Compact, on one line. Invalid UTF-8 becomes a replacement character, where the default handler
  // would throw.
  transport_->send(message.dump(-1, ' ', false, json::error_handler_t::replace));
  std::weak_ptr<State> weak = state_;
  // A reply does not cancel this timer. Ids are not reused, so it then finds no entry and returns;
  // a reply that comes after the limit is logged as one to no command.
  runtime::EventLoop::current().postDelayed(timeout_, [weak, id] {
    auto state = weak.lock();
    if (!state) return;
    auto it = state->pending.find(id);
    if (it == state->pending.end()) return;
    auto [method, completer] = std::move(it->second);
    state->pending.erase(it);
    completer.completeError(std::make_exception_ptr(
        CommandTimedOutError("The browser engine did not answer " + method + " in time")));
  });
  return completer.pending();
}

void DevToolsClient::post(const std::string& method, json params, const std::string& sessionId) {
  uiThread_.check("DevToolsClient::post");
  std::weak_ptr<State> weak = state_;
  send(method, std::move(params), sessionId)
      .then([](const json&) {},
            [weak](std::exception_ptr e) {
              // Nothing to tell of what closing the client left unanswered.
              if (auto state = weak.lock(); !state || state->closed) return;
              runtime::log(textForm(e));
            });
}

void DevToolsClient::setEventHandler(const std::string& sessionId, EventHandler handler) {
  uiThread_.check("DevToolsClient::setEventHandler");
  handlers_[sessionId] = std::move(handler);
}

void DevToolsClient::removeEventHandler(const std::string& sessionId) {
  uiThread_.check("DevToolsClient::removeEventHandler");
  handlers_.erase(sessionId);
}

void DevToolsClient::handleMessage(EngineMessage engineMessage) {
  json& message = engineMessage.value;
  const std::string& text = engineMessage.head;
  if (message.is_null()) return logDropped("not a JSON object", text);

  if (auto id = message.find("id"); id != message.end()) {
    if (!id->is_number_integer()) return logDropped("bad id", text);
    // Tested before the lookup, which would log these answers as replies to no command.
    if (auto n = id->get<std::int64_t>(); n >= kFirstTakerCommandId && n <= kLastTakerCommandId) {
      return;  // the answer to what a taker sent
    }
    auto it = state_->pending.find(id->get<std::int64_t>());
    if (it == state_->pending.end()) return logDropped("reply to no command", text);
    // Taken out before it is completed, so that neither the timer nor a second reply with this id
    // can complete it again.
    auto [method, completer] = std::move(it->second);
    state_->pending.erase(it);
    // An error wins over a result. For "Page.navigate", {"code": -32000, "message": "x"} fails
    // with code -32000 and "Page.navigate failed: x"; parts missing or of the wrong type leave 0
    // and "unknown error".
    if (auto error = message.find("error"); error != message.end()) {
      std::int64_t code = 0;
      std::string what = "unknown error";
      if (error->is_object()) {
        if (auto c = error->find("code"); c != error->end() && c->is_number_integer()) {
          code = c->get<std::int64_t>();
        }
        if (auto m = error->find("message"); m != error->end() && m->is_string()) {
          what = m->get<std::string>();
        }
      }
      completer.completeError(std::make_exception_ptr(DevToolsError(method, code, what)));
      return;
    }
    auto result = message.find("result");
    // A result that is not an object fails the command too, so a completed send() always yields an
    // object.
    if (result == message.end() || !result->is_object()) {
      logDropped("reply without result", text);
      completer.completeError(
          std::make_exception_ptr(DevToolsError(method, 0, "the engine's reply had no result")));
      return;
    }
    completer.complete(std::move(*result));
    return;
  }

  auto method = message.find("method");
  if (method == message.end() || !method->is_string()) return logDropped("no method", text);
  // Stays empty for an event without a session id, which is the key of the browser's own handler.
  std::string sessionId;
  if (auto s = message.find("sessionId"); s != message.end()) {
    if (!s->is_string()) return logDropped("bad session id", text);
    sessionId = s->get<std::string>();
  }
  json params = json::object();
  if (auto p = message.find("params"); p != message.end()) {
    if (!p->is_object()) return logDropped("params not an object", text);
    params = std::move(*p);
  }
  auto handler = handlers_.find(sessionId);
  if (handler == handlers_.end()) return;  // a session we already left
  // A copy, since the handler may remove or replace its own entry while it runs.
  EventHandler call = handler->second;
  try {
    call(method->get<std::string>(), params);
  } catch (const std::exception& e) {
    runtime::log("event ", method->get<std::string>(), " not handled: ", e.what());
  }
}

// Fails the command at once, where it would otherwise wait for its time limit.
void DevToolsClient::handleReplyDropped(std::int64_t id) {
  uiThread_.check("DevToolsClient::handleReplyDropped");
  if (id >= kFirstTakerCommandId && id <= kLastTakerCommandId) return;
  auto it = state_->pending.find(id);
  // Already failed by its time limit, or never ours.
  if (it == state_->pending.end()) return;
  auto [method, completer] = std::move(it->second);
  state_->pending.erase(it);
  completer.completeError(std::make_exception_ptr(ReplyTooLargeError(method)));
}

// The flags are set before failAll(), so a command sent from a failure callback is refused before
// it reaches the reset transport, and post() logs nothing. A second call, as from the destructor,
// finds no command left to fail.
void DevToolsClient::close() {
  state_->open = false;
  state_->closed = true;
  transport_.reset();
  failAll("The browser engine connection was closed");
}

void DevToolsClient::handleClosed() {
  // Ends here after close() or an earlier report, so the closed handler is told once at most.
  if (!state_->open) return;
  state_->open = false;
  std::string why = "The browser engine went away";
  if (transport_) {
    if (auto cause = transport_->endCause()) why += ": " + *cause;
  }
  failAll(why);
  if (onClosed_) onClosed_(why);
}

void DevToolsClient::failAll(const std::string& why) {
  // Moved out first, so that whatever a completion sets off cannot change the map being walked.
  auto pending = std::move(state_->pending);
  state_->pending.clear();
  for (auto& [id, entry] : pending) {
    entry.second.completeError(
        std::make_exception_ptr(EngineUnavailableError(why + " (" + entry.first + ")")));
  }
}

}  // namespace qv::browser_plugin
