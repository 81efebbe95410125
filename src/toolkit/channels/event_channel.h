#pragma once

#include <functional>
#include <memory>
#include <string>

#include "toolkit/channels/method_channel.h"
#include "toolkit/runtime/stream.h"

namespace qv::channels {

// The listening side of an event channel. Listening sends "listen" to the other side and
// starts the flow; cancelling stops delivery at once, sends "cancel" and completes when the
// other side has answered. Events arrive as success envelopes, error events as error
// envelopes (delivered as PlatformError), and the end as an empty message.
class EventChannel {
 public:
  EventChannel(Endpoint& endpoint, std::string name)
      : endpoint_(&endpoint), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  runtime::Subscription listen(std::function<void(const Value&)> onData,
                               runtime::ErrorHandler onError = nullptr,
                               runtime::DoneHandler onDone = nullptr,
                               const Value& arguments = {}) const;

 private:
  Endpoint* endpoint_;
  std::string name_;
};

// What the sending side emits into. UI thread only.
class EventSink {
 public:
  EventSink(Endpoint& endpoint, std::string name) : endpoint_(&endpoint), name_(std::move(name)) {}
  void success(const Value& event) const;
  void error(const std::string& code, const std::optional<std::string>& message = std::nullopt,
             const Value& details = {}) const;
  void endOfStream() const;
  const std::string& name() const { return name_; }

 private:
  void send(Bytes bytes) const;
  Endpoint* endpoint_;
  std::string name_;
};

// The sending side of an event channel.
class EventChannelHandler {
 public:
  struct Callbacks {
    // A listener appeared; emit into the sink until onCancel.
    std::function<void(const Value& arguments, const EventSink& sink)> onListen;
    std::function<void(const Value& arguments)> onCancel;
  };

  // Installs the callbacks on the channel of this name on the given side; a channel object
  // that goes away leaves them installed until clear() or another install.
  static void install(Endpoint& endpoint, const std::string& name, Callbacks callbacks);
  static void clear(Endpoint& endpoint, const std::string& name);
};

}  // namespace qv::channels
