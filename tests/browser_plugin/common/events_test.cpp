// The event maps of the events channel and the tables they draw on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_plugin/common/cursor_names.h"
#include "browser_plugin/common/events.h"
#include "browser_plugin/common/web_error_status.h"

namespace qv::browser_plugin {
namespace {

using channels::Value;

// The map an event is expected to become: its name under "type" and its payload under "value". The
// rows below state only what differs, so a change to either key is made here once.
Value wire(const char* type, Value value) {
  return Value::map({{"type", type}, {"value", std::move(value)}});
}

// Each row sets a built event beside the whole map expected of it, so an extra, missing or
// misspelt key fails as surely as a wrong value.
TEST(EventMaps, EveryKindHasItsTypeAndValue) {
  struct Case {
    Value built;
    Value expected;
  };
  // Enums travel as numbers, so these rows pin them: timeout goes as 7 and progress as 2. The
  // total of 1 << 40 bytes does not fit 32 bits, so the row fails if a size is narrowed on the
  // way.
  const std::vector<Case> cases = {
      {events::urlChanged("https://a.example/x"), wire("urlChanged", "https://a.example/x")},
      {events::loadError(WebErrorStatus::timeout), wire("onLoadError", 7)},
      {events::loadError(WebErrorStatus::validProxyAuthenticationRequired),
       wire("onLoadError", 18)},
      {events::loadingStateChanged(LoadingState::none), wire("loadingStateChanged", 0)},
      {events::loadingStateChanged(LoadingState::loading), wire("loadingStateChanged", 1)},
      {events::loadingStateChanged(LoadingState::navigationCompleted),
       wire("loadingStateChanged", 2)},
      {events::downloadEvent(
           {DownloadKind::progress, "https://a.example/f", "C:\\f", 10, std::int64_t{1} << 40}),
       wire("downloadEvent", Value::map({{"kind", 2},
                                         {"url", "https://a.example/f"},
                                         {"resultFilePath", "C:\\f"},
                                         {"bytesReceived", 10},
                                         {"totalBytesToReceive", std::int64_t{1} << 40}}))},
      {events::historyChanged({true, false}),
       wire("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}))},
      {events::securityStateChanged("secure"), wire("securityStateChanged", "secure")},
      {events::titleChanged(""), wire("titleChanged", "")},
      {events::cursorChanged("resizeUpLeftDownRight"),
       wire("cursorChanged", "resizeUpLeftDownRight")},
      {events::webMessageReceived("{\"a\":[1]}"), wire("webMessageReceived", "{\"a\":[1]}")},
      {events::fullScreenChanged(FullScreen::entered),
       wire("containsFullScreenElementChanged", true)},
      {events::fullScreenChanged(FullScreen::left),
       wire("containsFullScreenElementChanged", false)},
      {events::focus(Focus::gained), wire("focus", true)},
      {events::focus(Focus::lost), wire("focus", false)},
  };
  // EXPECT_EQ goes on after a failure, so the expected map is printed to tell which row broke.
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected) << toDebugString(c.expected);
}

TEST(EventMaps, ACursorOutsideTheTableGoesAsTheBasicArrow) {
  // The match is exact: a capital letter, a trailing space or an empty name is enough to miss the
  // table.
  for (const char* name : {"pointer", "Basic", "", "zoomin", "resizeUp "}) {
    EXPECT_EQ(events::cursorChanged(name), wire("cursorChanged", "basic")) << name;
  }
}

TEST(CursorNames, TheTableHoldsEachNameOnceAndKnowsOnlyThose) {
  // Starting j at i + 1 compares each pair once and never a name with itself.
  for (std::size_t i = 0; i < kCursorNames.size(); ++i) {
    // A known name comes back unchanged.
    EXPECT_EQ(knownCursorName(kCursorNames[i]), kCursorNames[i]);
    for (std::size_t j = i + 1; j < kCursorNames.size(); ++j) {
      EXPECT_NE(kCursorNames[i], kCursorNames[j]);
    }
  }
  // The two ends are pinned by name, so entries lost from either end are noticed.
  EXPECT_EQ(kCursorNames.front(), "none");
  EXPECT_EQ(kCursorNames.back(), "zoomOut");
  EXPECT_EQ(knownCursorName("ZOOMOUT"), "basic");
}

TEST(WebErrorStatuses, NumbersOutsideTheTableAreUnknown) {
  // The rows stand on both sides of the table's edges: 1 and 18 still have a status, while 0, 19
  // and -1 give unknown. The numbers are 64 bits wide so that values far outside can be listed
  // too.
  const std::pair<std::int64_t, WebErrorStatus> cases[] = {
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
  for (const auto& [number, status] : cases) {
    EXPECT_EQ(webErrorStatusFromNumber(number), status) << number;
  }
}

}  // namespace
}  // namespace qv::browser_plugin
