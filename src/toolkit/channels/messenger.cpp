/*
 * Carries messages between two endpoints that point at each other, using tasks on the event loop.
 * A send looks up the peer's handler in a later turn, and the answer travels back as another
 * posted task that completes the sender's result.
 */
#include "toolkit/channels/messenger.h"

#include "toolkit/channels/errors.h"

namespace qv::channels {

void Reply::operator()(Bytes reply) const {
  // Copies of a Reply share fn_, so emptying it makes a second answer through another copy do
  // nothing.
  auto fn = std::exchange(*fn_, nullptr);
  if (!fn) return;  // answered already
  runtime::EventLoop::current().postFromAnyThread(
      [fn = std::move(fn), reply = std::move(reply)]() mutable { fn(std::move(reply)); });
}

runtime::Pending<Bytes> Endpoint::send(const std::string& channel, Bytes message) {
  uiThread_.check("Endpoint::send");
  runtime::Completer<Bytes> completer;
  Endpoint* target = peer_;
  runtime::EventLoop::current().post([target, channel, message = std::move(message),
                                      completer]() mutable {
    // Looked up on arrival, so a handler registered after the send but before this turn still gets
    // the message.
    auto it = target->handlers_.find(channel);
    if (it == target->handlers_.end()) {
      completer.completeError(
          std::make_exception_ptr(MissingHandlerError("No handler for channel " + channel)));
      return;
    }
    auto handler = it->second;  // keeps it alive if it unregisters itself
    (*handler)(std::move(message),
               Reply([completer](Bytes reply) mutable { completer.complete(std::move(reply)); }));
  });
  return completer.pending();
}

void Endpoint::setHandler(const std::string& channel, MessageHandler handler) {
  uiThread_.check("Endpoint::setHandler");
  if (handler) {
    handlers_[channel] = std::make_shared<MessageHandler>(std::move(handler));
  } else {
    handlers_.erase(channel);
  }
}

bool Endpoint::hasHandler(const std::string& channel) const {
  return handlers_.contains(channel);
}

Messenger::Messenger() {
  // The endpoints hold each other's addresses, which a copied Messenger would get wrong.
  shell_.peer_ = &native_;
  native_.peer_ = &shell_;
}

}  // namespace qv::channels
