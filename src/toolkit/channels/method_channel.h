#pragma once

#include <functional>
#include <string>

#include "toolkit/channels/codec.h"
#include "toolkit/channels/errors.h"
#include "toolkit/channels/messenger.h"
#include "toolkit/runtime/pending.h"

namespace qv::channels {

// A named channel of method calls, usable from either side of the messenger.
class MethodChannel {
 public:
  // Answers a call: a value is a success; a thrown or failed PlatformError an error reply;
  // a MissingHandlerError "not implemented"; any other failure an error reply with code
  // "error" and the failure's text.
  using Handler = std::function<runtime::Pending<Value>(const MethodCall&)>;

  MethodChannel(Endpoint& endpoint, std::string name)
      : endpoint_(&endpoint), name_(std::move(name)) {}

  const std::string& name() const { return name_; }

  // Sends the call before returning. The result is the reply's value; an error reply fails
  // it with PlatformError, "not implemented" or no handler with MissingHandlerError, and an
  // undecodable reply with DecodeError.
  runtime::Pending<Value> invoke(const std::string& method, const Value& arguments = {}) const;

  // Installs the handler for calls from the other side; an empty one removes it.
  void setMethodCallHandler(Handler handler) const;

 private:
  Endpoint* endpoint_;
  std::string name_;
};

// The reply bytes for a handler's outcome (shared with the event channel's native side).
Bytes encodeHandlerFailure(const std::exception_ptr& error);

}  // namespace qv::channels
