#pragma once

#include <functional>
#include <string>

#include "browser_plugin/chromium/engine_message.h"
#include "toolkit/runtime/event_loop.h"

namespace qv::browser_plugin {

// A DevTools connection to the engine: JSON texts in both directions, those from the engine
// parsed before they reach the UI thread. Tests replace it.
class DevToolsTransport {
 public:
  struct Receiver {
    // arrived: when the message was read off the connection, on the real clock.
    std::function<void(EngineMessage message, runtime::TimePoint arrived)> onMessage;
    // The engine is gone; nothing arrives afterwards.
    std::function<void()> onClosed;
  };

  virtual ~DevToolsTransport() = default;
  // Starts delivering, on the UI thread, in arrival order. Called once.
  virtual void start(Receiver receiver) = 0;
  // UI thread. Sending on a closed connection does nothing.
  virtual void send(const std::string& message) = 0;
};

}  // namespace qv::browser_plugin
