#pragma once

// The events an instance sends on its events channel, each a map of "type" and "value". The
// plugins encode them and the shell decodes them with this one file.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "protocol/wire_enums.h"
#include "toolkit/channels/value.h"

namespace qv::protocol {

struct UrlChanged {
  std::string url;
  bool operator==(const UrlChanged&) const = default;
};
struct LoadError {
  WebErrorStatus status = WebErrorStatus::unknown;
  bool operator==(const LoadError&) const = default;
};
struct LoadingStateChanged {
  LoadingState state = LoadingState::none;
  bool operator==(const LoadingStateChanged&) const = default;
};
struct WebviewDownloadEvent {
  WebviewDownloadEventKind kind = WebviewDownloadEventKind::started;
  std::string url;
  std::string resultFilePath;
  std::int64_t bytesReceived = 0;
  std::int64_t totalBytesToReceive = 0;
  bool operator==(const WebviewDownloadEvent&) const = default;
};
struct HistoryChanged {
  bool canGoBack = false;
  bool canGoForward = false;
  bool operator==(const HistoryChanged&) const = default;
};
struct SecurityStateChanged {
  std::string state;
  bool operator==(const SecurityStateChanged&) const = default;
};
struct TitleChanged {
  std::string title;
  bool operator==(const TitleChanged&) const = default;
};
// Encoded, a name outside the cursor table goes as "basic"; decoded, the name as it came.
struct CursorChanged {
  std::string name;
  bool operator==(const CursorChanged&) const = default;
};
// The page's message: text holding JSON as the plugins send it. Decoding takes any value
// (absent too) and never fails, so that a receiver can tell its listeners what was wrong.
struct WebMessageReceived {
  channels::Value message;
  bool operator==(const WebMessageReceived&) const = default;
};
struct FullScreenChanged {
  FullScreen state = FullScreen::left;
  bool operator==(const FullScreenChanged&) const = default;
};
// Decoded, any value but the boolean true (absent included) is a loss.
struct FocusChanged {
  Focus state = Focus::lost;
  bool operator==(const FocusChanged&) const = default;
};

using Event = std::variant<UrlChanged, LoadError, LoadingStateChanged, WebviewDownloadEvent,
                           HistoryChanged, SecurityStateChanged, TitleChanged, CursorChanged,
                           WebMessageReceived, FullScreenChanged, FocusChanged>;

// The "type" the event travels under.
const std::string& typeOf(const Event& event);

// By value: the plugins pass temporaries, whose text is moved into the message.
channels::Value encodeEvent(Event event);

// Nothing for a map whose "type" is absent, not text or no event's (a newer plugin may send
// kinds we do not know). Throws a TypeError for anything else that is not an event: not a
// map, a required key absent or of the wrong type, a number outside its enumeration. An
// "onLoadError" number outside the table decodes as unknown.
std::optional<Event> decodeEvent(const channels::Value& event);

}  // namespace qv::protocol
