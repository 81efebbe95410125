#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "browser_plugin/chromium/engine_message.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// A DevTools connection to the engine: JSON texts in both directions, those from the engine
// parsed before they reach the UI thread. Tests replace it.
class DevToolsTransport {
 public:
  // Writes one message to the engine at once, from the thread that reads the connection.
  using Reply = std::function<void(const std::string& message)>;

  struct Receiver {
    // arrived: when the message was read off the connection, on the real clock.
    std::function<void(EngineMessage message, runtime::TimePoint arrived)> onMessage;
    // The engine is gone; nothing arrives afterwards.
    std::function<void()> onClosed;
    // Optional. On the thread that reads the connection, before anything parses it: offered
    // each message first. True when it took the message (it may have moved the text away),
    // which then never reaches onMessage. It may answer through reply, which writes at once.
    std::function<bool(std::string& text, runtime::TimePoint arrived, const Reply& reply)> take;
    // Optional. A message too large to take was dropped unread, and its beginning said it
    // answered this command; in arrival order with the messages.
    std::function<void(std::int64_t id)> onReplyDropped = {};
  };

  virtual ~DevToolsTransport() = default;
  // Starts delivering, on the UI thread, in arrival order. Called once.
  virtual void start(Receiver receiver) = 0;
  // UI thread. Sending on a closed connection does nothing.
  virtual void send(const std::string& message) = 0;
  // After the connection closed: why the other side went, when it can tell (an engine
  // process's exit status).
  virtual std::optional<std::string> endCause() const { return std::nullopt; }
};

// Commands that a taker sends itself carry ids from here to the largest 32-bit one (what the
// engine accepts); the client's own count up from 1 and never meet them, and their replies are
// dropped unread.
inline constexpr std::int64_t kFirstTakerCommandId = std::int64_t{1} << 30;
inline constexpr std::int64_t kLastTakerCommandId = (std::int64_t{1} << 31) - 1;

}  // namespace qv::browser_plugin
