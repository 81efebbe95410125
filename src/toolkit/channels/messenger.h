#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "toolkit/channels/codec.h"
#include "toolkit/runtime/pending.h"
#include "toolkit/runtime/sequence_checker.h"

namespace qv::channels {

// Answers one message, once. Safe to call from any thread; the reply reaches the sender on
// the UI thread. An empty reply means "not implemented".
class Reply {
 public:
  using Fn = std::function<void(Bytes)>;
  explicit Reply(Fn fn) : fn_(std::make_shared<Fn>(std::move(fn))) {}
  void operator()(Bytes reply) const;

 private:
  std::shared_ptr<Fn> fn_;
};

using MessageHandler = std::function<void(Bytes message, Reply reply)>;

class Messenger;

// One side of the messenger: the shell's or the native code's. Messages sent from one side
// reach the handler that the other side registered under the channel's name. UI thread only.
class Endpoint {
 public:
  // The reply, in a later turn. Fails with MissingHandlerError when the other side has no
  // handler for the name when the message arrives.
  runtime::Pending<Bytes> send(const std::string& channel, Bytes message);
  // Registers the handler for messages sent to this side; an empty handler removes it.
  void setHandler(const std::string& channel, MessageHandler handler);
  bool hasHandler(const std::string& channel) const;

 private:
  friend class Messenger;
  Endpoint() = default;
  Endpoint* peer_ = nullptr;
  std::unordered_map<std::string, std::shared_ptr<MessageHandler>> handlers_;
  runtime::SequenceChecker uiThread_;
};

// Named binary message channels between the shell and native code in the same process.
class Messenger {
 public:
  Messenger();
  Messenger(const Messenger&) = delete;
  Messenger& operator=(const Messenger&) = delete;

  Endpoint& shell() { return shell_; }
  Endpoint& native() { return native_; }

 private:
  Endpoint shell_;
  Endpoint native_;
};

}  // namespace qv::channels
