/*
 * Builds the readable text of an error answered by the other side.
 */
#include "toolkit/channels/errors.h"

namespace qv::channels {

// The base class is initialised first, so its text reads the arguments before they are moved into
// the members.
PlatformError::PlatformError(std::string code, std::optional<std::string> message, Value details)
    : ChannelError("PlatformError(" + code + ", " + (message ? *message : std::string("null")) +
                   ", " + toDebugString(details) + ")"),
      code_(std::move(code)),
      message_(std::move(message)),
      details_(std::move(details)) {}

}  // namespace qv::channels
