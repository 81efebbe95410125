#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "browser_plugin/chromium/devtools_transport.h"
#include "browser_plugin/chromium/engine_message.h"
#include "toolkit/runtime/errors.h"
#include "toolkit/runtime/event_loop.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/sequence_checker.h"

namespace qv::browser_plugin {

using json = nlohmann::json;

// The engine answered a command with an error.
class DevToolsError : public Error {
 public:
  DevToolsError(const std::string& method, std::int64_t code, const std::string& message)
      : Error(method + " failed: " + message), code_(code) {}
  std::int64_t code() const { return code_; }

 private:
  std::int64_t code_;
};

// The engine's reply was too large to take: it was dropped unread, so the command failed
// though the engine did what it asked.
class ReplyTooLargeError : public DevToolsError {
 public:
  explicit ReplyTooLargeError(const std::string& method)
      : DevToolsError(method, 0, "its reply was too large to read") {}
};

// The engine did not answer in time, or went away before answering.
class EngineUnavailableError : public Error {
 public:
  using Error::Error;
};

// The engine did not answer in time: it may still be making the reply.
class CommandTimedOutError : public EngineUnavailableError {
 public:
  using EngineUnavailableError::EngineUnavailableError;
};

// Commands with ids and their replies, and events routed by session. UI thread only.
// Malformed or unexpected messages are logged to stderr and dropped.
class DevToolsClient {
 public:
  using EventHandler = std::function<void(const std::string& method, const json& params)>;

  // take: offered each message first, on the thread that reads the connection (see
  // DevToolsTransport::Receiver::take); optional.
  using Taker = decltype(DevToolsTransport::Receiver::take);
  DevToolsClient(std::unique_ptr<DevToolsTransport> transport, runtime::Duration timeout,
                 Taker take = {});
  ~DevToolsClient();
  DevToolsClient(const DevToolsClient&) = delete;
  DevToolsClient& operator=(const DevToolsClient&) = delete;

  // The reply's "result"; an error reply fails it with DevToolsError (ReplyTooLargeError for a
  // reply the transport dropped), no reply within the time limit with CommandTimedOutError, a
  // closed connection with EngineUnavailableError. An empty session id addresses the browser.
  runtime::Pending<json> send(const std::string& method, json params = json::object(),
                              const std::string& sessionId = {});
  // Sends without waiting; a failure is logged.
  void post(const std::string& method, json params = json::object(),
            const std::string& sessionId = {});

  // Events of one session ("" for the browser's own). An event of an unknown session is
  // dropped.
  void setEventHandler(const std::string& sessionId, EventHandler handler);
  void removeEventHandler(const std::string& sessionId);
  // Told why the engine went, as far as the transport knows.
  void setClosedHandler(std::function<void(const std::string& why)> handler) {
    onClosed_ = std::move(handler);
  }

  bool isOpen() const { return state_->open; }
  // Ends the connection now, whoever still holds the client: the transport goes (an engine
  // process is asked to quit, and made to), and every command waiting fails. The closed
  // handler is not called.
  void close();

  // One message from the engine, as the transport delivers it.
  void handleMessage(EngineMessage message);

 private:
  struct State {
    bool open = true;
    bool closed = false;  // by close(), not by the engine
    std::int64_t nextId = 1;
    std::map<std::int64_t, std::pair<std::string, runtime::Completer<json>>> pending;
  };

  void handleClosed();
  void handleReplyDropped(std::int64_t id);
  void failAll(const std::string& why);

  std::unique_ptr<DevToolsTransport> transport_;
  runtime::Duration timeout_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  std::map<std::string, EventHandler> handlers_;
  std::function<void(const std::string& why)> onClosed_;
  runtime::SequenceChecker uiThread_;
};

}  // namespace qv::browser_plugin
