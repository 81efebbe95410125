#include "protocol/web_message.h"

#include "protocol/events.h"

namespace qv::protocol {

void sendWebMessage(const channels::EventSink& sink, std::string_view json) {
  if (json.size() > kMaxWebMessageBytes) {
    sink.error("webMessageTooLarge", "The page sent a web message of " +
                                         std::to_string(json.size()) + " bytes; the limit is " +
                                         std::to_string(kMaxWebMessageBytes) + " bytes.");
    return;
  }
  sink.success(encodeEvent(WebMessageReceived{std::string(json)}));
}

}  // namespace qv::protocol
