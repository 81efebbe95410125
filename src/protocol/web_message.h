#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "toolkit/channels/event_channel.h"

namespace qv::protocol {

// The largest web message passed on, in bytes of its JSON text. The shell decodes messages on
// the UI thread, and a page could otherwise hold it for seconds with one message.
inline constexpr std::size_t kMaxWebMessageBytes = std::size_t{1} << 20;

// Sends the page's message as a "webMessageReceived" event, or, when it is larger than
// kMaxWebMessageBytes, an error event naming its size; the message itself is dropped.
void sendWebMessage(const channels::EventSink& sink, std::string_view json);
// The error event for a message of `bytes` bytes, over the limit, that was dropped.
void sendWebMessageTooLarge(const channels::EventSink& sink, std::size_t bytes);

}  // namespace qv::protocol
