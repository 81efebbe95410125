/*
 * Turns browser events into two-entry maps and back. Encoding picks the type name by the variant's
 * index and lets a visitor build the value. Decoding finds the type in the same table, and its
 * position picks the case that reads the value. The table, the Event variant and the cases of
 * decodePayload therefore have to keep one order, and the keys of the nested maps must be spelled
 * alike on both sides.
 */
#include "protocol/events.h"

#include <array>

#include "toolkit/channels/value_reader.h"
#include "toolkit/runtime/errors.h"

namespace qv::protocol {
namespace {

using channels::Value;
using channels::ValueReader;

// One type per alternative, in the variant's order.
const std::array<std::string, std::variant_size_v<Event>> kTypes = {
    "urlChanged",
    "onLoadError",
    "loadingStateChanged",
    "downloadEvent",
    "historyChanged",
    "securityStateChanged",
    "titleChanged",
    "cursorChanged",
    "webMessageReceived",
    "containsFullScreenElementChanged",
    "focus",
};

constexpr char kValue[] = "\"value\"";

// Takes each event by reference to move its text out: a web message may be 1 MiB.
struct Payload {
  // The overloads that move leave the event without its text, so an event can be visited only
  // once.
  Value operator()(UrlChanged& e) const { return Value(std::move(e.url)); }
  Value operator()(const LoadError& e) const { return Value(wireNumber(e.status)); }
  Value operator()(const LoadingStateChanged& e) const { return Value(wireNumber(e.state)); }
  Value operator()(WebviewDownloadEvent& e) const {
    channels::Map map;
    map.emplace_back(Value("kind"), Value(wireNumber(e.kind)));
    map.emplace_back(Value("url"), Value(std::move(e.url)));
    map.emplace_back(Value("resultFilePath"), Value(std::move(e.resultFilePath)));
    map.emplace_back(Value("bytesReceived"), Value(e.bytesReceived));
    map.emplace_back(Value("totalBytesToReceive"), Value(e.totalBytesToReceive));
    return Value(std::move(map));
  }
  // Both flags travel together in a nested map, and the decoder requires both.
  Value operator()(const HistoryChanged& e) const {
    return Value::map({{"canGoBack", e.canGoBack}, {"canGoForward", e.canGoForward}});
  }
  Value operator()(SecurityStateChanged& e) const { return Value(std::move(e.state)); }
  Value operator()(TitleChanged& e) const { return Value(std::move(e.title)); }
  Value operator()(const CursorChanged& e) const { return Value(knownCursorName(e.name)); }
  // The message is already a Value and becomes the payload itself, with no wrapping.
  Value operator()(WebMessageReceived& e) const { return std::move(e.message); }
  Value operator()(const FullScreenChanged& e) const {
    return Value(e.state == FullScreen::entered);
  }
  Value operator()(const FocusChanged& e) const { return Value(e.state == Focus::gained); }
};

// Unwraps a converted number or fails with the raw one: 7 for the kind gives "kind" is 7, expected
// 0 to 2. The range is fixed text, so this suits only enumerations numbered that way.
template <class Enum>
Enum inRange(const ValueReader& read, std::string_view what, std::int64_t number,
             std::optional<Enum> value) {
  if (!value) {
    read.fail(std::string(what) + " is " + std::to_string(number) + ", expected 0 to 2");
  }
  return *value;
}

// The pointer v is null when the map has no "value". Most cases leave that to the reader; the web
// message and focus cases test for it themselves.
Event decodePayload(std::size_t index, const ValueReader& read, const Value* v) {
  switch (index) {
    case 0:
      return UrlChanged{read.text(v, kValue)};
    case 1:
      // No inRange here: a number that is not in the table becomes unknown instead of an error.
      return LoadError{webErrorStatusFromNumber(read.integer(v, kValue))};
    case 2: {
      const std::int64_t n = read.integer(v, kValue);
      return LoadingStateChanged{inRange(read, kValue, n, loadingStateFromNumber(n))};
    }
    case 3: {
      const Value& map = read.map(v, kValue);
      const std::int64_t n = read.integer(map.find("kind"), "\"kind\"");
      // The kind is checked first and the other fields start empty; they are filled below one by
      // one, so the first bad one in this order is reported.
      WebviewDownloadEvent d{
          inRange(read, "\"kind\"", n, downloadEventKindFromNumber(n)), {}, {}, 0, 0};
      d.url = read.text(map.find("url"), "\"url\"");
      d.resultFilePath = read.text(map.find("resultFilePath"), "\"resultFilePath\"");
      d.bytesReceived = read.integer(map.find("bytesReceived"), "\"bytesReceived\"");
      d.totalBytesToReceive =
          read.integer(map.find("totalBytesToReceive"), "\"totalBytesToReceive\"");
      return d;
    }
    case 4: {
      const Value& map = read.map(v, kValue);
      const bool canGoBack = read.boolean(map.find("canGoBack"), "\"canGoBack\"");
      return HistoryChanged{canGoBack, read.boolean(map.find("canGoForward"), "\"canGoForward\"")};
    }
    case 5:
      return SecurityStateChanged{read.text(v, kValue)};
    case 6:
      return TitleChanged{read.text(v, kValue)};
    case 7:
      return CursorChanged{read.text(v, kValue)};
    case 8:
      // An absent value becomes a default Value, so this case does not fail.
      return WebMessageReceived{v != nullptr ? *v : Value()};
    case 9:
      return FullScreenChanged{read.boolean(v, kValue) ? FullScreen::entered : FullScreen::left};
    default:
      // The tests run left to right, so asBool is reached only for a boolean that is there. The
      // number 1 counts as lost.
      return FocusChanged{v != nullptr && v->isBool() && v->asBool() ? Focus::gained : Focus::lost};
  }
}

}  // namespace

const std::string& typeOf(const Event& event) {
  return kTypes[event.index()];
}

// The payload's text is moved out of this function's own copy, so an event the caller passed as a
// named variable keeps its text.
Value encodeEvent(Event event) {
  channels::Map map;
  map.emplace_back(Value("type"), Value(typeOf(event)));
  map.emplace_back(Value("value"), std::visit(Payload{}, event));
  return Value(std::move(map));
}

std::optional<Event> decodeEvent(const Value& event) {
  if (!event.isMap()) {
    throw TypeError("Browser event is " + channels::describeValue(&event) + ", expected a map");
  }
  const Value* type = event.find("type");
  // A missing type and one that is not text are treated like an unknown type, not as errors.
  if (type == nullptr || !type->isString()) return std::nullopt;
  for (std::size_t i = 0; i < kTypes.size(); ++i) {
    if (kTypes[i] == type->asString()) {
      // The reader carries the type so that errors name the event. A missing "value" is passed on
      // as null: "focus" then decodes as lost, while "titleChanged" fails.
      return decodePayload(i, ValueReader("Browser event", kTypes[i]), event.find("value"));
    }
  }
  return std::nullopt;
}

}  // namespace qv::protocol
