/*
 * Passes a page's message to the events sink, or reports an error when it exceeds the limit; it is
 * not cut, since shortened JSON would not parse.
 */
#include "browser_plugin/common/web_message.h"

#include "browser_plugin/common/events.h"

namespace qv::browser_plugin {

void sendWebMessage(const channels::EventSink& sink, std::string_view json) {
  if (json.size() > kMaxWebMessageBytes) {
    sink.error("webMessageTooLarge", "The page sent a web message of " +
                                         std::to_string(json.size()) + " bytes; the limit is " +
                                         std::to_string(kMaxWebMessageBytes) + " bytes.");
    return;
  }
  sink.success(events::webMessageReceived(std::string(json)));
}

}  // namespace qv::browser_plugin
