#pragma once

#include <optional>
#include <string>

#include "toolkit/channels/value.h"
#include "toolkit/runtime/errors.h"

namespace qv::channels {

// A failure that the channel layer reports (as opposed to one of the caller's own code).
class ChannelError : public Error {
 public:
  using Error::Error;
};

// The other side answered with an error.
class PlatformError : public ChannelError {
 public:
  PlatformError(std::string code, std::optional<std::string> message, Value details = {});
  const std::string& code() const { return code_; }
  const std::optional<std::string>& message() const { return message_; }
  const Value& details() const { return details_; }

 private:
  std::string code_;
  std::optional<std::string> message_;
  Value details_;
};

// Nothing on the other side handles the channel or the method. Thrown by a handler, it is
// answered as "not implemented".
class MissingHandlerError : public ChannelError {
 public:
  using ChannelError::ChannelError;
};

}  // namespace qv::channels
