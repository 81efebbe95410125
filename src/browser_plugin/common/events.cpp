/*
 * Builds the messages an instance sends on its events channel, each a map of "type" and "value".
 * The public functions differ only in the type text and the shape of the value; all of them pass
 * through event(), so the envelope is set in one place. Nothing is kept between calls.
 */
#include "browser_plugin/common/events.h"

#include "browser_plugin/common/cursor_names.h"

namespace qv::browser_plugin::events {
namespace {

using channels::Value;

Value event(const char* type, Value value) {
  return Value::map({{"type", type}, {"value", std::move(value)}});
}

}  // namespace

Value urlChanged(std::string url) {
  return event("urlChanged", std::move(url));
}

// The status travels as its enum number, so renumbering WebErrorStatus would change what the
// receiver reads.
Value loadError(WebErrorStatus status) {
  return event("onLoadError", static_cast<int>(status));
}

Value loadingStateChanged(LoadingState state) {
  return event("loadingStateChanged", static_cast<int>(state));
}

// The kind goes as its number: a canceled or failed download is sent as 1 with an empty
// resultFilePath, which alone tells it from a finished one.
Value downloadEvent(const Download& d) {
  return event("downloadEvent", Value::map({{"kind", static_cast<int>(d.kind)},
                                            {"url", d.url},
                                            {"resultFilePath", d.resultFilePath},
                                            {"bytesReceived", d.bytesReceived},
                                            {"totalBytesToReceive", d.totalBytesToReceive}}));
}

Value historyChanged(History history) {
  return event("historyChanged", Value::map({{"canGoBack", history.canGoBack},
                                             {"canGoForward", history.canGoForward}}));
}

Value securityStateChanged(std::string state) {
  return event("securityStateChanged", std::move(state));
}

Value titleChanged(std::string title) {
  return event("titleChanged", std::move(title));
}

Value cursorChanged(std::string_view cursorName) {
  return event("cursorChanged", knownCursorName(cursorName));
}

Value webMessageReceived(std::string json) {
  return event("webMessageReceived", std::move(json));
}

// The value is a plain bool, true for entered; the type text differs from the function's name.
Value fullScreenChanged(FullScreen state) {
  return event("containsFullScreenElementChanged", state == FullScreen::entered);
}

Value focus(Focus state) {
  return event("focus", state == Focus::gained);
}

}  // namespace qv::browser_plugin::events
