/*
 * Checks how browser events sent by the plugin become deliveries on the controller's streams, and
 * which malformed ones are reported instead. The parameterized suite pushes one raw event and then
 * a valid title event through the events channel, so each row of the two tables also proves that
 * the channel survived the first event. The tests below the tables cover order, late listeners,
 * the native focus flag and disposal; some call _handleEvent directly to look at the controller
 * between decoding and delivery. Streams deliver only when the loop runs, so expectations on an
 * EventLog come after runUntilIdle().
 */
#include <gmock/gmock.h>

#include <limits>

#include "webview_fixture.h"

namespace qv::shell::test {
namespace {

using channels::List;
using channels::Map;

Value event(const char* type, Value value) {
  return Value::map({{"type", Value(type)}, {"value", std::move(value)}});
}

// The fields are Value and not typed, so a row can put a wrong type or nothing in a single place.
// Value() in a field reads as a missing one: downloadNoUrl passes it for url and expects "url" is
// absent, the same wording urlAbsent gets by leaving its key out.
Value download(Value kind, Value url, Value path, Value received, Value total) {
  return Value::map({{"kind", std::move(kind)},
                     {"url", std::move(url)},
                     {"resultFilePath", std::move(path)},
                     {"bytesReceived", std::move(received)},
                     {"totalBytesToReceive", std::move(total)}});
}

// One row of the tables. An event can end in three ways: lines filled and unhandled empty when it
// is delivered, lines empty and unhandled filled when decoding fails, or both empty when its type
// is not recognized and it is dropped without a report.
struct EventCase {
  const char* name;
  Value event;
  std::vector<std::string> lines;  // what the streams deliver
  std::string unhandled;           // what is reported, if anything
};

class EventDecodingTest : public WebviewTest, public ::testing::WithParamInterface<EventCase> {};

// Each event travels through the plugin's events channel, followed by a valid one that must
// decode whatever happened to the first.
TEST_P(EventDecodingTest, DecodesOrDropsThenDecodesTheNext) {
  const EventCase& c = GetParam();
  initialize(7);
  EventLog log(*controller);
  plugin.sendRawEvent(7, c.event);
  plugin.sendEvent(7, "titleChanged", "next");
  loop.runUntilIdle();
  std::vector<std::string> expected = c.lines;
  // The second event's line comes last because both events share one channel and the log keeps
  // delivery order. For urlChanged with value 5 the expected log is just "titleChanged next".
  expected.push_back("titleChanged next");
  EXPECT_EQ(log.lines(), expected);
  // Compared as a whole list, so a second report, or one for an event that should be dropped in
  // silence, fails the row.
  EXPECT_EQ(unhandled.texts(), c.unhandled.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{c.unhandled});
}

// The largest 64-bit signed integer. As a download total it must come out digit for digit, and as
// a load error code it must become unknown, not wrap into the known range.
const std::int64_t kHuge = std::numeric_limits<std::int64_t>::max();

// Events that reach a stream or are dropped in silence. Decoding is lenient in chosen places: load
// error codes 19, -1 and the largest integer become unknown, a cursor name that does not match
// exactly becomes basic ("Text" is not "text"), and a focus value other than the boolean true,
// even 1 or "true", counts as false. A web message is parsed as JSON: 18446744073709551615 is 2^64
// - 1, too big for a signed 64-bit integer, so it arrives as a double, and a repeated key keeps
// its first position with its last value.
INSTANTIATE_TEST_SUITE_P(
    Decoded, EventDecodingTest,
    ::testing::Values(
        EventCase{"url",
                  event("urlChanged", "https://quorvane.example/a"),
                  {"url https://quorvane.example/a"},
                  ""},
        EventCase{
            "loadError7", event("onLoadError", 7), {"onLoadError WebErrorStatus.timeout"}, ""},
        EventCase{
            "loadError0", event("onLoadError", 0), {"onLoadError WebErrorStatus.unknown"}, ""},
        EventCase{"loadError13",
                  event("onLoadError", 13),
                  {"onLoadError WebErrorStatus.hostNameNotResolved"},
                  ""},
        EventCase{"loadError18",
                  event("onLoadError", 18),
                  {"onLoadError WebErrorStatus.validProxyAuthenticationRequired"},
                  ""},
        EventCase{
            "loadError19", event("onLoadError", 19), {"onLoadError WebErrorStatus.unknown"}, ""},
        EventCase{"loadErrorNegative",
                  event("onLoadError", -1),
                  {"onLoadError WebErrorStatus.unknown"},
                  ""},
        EventCase{"loadErrorHuge",
                  event("onLoadError", kHuge),
                  {"onLoadError WebErrorStatus.unknown"},
                  ""},
        EventCase{
            "loadingNone", event("loadingStateChanged", 0), {"loadingState LoadingState.none"}, ""},
        EventCase{
            "loading", event("loadingStateChanged", 1), {"loadingState LoadingState.loading"}, ""},
        EventCase{"loadingDone",
                  event("loadingStateChanged", 2),
                  {"loadingState LoadingState.navigationCompleted"},
                  ""},
        EventCase{
            "download",
            event("downloadEvent", download(2, "https://a/f.zip", "/tmp/f.zip", 10, kHuge)),
            {"downloadEvent WebviewDownloadEventKind.completed https://a/f.zip /tmp/f.zip 10/" +
             std::to_string(kHuge)},
            ""},
        EventCase{
            "history",
            event("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}})),
            {"historyChanged back=true forward=false"},
            ""},
        EventCase{
            "historyKeysInAnyOrder",
            event("historyChanged", Value::map({{"canGoForward", true}, {"canGoBack", false}})),
            {"historyChanged back=false forward=true"},
            ""},
        EventCase{"security",
                  event("securityStateChanged", "secure"),
                  {"securityStateChanged secure"},
                  ""},
        EventCase{"title", event("titleChanged", ""), {"titleChanged "}, ""},
        EventCase{"cursorText", event("cursorChanged", "text"), {"cursor text"}, ""},
        EventCase{"cursorLast", event("cursorChanged", "zoomOut"), {"cursor zoomOut"}, ""},
        EventCase{"cursorNone", event("cursorChanged", "none"), {"cursor none"}, ""},
        EventCase{"cursorUnknown", event("cursorChanged", "pointer"), {"cursor basic"}, ""},
        EventCase{"cursorWrongCase", event("cursorChanged", "Text"), {"cursor basic"}, ""},
        EventCase{"webMessageObject",
                  event("webMessageReceived", R"({"a":[1,2.5,"x",true,null],"b":{}})"),
                  {R"(webMessageReceived {"a": [1, 2.5, "x", true, null], "b": {}})"},
                  ""},
        EventCase{
            "webMessageNumber", event("webMessageReceived", " 42 "), {"webMessageReceived 42"}, ""},
        EventCase{
            "webMessageNull", event("webMessageReceived", "null"), {"webMessageReceived null"}, ""},
        EventCase{"webMessageBigInteger",
                  event("webMessageReceived", "18446744073709551615"),
                  {"webMessageReceived 1.8446744073709552e+19"},
                  ""},
        EventCase{"webMessageRepeatedKey",
                  event("webMessageReceived", R"({"k":1,"j":0,"k":2})"),
                  {R"(webMessageReceived {"k": 2, "j": 0})"},
                  ""},
        EventCase{"fullScreen",
                  event("containsFullScreenElementChanged", true),
                  {"containsFullScreenElementChanged true"},
                  ""},
        EventCase{"focusTrue", event("focus", true), {"onFocusChanged true"}, ""},
        EventCase{"focusFalse", event("focus", false), {"onFocusChanged false"}, ""},
        EventCase{"focusText", event("focus", "true"), {"onFocusChanged false"}, ""},
        EventCase{"focusOne", event("focus", 1), {"onFocusChanged false"}, ""},
        EventCase{"focusAbsent", Value::map({{"type", "focus"}}), {"onFocusChanged false"}, ""},
        EventCase{"unknownType", event("zoomChanged", 2.0), {}, ""},
        EventCase{"typeCaseDiffers", event("URLChanged", "https://a/"), {}, ""},
        EventCase{"typeAbsent", Value::map({{"value", "https://a/"}}), {}, ""},
        EventCase{"typeNotText", Value::map({{"type", 1}, {"value", "https://a/"}}), {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// For a map, the report names the event type and the offending field, an empty Value and a missing
// key both being absent. Numbers are not converted: 7.0 is refused where an integer is due. An
// out-of-range loading state or download kind is an error, unlike an out-of-range load error code.
// JSON positions count from 1, so "{oops" fails at byte 2 and empty text at byte 1. The 100000
// brackets are never closed, so the depth message shows that parsing stopped at the limit. Row
// names become test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Failures, EventDecodingTest,
    ::testing::Values(
        EventCase{"notAMap", Value("urlChanged"), {}, "Browser event is text, expected a map"},
        EventCase{"list",
                  Value(List{"urlChanged", "https://a/"}),
                  {},
                  "Browser event is a list, expected a map"},
        EventCase{"urlNotText",
                  event("urlChanged", 5),
                  {},
                  R"(Browser event "urlChanged": "value" is an integer, expected text)"},
        EventCase{"urlAbsent",
                  Value::map({{"type", "urlChanged"}}),
                  {},
                  R"(Browser event "urlChanged": "value" is absent, expected text)"},
        EventCase{"loadErrorDouble",
                  event("onLoadError", 7.0),
                  {},
                  R"(Browser event "onLoadError": "value" is a double, expected an integer)"},
        EventCase{"loadingThree",
                  event("loadingStateChanged", 3),
                  {},
                  R"(Browser event "loadingStateChanged": "value" is 3, expected 0 to 2)"},
        EventCase{"loadingNegative",
                  event("loadingStateChanged", -1),
                  {},
                  R"(Browser event "loadingStateChanged": "value" is -1, expected 0 to 2)"},
        EventCase{"loadingText",
                  event("loadingStateChanged", "1"),
                  {},
                  R"(Browser event "loadingStateChanged": "value" is text, expected an integer)"},
        EventCase{"downloadNotMap",
                  event("downloadEvent", "x"),
                  {},
                  R"(Browser event "downloadEvent": "value" is text, expected a map)"},
        EventCase{"downloadKindThree",
                  event("downloadEvent", download(3, "https://a/", "/f", 0, 0)),
                  {},
                  R"(Browser event "downloadEvent": "kind" is 3, expected 0 to 2)"},
        EventCase{"downloadNoUrl",
                  event("downloadEvent", download(0, Value(), "/f", 0, 0)),
                  {},
                  R"(Browser event "downloadEvent": "url" is absent, expected text)"},
        EventCase{
            "downloadPathNotText",
            event("downloadEvent", download(0, "https://a/", 1, 0, 0)),
            {},
            R"(Browser event "downloadEvent": "resultFilePath" is an integer, expected text)"},
        EventCase{
            "downloadBytesDouble",
            event("downloadEvent", download(1, "https://a/", "/f", 1.0, 0)),
            {},
            R"(Browser event "downloadEvent": "bytesReceived" is a double, expected an integer)"},
        EventCase{
            "downloadTotalAbsent",
            event("downloadEvent", download(1, "https://a/", "/f", 1, Value())),
            {},
            R"(Browser event "downloadEvent": "totalBytesToReceive" is absent, expected an integer)"},
        EventCase{
            "historyNoForward",
            event("historyChanged", Value::map({{"canGoBack", true}})),
            {},
            R"(Browser event "historyChanged": "canGoForward" is absent, expected a boolean)"},
        EventCase{
            "historyBackText",
            event("historyChanged", Value::map({{"canGoBack", "yes"}, {"canGoForward", true}})),
            {},
            R"(Browser event "historyChanged": "canGoBack" is text, expected a boolean)"},
        EventCase{"historyNotMap",
                  event("historyChanged", true),
                  {},
                  R"(Browser event "historyChanged": "value" is a boolean, expected a map)"},
        EventCase{"securityAbsent",
                  Value::map({{"type", "securityStateChanged"}}),
                  {},
                  R"(Browser event "securityStateChanged": "value" is absent, expected text)"},
        EventCase{"titleBool",
                  event("titleChanged", false),
                  {},
                  R"(Browser event "titleChanged": "value" is a boolean, expected text)"},
        EventCase{"cursorInt",
                  event("cursorChanged", 2),
                  {},
                  R"(Browser event "cursorChanged": "value" is an integer, expected text)"},
        EventCase{
            "fullScreenText",
            event("containsFullScreenElementChanged", "true"),
            {},
            R"(Browser event "containsFullScreenElementChanged": "value" is text, expected a boolean)"},
        // A web message never fails the event: its listeners get an error event.
        EventCase{"webMessageNotText",
                  event("webMessageReceived", Value::map({{"a", 1}})),
                  {"webMessageReceived error: Web message is a map, expected text holding JSON"},
                  ""},
        EventCase{"webMessageNotJson",
                  event("webMessageReceived", "{oops"),
                  {"webMessageReceived error: Web message is not JSON: invalid JSON at byte 2"},
                  ""},
        EventCase{"webMessageTrailing",
                  event("webMessageReceived", "1 2"),
                  {"webMessageReceived error: Web message is not JSON: invalid JSON at byte 3"},
                  ""},
        EventCase{"webMessageEmpty",
                  event("webMessageReceived", ""),
                  {"webMessageReceived error: Web message is not JSON: invalid JSON at byte 1"},
                  ""},
        EventCase{"webMessageTooDeep",
                  event("webMessageReceived", std::string(100000, '[')),
                  {"webMessageReceived error: Web message is not JSON: JSON nested deeper than 256 "
                   "levels"},
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The accepting side of the depth limit: 256 opening brackets closed by 256 more make arrays
// exactly 256 levels deep, which must still decode. The row webMessageTooDeep covers the refusing
// side.
TEST_F(WebviewTest, WebMessagesNestedUpToTheLimitDecode) {
  initialize(7);
  EventLog log(*controller);
  plugin.sendEvent(7, "webMessageReceived", std::string(256, '[') + std::string(256, ']'));
  loop.runUntilIdle();
  ASSERT_EQ(log.lines().size(), 1u);
  // A failed parse would also give one line, but it would start with "webMessageReceived error:".
  EXPECT_THAT(log.lines()[0], ::testing::StartsWith("webMessageReceived [[[["));
}

// An error sent by the plugin reaches none of the logged streams; it is reported as a
// PlatformError with code, message and null details. The subscription stays open, which the url
// event after it shows.
TEST_F(WebviewTest, ErrorEventsOfThePluginAreReportedAndTheFlowGoesOn) {
  initialize(7);
  EventLog log(*controller);
  plugin.sendErrorEvent(7, "RENDERER", "crashed");
  plugin.sendEvent(7, "urlChanged", "https://a/");
  loop.runUntilIdle();
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{"PlatformError(RENDERER, crashed, null)"});
  EXPECT_EQ(log.lines(), std::vector<std::string>{"url https://a/"});
}

// Events of different types go to different streams, yet their deliveries must interleave just as
// they were sent. The log can show this because its streams append to one shared list.
TEST_F(WebviewTest, EventsReachTheirStreamsInTheOrderTheyWereSent) {
  initialize(7);
  EventLog log(*controller);
  plugin.sendEvent(7, "loadingStateChanged", 1);
  plugin.sendEvent(7, "urlChanged", "https://a/");
  plugin.sendEvent(7, "historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}));
  plugin.sendEvent(7, "loadingStateChanged", 3);  // dropped
  plugin.sendEvent(7, "urlChanged", "https://b/");
  plugin.sendEvent(7, "loadingStateChanged", 2);
  loop.runUntilIdle();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "loadingState LoadingState.loading",
                             "url https://a/",
                             "historyChanged back=true forward=false",
                             "url https://b/",
                             "loadingState LoadingState.navigationCompleted",
                         }));
  // The report for loading state 3. That event leaves no trace in the log, and the events behind
  // it still arrive.
  EXPECT_EQ(unhandled.texts().size(), 1u);
}

// Pins when a delivery happens and who gets it. Handling an event does not run its listeners; they
// are called once the loop runs, and only those that were there when the event was handled are
// served.
TEST_F(WebviewTest, StreamsDeliverAfterTheDecoderReturnedToEveryListenerAndNeverReplay) {
  std::vector<std::string> first;
  std::vector<std::string> second;
  auto a = controller->url().listen([&](const std::string& u) { first.push_back(u); });
  auto b = controller->url().listen([&](const std::string& u) { second.push_back(u); });
  controller->_handleEvent(event("urlChanged", "https://a/"));
  EXPECT_EQ(first, std::vector<std::string>{});  // not during the handler
  std::vector<std::string> late;
  // Joins after the event was handled but before the loop delivered it. It must still miss the
  // first url, so the listeners are settled when the event is handled and not at delivery.
  auto c = controller->url().listen([&](const std::string& u) { late.push_back(u); });
  loop.runUntilIdle();
  EXPECT_EQ(first, std::vector<std::string>{"https://a/"});
  EXPECT_EQ(second, std::vector<std::string>{"https://a/"});
  EXPECT_EQ(late, std::vector<std::string>{});
  controller->_handleEvent(event("urlChanged", "https://b/"));
  loop.runUntilIdle();
  EXPECT_EQ(late, std::vector<std::string>{"https://b/"});
  EXPECT_EQ(first.size(), 2u);
}

// The stored flag changes while the event is handled, but listeners hear of it in a later turn. A
// listener that reads _hasNativeFocus() therefore sees the newest state, which can differ from the
// flag it was handed.
TEST_F(WebviewTest, TheFocusFlagIsStoredBeforeListenersHearOfIt) {
  std::vector<std::pair<bool, bool>> heard;  // (event flag, _hasNativeFocus at delivery)
  auto s = controller->onFocusChanged().listen(
      [&](bool flag) { heard.emplace_back(flag, controller->_hasNativeFocus()); });
  controller->_handleEvent(event("focus", true));
  EXPECT_TRUE(controller->_hasNativeFocus());
  loop.runUntilIdle();
  // Two events are handled before the loop runs. "yes" is not the boolean true, so the stored flag
  // is already false when the delivery of true arrives, giving {true, false} and then {false,
  // false}.
  controller->_handleEvent(event("focus", true));
  controller->_handleEvent(event("focus", "yes"));
  loop.runUntilIdle();
  EXPECT_EQ(heard,
            (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, false}}));
}

// A decoding error must leave earlier state untouched. Called directly, _handleEvent throws the
// TypeError to its caller; when events come through the channel, such failures show up as
// unhandled reports.
TEST_F(WebviewTest, AFailingEventLeavesTheFocusFlagAlone) {
  controller->_handleEvent(event("focus", true));
  EXPECT_THROW(
      controller->_handleEvent(event("historyChanged", Value::map({{"canGoBack", false}}))),
      TypeError);
  EXPECT_THROW(controller->_handleEvent(Value()), TypeError);
  EXPECT_TRUE(controller->_hasNativeFocus());
}

// Listening to a closed stream is allowed: the listener gets the end notice and no value or error.
// Eleven subscriptions therefore give eleven lines, such as "url end".
TEST_F(WebviewTest, ListenersAfterDisposeGetOnlyTheEnd) {
  controller->dispose().ignore();
  loop.runUntilIdle();
  EventLog log(*controller);
  loop.runUntilIdle();
  EXPECT_EQ(log.lines().size(), 11u);
  for (const auto& line : log.lines()) EXPECT_THAT(line, ::testing::EndsWith(" end"));
}

// Events count only between the subscription made by initialize() and the cancellation sent by
// dispose(). The first half has an instance without a subscription, the second a subscription that
// is being cancelled.
TEST_F(WebviewTest, NoEventsAreHeardBeforeInitializationOrAfterDispose) {
  EventLog log(*controller);
  plugin.createInstance(7);  // the plugin has an instance, but nobody subscribed
  plugin.sendEvent(7, "urlChanged", "https://a/");
  loop.runUntilIdle();
  EXPECT_EQ(log.lines(), std::vector<std::string>{});

  auto other = WebviewController::create(messenger.shell());
  plugin.setNextTextureId(8);
  other->initialize().ignore();
  loop.runUntilIdle();
  EventLog otherLog(*other);
  // dispose() has started but the loop has not run since, so the event below is sent while the
  // teardown is still under way. It must neither show up in the log nor be reported as an error.
  auto done = other->dispose();
  plugin.sendEvent(8, "urlChanged", "https://late/");  // after the cancel went out
  loop.runUntilIdle();
  EXPECT_EQ(failureText(done), "");
  EXPECT_EQ(otherLog.lines().size(), 11u);
  EXPECT_THAT(otherLog.lines(), ::testing::Not(::testing::Contains("url https://late/")));
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::shell::test
