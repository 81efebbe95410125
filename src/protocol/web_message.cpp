/*
 * Passes a page's message to the event sink, or sends an error event in its place when it is too
 * large.
 */
#include "protocol/web_message.h"

#include "protocol/events.h"

namespace qv::protocol {

void sendWebMessageTooLarge(const channels::EventSink& sink, std::size_t bytes) {
  sink.error("webMessageTooLarge", "The page sent a web message of " + std::to_string(bytes) +
                                       " bytes; the limit is " +
                                       std::to_string(kMaxWebMessageBytes) + " bytes.");
}

void sendWebMessage(const channels::EventSink& sink, std::string_view json) {
  // Checked before the text is copied. Exactly 1048576 bytes still pass, 1048577 do not.
  if (json.size() > kMaxWebMessageBytes) return sendWebMessageTooLarge(sink, json.size());
  sink.success(encodeEvent(WebMessageReceived{std::string(json)}));
}

}  // namespace qv::protocol
