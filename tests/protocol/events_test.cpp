// The event maps of the events channel: what the plugins encode and what the shell decodes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/events.h"
#include "protocol/wire_enums.h"
#include "toolkit/graphics/mouse_cursor.h"
#include "toolkit/runtime/errors.h"

namespace qv::protocol {
namespace {

using channels::Value;

// Builds the envelope shared by the events: the kind's name under "type" and its payload, a single
// value or a nested map, under "value".
Value wire(const char* type, Value value) {
  return Value::map({{"type", type}, {"value", std::move(value)}});
}

// Each row is used in both directions, so the encoder and the decoder are held to the same map and
// cannot drift apart together unnoticed.
TEST(EventMaps, EveryKindHasItsTypeAndValueAndDecodesToItself) {
  struct Case {
    Event event;
    Value expected;
  };
  // Enumerations with numbers travel as integers, while full screen and focus travel as booleans,
  // true for entered and gained. The first download row carries a total of -1, which must pass
  // through as a negative number, and the second a total of 2^40, which needs 64 bits. Empty text,
  // as in the title and one file path, is kept as a value and is not treated as absent.
  const std::vector<Case> cases = {
      {UrlChanged{"https://a.example/x"}, wire("urlChanged", "https://a.example/x")},
      {LoadError{WebErrorStatus::timeout}, wire("onLoadError", 7)},
      {LoadError{WebErrorStatus::validProxyAuthenticationRequired}, wire("onLoadError", 18)},
      {LoadingStateChanged{LoadingState::none}, wire("loadingStateChanged", 0)},
      {LoadingStateChanged{LoadingState::loading}, wire("loadingStateChanged", 1)},
      {LoadingStateChanged{LoadingState::navigationCompleted}, wire("loadingStateChanged", 2)},
      {WebviewDownloadEvent{WebviewDownloadEventKind::started, "https://a.example/f", "C:\\f", 0,
                            -1},
       wire("downloadEvent", Value::map({{"kind", 0},
                                         {"url", "https://a.example/f"},
                                         {"resultFilePath", "C:\\f"},
                                         {"bytesReceived", 0},
                                         {"totalBytesToReceive", -1}}))},
      {WebviewDownloadEvent{WebviewDownloadEventKind::inProgress, "https://a.example/f", "C:\\f",
                            10, std::int64_t{1} << 40},
       wire("downloadEvent", Value::map({{"kind", 1},
                                         {"url", "https://a.example/f"},
                                         {"resultFilePath", "C:\\f"},
                                         {"bytesReceived", 10},
                                         {"totalBytesToReceive", std::int64_t{1} << 40}}))},
      {WebviewDownloadEvent{WebviewDownloadEventKind::completed, "https://a.example/f", "", 5, 5},
       wire("downloadEvent", Value::map({{"kind", 2},
                                         {"url", "https://a.example/f"},
                                         {"resultFilePath", ""},
                                         {"bytesReceived", 5},
                                         {"totalBytesToReceive", 5}}))},
      {HistoryChanged{true, false},
       wire("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}))},
      {SecurityStateChanged{"secure"}, wire("securityStateChanged", "secure")},
      {TitleChanged{""}, wire("titleChanged", "")},
      {CursorChanged{"resizeUpLeftDownRight"}, wire("cursorChanged", "resizeUpLeftDownRight")},
      {WebMessageReceived{"{\"a\":[1]}"}, wire("webMessageReceived", "{\"a\":[1]}")},
      {FullScreenChanged{FullScreen::entered}, wire("containsFullScreenElementChanged", true)},
      {FullScreenChanged{FullScreen::left}, wire("containsFullScreenElementChanged", false)},
      {FocusChanged{Focus::gained}, wire("focus", true)},
      {FocusChanged{Focus::lost}, wire("focus", false)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encodeEvent(c.event), c.expected) << toDebugString(c.expected);
    // decodeEvent returns an optional, so the expected event is wrapped in one; an ignored event
    // would come back empty and fail the comparison.
    EXPECT_EQ(decodeEvent(c.expected), std::optional<Event>(c.event)) << toDebugString(c.expected);
  }
}

// The replacement happens while encoding, so a name outside the table never reaches the wire.
// Names match exactly: "Basic" fails on its case and "resizeUp " on its trailing space.
TEST(EventMaps, ACursorOutsideTheTableGoesAsTheBasicArrow) {
  for (const char* name : {"pointer", "Basic", "", "zoomin", "resizeUp "}) {
    EXPECT_EQ(encodeEvent(CursorChanged{name}), wire("cursorChanged", "basic")) << name;
  }
  // Guards the other side of the fallback: every name in the table must come back as itself, or a
  // valid cursor would silently turn into the arrow.
  for (std::string_view name : graphics::kMouseCursorNames) {
    EXPECT_EQ(knownCursorName(name), name);
  }
  EXPECT_EQ(knownCursorName("ZOOMOUT"), "basic");
}

// Decoding has three outcomes. A type that is unknown, missing or not text gives nullopt; a known
// type with a usable value gives an event; a known type with a malformed value, or an event that
// is not a map at all, throws TypeError.
TEST(EventMaps, DecodingIgnoresKindsItDoesNotKnowAndRefusesMalformedOnes) {
  for (const Value& unknown : {wire("zoomChanged", 2.0), wire("URLChanged", "x"),
                               Value::map({{"value", "x"}}), Value::map({{"type", 1}})}) {
    EXPECT_EQ(decodeEvent(unknown), std::nullopt) << toDebugString(unknown);
  }
  // A web message and focus never fail: what came is passed on, or read as no focus.
  EXPECT_EQ(decodeEvent(Value::map({{"type", "webMessageReceived"}})),
            std::optional<Event>(WebMessageReceived{Value()}));
  // Only the text "true" came, not a boolean, so it reads as lost. Full screen is stricter: the
  // same text is refused in the list below.
  EXPECT_EQ(decodeEvent(wire("focus", "true")), std::optional<Event>(FocusChanged{Focus::lost}));
  // 19 is one past the last status, 18, and still gives an event. A loading state one past its
  // last, 3, is refused below, because that enumeration has no unknown member to fall back on.
  EXPECT_EQ(decodeEvent(wire("onLoadError", 19)),
            std::optional<Event>(LoadError{WebErrorStatus::unknown}));
  for (const Value& bad :
       {Value("urlChanged"), wire("urlChanged", 5), wire("loadingStateChanged", 3),
        wire("downloadEvent", Value::map({{"kind", 3}})), wire("historyChanged", true),
        wire("containsFullScreenElementChanged", "true")}) {
    EXPECT_THROW(decodeEvent(bad), TypeError) << toDebugString(bad);
  }
}

// There are two ways to say a number selects nothing: error statuses fall back to their own
// unknown member, while the other conversions return an empty optional that the caller has to
// check.
TEST(WireEnums, NumbersOutsideTheirEnumerationsSelectNothing) {
  // The rows hold both ends of the range, 0 and 18, their neighbours -1 and 19, and numbers far
  // outside, which must be turned away before they are used as an enumerator.
  const std::pair<std::int64_t, WebErrorStatus> statuses[] = {
      {0, WebErrorStatus::unknown},
      {1, WebErrorStatus::certificateCommonNameIsIncorrect},
      {7, WebErrorStatus::timeout},
      {14, WebErrorStatus::operationCanceled},
      {18, WebErrorStatus::validProxyAuthenticationRequired},
      {19, WebErrorStatus::unknown},
      {-1, WebErrorStatus::unknown},
      {std::int64_t{1} << 40, WebErrorStatus::unknown},
      {INT64_MIN, WebErrorStatus::unknown},
  };
  for (const auto& [number, status] : statuses) {
    EXPECT_EQ(webErrorStatusFromNumber(number), status) << number;
  }
  EXPECT_EQ(loadingStateFromNumber(2), LoadingState::navigationCompleted);
  EXPECT_EQ(loadingStateFromNumber(3), std::nullopt);
  EXPECT_EQ(downloadEventKindFromNumber(1), WebviewDownloadEventKind::inProgress);
  EXPECT_EQ(downloadEventKindFromNumber(-1), std::nullopt);
  EXPECT_EQ(pointerButtonFromNumber(3), PointerButton::tertiary);
  EXPECT_EQ(pointerButtonFromNumber(4), std::nullopt);
  // Pointer event kinds are not consecutive: 1, 4 and 5 are in use, so 2 and 3 lie inside the
  // range and still select nothing. A check of the lowest and highest number would let them
  // through.
  for (std::int64_t gap : {0, 2, 3, 6}) EXPECT_EQ(pointerEventKindFromNumber(gap), std::nullopt);
  EXPECT_EQ(pointerEventKindFromNumber(4), WebviewPointerEventKind::up);
}

// The expected texts spell out the enumeration and the enumerator, so renaming either one in the
// text form has to be matched here.
TEST(WireEnums, TextFormsAreTheEnumerationAPointAndTheName) {
  EXPECT_EQ(toString(PointerButton::primary), "PointerButton.primary");
  EXPECT_EQ(toString(WebviewPointerEventKind::update), "WebviewPointerEventKind.update");
  EXPECT_EQ(toString(LoadingState::navigationCompleted), "LoadingState.navigationCompleted");
  EXPECT_EQ(toString(WebErrorStatus::hostNameNotResolved), "WebErrorStatus.hostNameNotResolved");
  EXPECT_EQ(toString(WebErrorStatus::validProxyAuthenticationRequired),
            "WebErrorStatus.validProxyAuthenticationRequired");
  EXPECT_EQ(toString(WebviewDownloadEventKind::inProgress), "WebviewDownloadEventKind.inProgress");
}

}  // namespace
}  // namespace qv::protocol
