/*
 * Runs a stream of events over two handlers registered under one name, one on each endpoint. The
 * listener registers for events and then invokes "listen"; the sending side answers that call and
 * emits envelopes through a sink, with an empty message as the end. The listener's message
 * handler, its "listen" failure callback and its cancel object share one Listening record, whose
 * active flag decides whether anything is still delivered.
 */
#include "toolkit/channels/event_channel.h"

namespace qv::channels {
namespace {

struct Listening {
  std::function<void(const Value&)> onData;
  runtime::ErrorHandler onError;
  runtime::DoneHandler onDone;
  bool active = true;
};

class EventCancel final : public runtime::Subscription::Impl {
 public:
  EventCancel(Endpoint& endpoint, std::string name, std::shared_ptr<Listening> listening)
      : endpoint_(&endpoint), name_(std::move(name)), listening_(std::move(listening)) {}

  runtime::Pending<void> cancel() override {
    // A second cancel, or one after the stream has ended, completes at once and sends nothing.
    if (!listening_->active) return runtime::Pending<void>::done();
    // Delivery stops here, before the round trip, so events arriving while "cancel" is under way
    // are not passed on.
    listening_->active = false;
    endpoint_->setHandler(name_, nullptr);
    runtime::Completer<void> done;
    MethodChannel(*endpoint_, name_)
        .invoke("cancel")
        .then([done](const Value&) mutable { done.complete(); },
              [done](std::exception_ptr error) mutable {
                // A failed "cancel" is reported but still completes the result, so whoever waits
                // for the cancellation is not left hanging.
                runtime::reportUnhandledError(error);
                done.complete();
              });
    return done.pending();
  }

 private:
  Endpoint* endpoint_;
  std::string name_;
  std::shared_ptr<Listening> listening_;
};

void reportTo(const runtime::ErrorHandler& onError, std::exception_ptr error) {
  if (onError) {
    onError(std::move(error));
  } else {
    runtime::reportUnhandledError(std::move(error));
  }
}

}  // namespace

runtime::Subscription EventChannel::listen(std::function<void(const Value&)> onData,
                                           runtime::ErrorHandler onError,
                                           runtime::DoneHandler onDone,
                                           const Value& arguments) const {
  auto listening = std::make_shared<Listening>(
      Listening{std::move(onData), std::move(onError), std::move(onDone)});
  Endpoint* endpoint = endpoint_;
  std::string name = name_;
  // Registered before "listen" goes out, because the other side may emit from within its onListen.
  endpoint_->setHandler(name_, [listening, endpoint, name](Bytes message, Reply reply) {
    reply({});
    if (!listening->active) return;
    if (message.empty()) {
      listening->active = false;
      // This drops the map's reference to the running handler; the copy held by Endpoint::send
      // keeps the captures alive. Removal comes before onDone so that onDone can listen again on
      // this name without losing the new handler.
      endpoint->setHandler(name, nullptr);
      if (listening->onDone) listening->onDone();
      return;
    }
    Envelope e;
    try {
      e = decodeEnvelope(message);
    } catch (...) {
      // An undecodable message counts as an error event; the stream stays open.
      reportTo(listening->onError, std::current_exception());
      return;
    }
    if (e.kind == Envelope::Kind::success) {
      listening->onData(e.result);
    } else {
      reportTo(listening->onError, std::make_exception_ptr(PlatformError(e.code, e.message, e.details)));
    }
  });
  MethodChannel(*endpoint_, name_)
      .invoke("listen", arguments)
      .then([](const Value&) {},
            [listening](std::exception_ptr error) {
              // A failure that arrives after cancelling or the end is dropped.
              if (listening->active) reportTo(listening->onError, error);
            });
  return runtime::Subscription(std::make_shared<EventCancel>(*endpoint_, name_, listening));
}

void EventSink::send(Bytes bytes) const {
  // Nobody listening is not a failure of the sender.
  endpoint_->send(name_, std::move(bytes)).ignore();
}

void EventSink::success(const Value& event) const { send(encodeSuccess(event)); }

void EventSink::error(const std::string& code, const std::optional<std::string>& message,
                      const Value& details) const {
  send(encodeError(code, message, details));
}

// An envelope starts with its kind byte, so empty bytes cannot be confused with an event.
void EventSink::endOfStream() const { send({}); }

void EventChannelHandler::install(Endpoint& endpoint, const std::string& name,
                                  Callbacks callbacks) {
  // Copies of the handler share this one set of callbacks.
  auto shared = std::make_shared<Callbacks>(std::move(callbacks));
  Endpoint* ep = &endpoint;
  MethodChannel(endpoint, name)
      .setMethodCallHandler([shared, ep, name](const MethodCall& call) -> runtime::Pending<Value> {
        if (call.method == "listen") {
          if (shared->onListen) shared->onListen(call.arguments, EventSink(*ep, name));
          return runtime::Pending<Value>::value(Value());
        }
        if (call.method == "cancel") {
          if (shared->onCancel) shared->onCancel(call.arguments);
          return runtime::Pending<Value>::value(Value());
        }
        // Becomes an empty reply, which the caller sees as "not implemented".
        throw MissingHandlerError("Unknown method " + call.method);
      });
}

void EventChannelHandler::clear(Endpoint& endpoint, const std::string& name) {
  endpoint.setHandler(name, nullptr);
}

}  // namespace qv::channels
