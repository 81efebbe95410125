#pragma once

// An engine on the other end of the DevTools transport that answers from a script: recorded
// replies per method, events sent by the test, everything the plugin sent kept in order.

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "browser_plugin/chromium/devtools_transport.h"
#include "browser_plugin/chromium/message_splitter.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin::testing {

using json = nlohmann::json;

class FakeEngine {
 public:
  struct Sent {
    std::string method;
    json params;
    std::string sessionId;
    json id;
  };

  FakeEngine() {
    // What a fresh engine answers; tests replace entries.
    replies["Browser.getWindowForTarget"] = {{"windowId", 7}};
    replies["Page.getNavigationHistory"] = {
        {"currentIndex", 1},
        {"entries",
         {{{"id", 1}, {"url", "about:blank"}, {"title", ""}},
          {{"id", 2}, {"url", "https://a.test/"}, {"title", "A"}}}}};
    replies["Page.addScriptToEvaluateOnNewDocument"] = {{"identifier", "42"}};
  }

  // A transport for the plugin; each call makes a new connection (a new engine).
  std::unique_ptr<DevToolsTransport> connect();

  // Raw text from the engine, as it would arrive on the pipe: cut by the pipe's splitter (a
  // text over messageLimit is dropped there), then offered to the taker first, as the pipe's
  // reading thread does.
  void deliver(const std::string& text) {
    const auto arrived = runtime::Clock::now();
    MessageSplitter splitter(messageLimit);
    splitter.feed(
        text + '\0',
        [&](std::string& message) {
          if (receiver_.take && receiver_.take(message, arrived, [this](const std::string& reply) {
                if (open_) received(reply);
              })) {
            return;
          }
          if (receiver_.onMessage) receiver_.onMessage(readEngineMessage(message), arrived);
        },
        [&](std::int64_t id) {
          if (receiver_.onReplyDropped) receiver_.onReplyDropped(id);
        });
  }
  void event(const std::string& method, json params, const std::string& sessionId = {}) {
    json m = {{"method", method}, {"params", std::move(params)}};
    if (!sessionId.empty()) m["sessionId"] = sessionId;
    deliver(m.dump());
  }
  // The engine's answer to a command it was silent about.
  void reply(const Sent& to, json result = json::object()) {
    deliver(json({{"id", to.id}, {"result", std::move(result)}}).dump());
  }
  void refuse(const Sent& to, const std::string& message) {
    deliver(json({{"id", to.id}, {"error", {{"code", -32000}, {"message", message}}}}).dump());
  }
  // Where a command of this method first went, in the order of everything sent.
  std::size_t firstIndexOf(const std::string& method) const {
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].method == method) return i;
    }
    return log.size();
  }
  std::size_t lastIndexOf(const std::string& method) const {
    std::size_t at = log.size();
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i].method == method) at = i;
    }
    return at;
  }
  void close() {
    open_ = false;
    if (receiver_.onClosed) receiver_.onClosed();
  }

  std::vector<Sent> sent(const std::string& method) const {
    std::vector<Sent> out;
    for (const auto& s : log) {
      if (s.method == method) out.push_back(s);
    }
    return out;
  }

  // Longer messages are dropped on the way, as the pipe drops them.
  std::size_t messageLimit = MessageSplitter::kMaxMessageBytes;
  std::map<std::string, json> replies;
  // Methods that get no reply at all.
  std::vector<std::string> silent;
  std::vector<Sent> log;
  int connections = 0;
  // Connections not yet let go by the plugin.
  int liveConnections = 0;
  int nextTarget = 1;
  // Whether Target.attachToTarget tells of the new session, as the engine does, before replying.
  bool tellsAttachments = true;

 private:
  class Transport;
  void received(const std::string& text);

  DevToolsTransport::Receiver receiver_;
  bool open_ = false;
};

class FakeEngine::Transport final : public DevToolsTransport {
 public:
  explicit Transport(FakeEngine& engine) : engine_(engine) { ++engine_.liveConnections; }
  ~Transport() override { --engine_.liveConnections; }
  void start(Receiver receiver) override {
    engine_.receiver_ = std::move(receiver);
    engine_.open_ = true;
  }
  void send(const std::string& message) override {
    if (engine_.open_) engine_.received(message);
  }

 private:
  FakeEngine& engine_;
};

inline std::unique_ptr<DevToolsTransport> FakeEngine::connect() {
  ++connections;
  return std::make_unique<Transport>(*this);
}

inline void FakeEngine::received(const std::string& text) {
  json m = json::parse(text);
  Sent s{m["method"], m["params"], m.value("sessionId", ""), m["id"]};
  log.push_back(s);
  for (const auto& name : silent) {
    if (name == s.method) return;
  }
  json result = replies.count(s.method) ? replies[s.method] : json::object();
  std::vector<json> before;
  if (s.method == "Target.createTarget") {
    std::string id = "T" + std::to_string(nextTarget);
    std::string session = "S" + std::to_string(nextTarget++);
    result = {{"targetId", id}};
    // The engine attaches the new page before it answers.
    before.push_back({{"method", "Target.attachedToTarget"},
                      {"params",
                       {{"sessionId", session},
                        {"targetInfo", {{"targetId", id}, {"type", "page"}}},
                        {"waitingForDebugger", true}}}});
  }
  if (s.method == "Target.attachToTarget") {
    std::string session = "K" + s.params.value("targetId", std::string());
    result = {{"sessionId", session}};
    if (tellsAttachments) {
      before.push_back({{"method", "Target.attachedToTarget"},
                        {"params",
                         {{"sessionId", session},
                          {"targetInfo", {{"targetId", s.params["targetId"]}, {"type", "page"}}},
                          {"waitingForDebugger", false}}}});
    }
  }
  json reply = {{"id", m["id"]}, {"result", result}};
  runtime::EventLoop::current().post([this, before, reply] {
    for (const auto& b : before) deliver(b.dump());
    deliver(reply.dump());
  });
}

}  // namespace qv::browser_plugin::testing
