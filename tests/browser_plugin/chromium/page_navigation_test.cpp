// A page's navigation as the engine reports it, and the instance events it makes: tables of
// engine events in, events out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser_plugin/chromium/page_navigation.h"
#include "browser_plugin/common/text_limits.h"

namespace qv::browser_plugin {
namespace {

// One line per hook call: the event's type and value, or the hook's name.
class Recorder {
 public:
  // The lambdas hold this recorder's address, so it has to outlive the navigation that gets them,
  // which is why the tests declare the recorder first. All five append to the same list, so a test
  // checks the order between events and plain hook calls as well as their content.
  PageNavigation::Hooks hooks() {
    return {[this](const protocol::Event& e) {
              lines.push_back(protocol::typeOf(e) + " " +
                              channels::toDebugString(*protocol::encodeEvent(e).find("value")));
            },
            [this] { lines.push_back("history?"); }, [this] { lines.push_back("document"); },
            [this] { lines.push_back("drawSoon"); }, [this] { lines.push_back("firstDocument"); }};
  }
  std::vector<std::string> lines;
};

// One engine event in the form that handle() takes: the protocol's method name and its parameters.
struct Step {
  std::string method;
  json params;
};

// Without a parent the "parentId" key is left out altogether, and that marks a main frame: "N"
// with no parent takes over the page in the table below, while "C" under "M" says nothing.
json navigated(const std::string& id, const std::string& url, const char* parent = nullptr) {
  json frame = {{"id", id}, {"url", url}};
  if (parent) frame["parentId"] = parent;
  return {{"frame", frame}};
}

// The type decides whether the page cares: a "Document" request of frame M counts as its load, a
// "Script" request of the same frame does not.
json request(const std::string& id, const std::string& frame, const char* type = "Document") {
  return {{"requestId", id}, {"frameId", frame}, {"type", type}};
}

// A failure names only its request, not a frame, so the navigation can place it only by an id it
// remembered from an earlier Network.requestWillBeSent.
json failed(const std::string& id, const std::string& error) {
  return {{"requestId", id}, {"errorText", error}};
}

// Each call starts from a new recorder and navigation, so no table row sees another's state. The
// main frame is "M" before the first step, and the steps in the tables rely on that id. With
// spoken false the only difference is that speak() is never called.
std::vector<std::string> run(const std::vector<Step>& steps, bool spoken = true) {
  Recorder recorder;
  PageNavigation navigation(recorder.hooks());
  navigation.restart();
  navigation.attached("M");
  if (spoken) navigation.speak();
  for (const auto& step : steps) navigation.handle(step.method, step.params);
  return recorder.lines;
}

// Each row is a whole sequence of engine events and the exact lines it must make, so a surplus
// line fails a row just as a missing one does.
TEST(PageNavigation, LoadsOfTheMainFrameAreTold) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<std::string> lines;
  };
  // Two rules explain the order in the rows. An error during a load is held back:
  // ERR_NAME_NOT_RESOLVED arrives before the stop, yet "onLoadError 13" follows
  // "loadingStateChanged 2", while with no load running "onLoadError 10" comes at once. The
  // history is asked for when a load stops, or right after the address when nothing is loading,
  // but the first document gives "firstDocument" in place of "history?".
  const std::vector<Case> cases = {
      {"a load",
       {{"Page.frameStartedLoading", {{"frameId", "M"}}},
        {"Page.frameNavigated", navigated("M", "https://q.example/a")},
        {"Page.frameStoppedLoading", {{"frameId", "M"}}}},
       {"loadingStateChanged 1", "document", "urlChanged \"https://q.example/a\"", "firstDocument",
        "loadingStateChanged 2", "history?", "drawSoon"}},
      {"only the shell's first document begins the history",
       {{"Page.frameNavigated", navigated("M", "https://q.example/a")},
        {"Page.frameNavigated", navigated("M", "https://q.example/b")}},
       {"document", "urlChanged \"https://q.example/a\"", "firstDocument", "document",
        "urlChanged \"https://q.example/b\"", "history?"}},
      {"a failed load reports its status after completing",
       {{"Page.frameStartedLoading", {{"frameId", "M"}}},
        {"Network.requestWillBeSent", request("R1", "M")},
        {"Network.loadingFailed", failed("R1", "net::ERR_NAME_NOT_RESOLVED")},
        {"Page.frameStoppedLoading", {{"frameId", "M"}}}},
       {"loadingStateChanged 1", "loadingStateChanged 2", "onLoadError 13", "history?",
        "drawSoon"}},
      {"an aborted load is no failure",
       {{"Network.requestWillBeSent", request("R1", "M")},
        {"Network.loadingFailed", failed("R1", "net::ERR_ABORTED")}},
       {}},
      {"a failure outside a load is told at once",
       {{"Network.requestWillBeSent", request("R1", "M")},
        {"Network.loadingFailed", failed("R1", "net::ERR_CONNECTION_RESET")}},
       {"onLoadError 10"}},
      {"requests of other frames and kinds are not the page's",
       {{"Network.requestWillBeSent", request("R1", "C")},
        {"Network.requestWillBeSent", request("R2", "M", "Script")},
        {"Network.loadingFailed", failed("R1", "net::ERR_FAILED")},
        {"Network.loadingFailed", failed("R2", "net::ERR_FAILED")}},
       {}},
      {"a child frame's navigation and loading say nothing",
       {{"Page.frameStartedLoading", {{"frameId", "C"}}},
        {"Page.frameNavigated", navigated("C", "https://ads.example/", "M")},
        {"Page.frameStoppedLoading", {{"frameId", "C"}}}},
       {}},
      {"an error page tells the address that failed",
       {{"Page.frameNavigated",
         {{"frame",
           {{"id", "M"}, {"url", "chrome-error://x"}, {"unreachableUrl", "https://q/"}}}}}},
       {"document", "urlChanged \"https://q/\"", "firstDocument"}},
      {"a fragment change is an address change",
       {{"Page.navigatedWithinDocument", {{"frameId", "M"}, {"url", "https://q/#b"}}},
        {"Page.navigatedWithinDocument", {{"frameId", "C"}, {"url", "https://c/#b"}}}},
       {"urlChanged \"https://q/#b\"", "history?"}},
      {"a second start while loading is one load",
       {{"Page.frameStartedLoading", {{"frameId", "M"}}},
        {"Page.frameStartedLoading", {{"frameId", "M"}}},
        {"Page.frameStoppedLoading", {{"frameId", "M"}}},
        {"Page.frameStoppedLoading", {{"frameId", "M"}}}},
       {"loadingStateChanged 1", "loadingStateChanged 2", "history?", "drawSoon"}},
      {"a new main frame takes over",
       {{"Page.frameNavigated", navigated("N", "https://q/n")},
        {"Page.frameStartedLoading", {{"frameId", "N"}}}},
       {"document", "urlChanged \"https://q/n\"", "firstDocument", "loadingStateChanged 1"}},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the name tells which row failed.
  for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.lines) << c.name;
}

// Covers the time before speak(), when the engine already reports on the page but the shell must
// hear nothing of it.
TEST(PageNavigation, APageSaysNothingUntilTheShellFirstLoadsSomething) {
  // The steps use the main frame "M" and a document request, so the silence comes from the missing
  // speak() and not from the rules that ignore child frames and other request types.
  const std::vector<Step> steps = {
      {"Page.frameStartedLoading", {{"frameId", "M"}}},
      {"Page.frameNavigated", navigated("M", "about:blank")},
      {"Network.requestWillBeSent", request("R1", "M")},
      {"Network.loadingFailed", failed("R1", "net::ERR_FAILED")},
      {"Page.frameStoppedLoading", {{"frameId", "M"}}},
  };
  // The document still changes: new windows and file choosers follow it.
  EXPECT_EQ(run(steps, /*spoken=*/false), std::vector<std::string>{"document"});
}

// Neither attached() nor speak() is called here: history and title answers are told without them,
// unlike the load events above.
TEST(PageNavigation, HistoryAndTitleAreToldWhenTheyChange) {
  Recorder recorder;
  PageNavigation navigation(recorder.hooks());
  // Index 1 of two entries has one before it and none after, hence back true and forward false,
  // and the title is taken from entry 1, "B".
  navigation.history(
      {{"currentIndex", 1}, {"entries", json::array({{{"title", "A"}}, {{"title", "B"}}})}});
  // The same entries with index 0 turn both flags around and make "A" the current title.
  navigation.history(
      {{"currentIndex", 0}, {"entries", json::array({{{"title", "A"}}, {{"title", "B"}}})}});
  // History has just made "A" the title, so this call adds no line. Both sources share one
  // remembered title, and only the "C" that follows differs from it.
  navigation.title("A");
  navigation.title("C");
  // Answers of the wrong shape are dropped; an index outside the entries has no title.
  navigation.history({{"currentIndex", "1"}, {"entries", json::array()}});
  // Index 5 lies past the single entry: back is true and forward false, which differs from the
  // last flags told and so makes a line. "Z" belongs to entry 0 and must not be told, so the title
  // stays "C".
  navigation.history({{"currentIndex", 5}, {"entries", json::array({{{"title", "Z"}}})}});
  // Six calls make these six lines: two each from the first two histories, none from title("A") or
  // the misshapen answer, and one each from title("C") and the last history.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                R"(historyChanged {"canGoBack": true, "canGoForward": false})",
                                "titleChanged \"B\"",
                                R"(historyChanged {"canGoBack": false, "canGoForward": true})",
                                "titleChanged \"A\"",
                                "titleChanged \"C\"",
                                R"(historyChanged {"canGoBack": true, "canGoForward": false})",
                            }));
}

// The cap has to apply before the comparison with the last title, otherwise two long titles that
// differ only past the cap would be told as two changes.
TEST(PageNavigation, AHugeTitleReachesTheShellCapped) {
  Recorder recorder;
  PageNavigation navigation(recorder.hooks());
  // The letter takes one byte, so this title is 1,048,576 bytes long and the next is one byte
  // longer.
  navigation.title(std::string(1 << 20, 'T'));
  navigation.title(std::string((1 << 20) + 1, 'T'));  // the same once capped: not told again
  // ASSERT and not EXPECT, because the next line reads element 0, which must not happen on an
  // empty list.
  ASSERT_EQ(recorder.lines.size(), 1u);
  // The told title is exactly kMaxTitleBytes letters, with no mark added where it was cut.
  EXPECT_EQ(recorder.lines[0], "titleChanged \"" + std::string(kMaxTitleBytes, 'T') + "\"");
}

// This test sets the navigation up by hand because it asks about its state between the steps,
// which run() does not let a caller do.
TEST(PageNavigation, ACrashEndsTheLoadWithAnErrorAndFramesAreKnown) {
  Recorder recorder;
  PageNavigation navigation(recorder.hooks());
  navigation.attached("M");
  navigation.speak();
  // Ownership comes from two places: "M" was given to attached(), "C" is learned from this event.
  // "X" was in neither and stays unknown.
  navigation.handle("Page.frameAttached", {{"frameId", "C"}});
  EXPECT_TRUE(navigation.ownsFrame("M"));
  EXPECT_TRUE(navigation.ownsFrame("C"));
  EXPECT_FALSE(navigation.ownsFrame("X"));
  // A load has to be running before the crash, so that the test can see the crash end it.
  navigation.handle("Page.frameStartedLoading", {{"frameId", "M"}});
  EXPECT_TRUE(navigation.loading());
  navigation.crashed();
  EXPECT_FALSE(navigation.loading());
  // The false return tells the caller that the navigation does not deal with this method. It must
  // not make a line either.
  EXPECT_FALSE(navigation.handle("Page.windowOpen", json::object()));
  // No "loadingStateChanged 2" appears: after a crash the error alone tells the shell that the
  // load is over, although loading() is already false.
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"loadingStateChanged 1", "onLoadError 16"}));
}

}  // namespace
}  // namespace qv::browser_plugin
