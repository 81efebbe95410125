// The channel protocol against a scripted engine: what the plugin sends for each command and
// what it reports for recorded engine messages.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include "browser_plugin/chromium/base64.h"
#include "browser_plugin/chromium/chromium_browser_plugin.h"
#include "browser_plugin/chromium/new_windows.h"
#include "browser_plugin/chromium/page_scripts.h"
#include "fake_engine.h"
#include "jpeg_frames.h"
#include "plugin_harness.h"
#include "protocol/web_message.h"
#include "support/temp_folder.h"
#include "support/unhandled_errors.h"
#include "toolkit/channels/errors.h"

namespace qv::browser_plugin {
namespace {

using channels::Value;
using namespace testing;

// Plays both neighbours of the plugin in one process: tests speak as the shell through messenger_
// and as the browser engine through engine_, then read what the recording fakes collected. Most
// tests call start() first, since command() needs texture_ and page() assumes the session "S1"
// that the first page gets. Nothing here launches a real engine.
class ProtocolTest : public ::testing::Test {
 protected:
  // The plugin is made in the constructor's body, when every member already exists, because
  // options() hands out pointers to the fakes, some declared before plugin_ and all needed alive
  // while it runs.
  ProtocolTest() { plugin_.emplace(messenger_.native(), sink_, route_, options()); }

  // Returns a fresh copy each time, so a test can change one setting and emplace the plugin again
  // with the result. The copy holds pointers into the fixture and a captured this, so it must not
  // outlive the test.
  PluginOptions options() {
    PluginOptions options;
    // A path with no file behind it. The engine connection does not need it, as connect is
    // replaced below, but NoEngineBinaryMeansNoVersion depends on it being absent.
    options.launch.binary = "/nonexistent/engine";
    options.launch.profileDirectory = "/tmp/unused-profile";
    options.downloadDirectory = downloads_.path().string();
    options.prompts = {&dialogs_, &notices_, &opener_, &chooser_};
    options.ownAddress = [](const std::string& url) {
      auto address = parseWebAddress(url);
      return address && address->host == "a.test";
    };
    // Takes the place of starting a process: each call gives a new transport to the same scripted
    // engine, so engine_.connections counts the starts and engine_.log runs on across restarts.
    options.connect = [this] { return engine_.connect(); };
    options.clipboard = &clipboard_;
    return options;
  }

  // Calls a method of the channel shared by all instances, as the shell would. The loop runs until
  // idle before the reply is returned, but the reply can still be open when the engine is silent
  // or the work takes longer; such tests check isComplete() or use pumpUntil.
  runtime::Pending<Value> global(const std::string& method, const Value& args = {}) {
    auto p =
        channels::MethodChannel(messenger_.shell(), protocol::kGlobalChannel).invoke(method, args);
    loop_.runUntilIdle();
    return p;
  }
  // Calls a method of one instance. The channel's name is built from texture_ at the time of the
  // call, so a test that initializes a second page must store its texture id first or it will talk
  // to the old one.
  runtime::Pending<Value> command(const std::string& method, const Value& args = {}) {
    auto p = channels::MethodChannel(messenger_.shell(),
                                     ChromiumBrowserPlugin::instanceChannel(texture_))
                 .invoke(method, args);
    loop_.runUntilIdle();
    return p;
  }

  // Initializes one instance, listens to its events and loads a page.
  void start() {
    // The assertions below return from start() alone, not from the test that called it, so after a
    // failure here the later failures of the same test are mere consequences.
    auto reply = global("initialize");
    ASSERT_TRUE(reply.isComplete());
    ASSERT_FALSE(reply.failed()) << textForm(reply.error());
    texture_ = reply.peek().find("textureId")->asInt();
    // Listening starts before the load so that the events of the load are recorded too. Assigning
    // subscription_ also replaces an earlier subscription, which matters when a test initializes
    // twice.
    subscription_ =
        channels::EventChannel(messenger_.shell(), ChromiumBrowserPlugin::eventsChannel(texture_))
            .listen([this](const Value& e) { log_.events.push_back(e); });
    // The page is held by the engine until its first navigation, so this load is what lets it run.
    // Tests that count "Page.navigate" must allow for this one.
    command("loadUrl", "https://a.test/");
  }

  // Delivers an engine event on "S1", the session of the first page. Events for the browser
  // itself, for a frame's session or for a later page go through engine_.event directly, followed
  // by a run of the loop.
  void page(const std::string& method, json params) {
    engine_.event(method, std::move(params), "S1");
    loop_.runUntilIdle();
  }

  // The page clicked at the loop's current time.
  void click() {
    // The press and the release happen without the loop's clock moving, so two calls in a row fall
    // within the time of a double click.
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  }
  // Collects the answers from the whole log, over all sessions. The list grows during a test, so
  // callers note its size first and compare with that.
  std::vector<FakeEngine::Sent> answers() const {
    return engine_.sent("Page.handleJavaScriptDialog");
  }

  // Declared first and therefore destroyed last, so the loop is still there while the plugin and
  // the fakes go down. Its time moves on when a test calls advance(), which lets timeouts of many
  // seconds be tested without waiting for them.
  runtime::TestLoop loop_;
  qv::testing::UnhandledErrors unhandled_;
  qv::testing::TempFolder downloads_;
  RecordingDialogs dialogs_;
  RecordingNotices notices_;
  RecordingOpener opener_;
  RecordingChooser chooser_;
  channels::Messenger messenger_;
  RecordingSink sink_;
  RecordingRoute route_;
  RecordingClipboard clipboard_;
  FakeEngine engine_;
  // Optional so that a test can end the plugin early or make it again with other options. It
  // stands after the fakes it points to, so it is destroyed before them.
  std::optional<ChromiumBrowserPlugin> plugin_;
  // Zero until a page is initialized, and the key to both channels of the instance. The first page
  // of a plugin gets 1.
  std::int64_t texture_ = 0;
  // Declared after plugin_, so the listening ends before the plugin is destroyed at the end of a
  // test.
  runtime::Subscription subscription_;
  EventLog log_;
};

// Follows one start from "initialize" to the first navigation and checks what the engine was
// asked. The calls on the empty session go to the browser as a whole, those on "S1" to the page.
TEST_F(ProtocolTest, InitializeMakesAHeldPageInItsOwnWindowAndRunsIt) {
  start();
  EXPECT_EQ(texture_, 1);
  auto create = engine_.sent("Target.createTarget");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].params["newWindow"], true);
  auto autoAttach = engine_.sent("Target.setAutoAttach");
  // Two requests are expected in the order they were sent: the browser's own first, then the
  // page's. The second is limited to frames by its filter, so it does not take in windows as well.
  ASSERT_EQ(autoAttach.size(), 2u);
  EXPECT_EQ(autoAttach[0].sessionId, "");    // new windows are held for the policy
  EXPECT_EQ(autoAttach[1].sessionId, "S1");  // and cross-site frames for the scripts
  EXPECT_EQ(autoAttach[1].params["filter"][0]["type"], "iframe");
  auto cast = engine_.sent("Page.startScreencast");
  ASSERT_EQ(cast.size(), 1u);
  EXPECT_EQ(cast[0].params["format"], "jpeg");
  auto run = engine_.sent("Runtime.runIfWaitingForDebugger");
  ASSERT_EQ(run.size(), 1u);
  EXPECT_EQ(run[0].sessionId, "S1");
  // Everything the page needs is in place before it runs.
  std::size_t runAt = 0, castAt = 0;
  // Keeps the last position of each method, which is its one position, since both were found
  // exactly once above. If the run request were missing, runAt would stay 0 and the comparison
  // after the loop would fail.
  for (std::size_t i = 0; i < engine_.log.size(); ++i) {
    if (engine_.log[i].method == "Runtime.runIfWaitingForDebugger") runAt = i;
    if (engine_.log[i].method == "Page.startScreencast") castAt = i;
  }
  EXPECT_LT(castAt, runAt);
  EXPECT_EQ(engine_.sent("Browser.setDownloadBehavior")[0].params["downloadPath"],
            downloads_.path().string());
  // One request is expected for each denied permission. The number is taken from the session's own
  // list, so adding a permission there needs no change here.
  EXPECT_EQ(engine_.sent("Browser.setPermission").size(),
            EngineSession::deniedPermissions().size());
  EXPECT_EQ(engine_.sent("Page.navigate")[0].params["url"], "https://a.test/");
}

// The order a start depends on: "initialize" waits neither for the page's renderer nor for the
// permission denials, the shell's scripts and settings complete at once, and the page runs,
// then navigates, only once the engine took the denials and confirmed every one of them.
TEST_F(ProtocolTest, AHeldPageRunsAtItsFirstNavigationOnceTheEngineConfirmedEverything) {
  // The fake logs these requests but does not answer them, so the test decides when each is
  // confirmed. "Target.createTarget" is left out on purpose: "initialize" needs its answer to
  // complete.
  engine_.silent = {"Browser.setPermission", "Page.enable", "Runtime.enable",
                    "Page.addScriptToEvaluateOnNewDocument",
                    "Emulation.setDefaultBackgroundColorOverride"};
  auto reply = global("initialize");
  ASSERT_EQ(engine_.sent("Target.createTarget").size(), 1u);
  ASSERT_TRUE(reply.isComplete());
  ASSERT_FALSE(reply.failed()) << textForm(reply.error());
  texture_ = reply.peek().find("textureId")->asInt();

  auto background = command("setBackgroundColor", Value(std::int64_t{-1}));
  auto script = command("addScriptToExecuteOnDocumentCreated", "window.shell = 1;");
  // The load is accepted at once although nothing can be navigated yet; the plugin keeps the
  // address until the page may run. The two checks after the loop show that neither the run nor
  // the navigation has been sent.
  auto load = command("loadUrl", "https://a.test/");
  for (auto* step : {&background, &script, &load}) {
    ASSERT_TRUE(step->isComplete());
    EXPECT_FALSE(step->failed()) << textForm(step->error());
  }
  EXPECT_TRUE(engine_.sent("Runtime.runIfWaitingForDebugger").empty());
  EXPECT_TRUE(engine_.sent("Page.navigate").empty());

  // The renderer answers, the shell's own steps last.
  auto answer = [&](const std::string& method) {
    // Answers every request of that method logged so far, and so is called once per method; a
    // second call would answer the same requests again. Running the loop afterwards lets the
    // plugin act on the answers before the next check.
    for (const auto& s : engine_.sent(method)) engine_.reply(s);
    loop_.runUntilIdle();
  };
  for (const char* method :
       {"Page.enable", "Runtime.enable", "Emulation.setDefaultBackgroundColorOverride"}) {
    answer(method);
  }
  // With this answer the page's own set-up is complete and the permission denials alone are
  // outstanding. The check that follows proves that they hold the navigation back by themselves.
  answer("Page.addScriptToEvaluateOnNewDocument");
  EXPECT_TRUE(engine_.sent("Page.navigate").empty());
  answer("Browser.setPermission");
  // The last confirmation sets off both steps within the one run of the loop: first the held page
  // is let go, then it is sent to the address kept from the load.
  ASSERT_EQ(engine_.sent("Runtime.runIfWaitingForDebugger").size(), 1u);
  ASSERT_EQ(engine_.sent("Page.navigate").size(), 1u);
  EXPECT_EQ(engine_.sent("Page.navigate")[0].params["url"], "https://a.test/");
  EXPECT_LT(engine_.firstIndexOf("Runtime.runIfWaitingForDebugger"),
            engine_.firstIndexOf("Page.navigate"));
  EXPECT_TRUE(unhandled_.texts().empty());

  // A set-up the engine refuses leaves the page unusable, which the shell hears at its load.
  auto second = global("initialize");
  ASSERT_TRUE(second.isComplete());
  // From here command() addresses the second page. The methods silenced above still are, so its
  // set-up hangs until the test refuses it.
  texture_ = second.peek().find("textureId")->asInt();
  subscription_ =
      channels::EventChannel(messenger_.shell(), ChromiumBrowserPlugin::eventsChannel(texture_))
          .listen([this](const Value& e) { log_.events.push_back(e); });
  command("loadUrl", "https://a.test/");
  // The list also holds the first page's request, which was answered long ago, so the second
  // page's is picked by its session "S2".
  for (const auto& s : engine_.sent("Page.enable")) {
    if (s.sessionId == "S2") engine_.refuse(s, "refused");
  }
  loop_.runUntilIdle();
  EXPECT_TRUE(log_.has("onLoadError", static_cast<int>(protocol::WebErrorStatus::unexpectedError)));
  // The one navigation counted is the first page's. The refused page was never navigated, though
  // its load had been accepted.
  EXPECT_EQ(engine_.sent("Page.navigate").size(), 1u);
}

// Shows the two ends of starting before the shell asks: a page made ahead is handed to the first
// "initialize", and one that failed does not spoil that call but is made anew.
TEST_F(ProtocolTest, AnEarlyStartMakesTheFirstPageAheadAndAFailedOneIsMadeAgain) {
  plugin_->startEarly();
  loop_.runUntilIdle();
  ASSERT_EQ(engine_.sent("Target.createTarget").size(), 1u);
  // 800 is the width used when the options name no first page size; the second half of the test
  // sets 1280 and expects to see it instead.
  EXPECT_EQ(engine_.sent("Target.createTarget")[0].params["width"], 800);
  start();
  EXPECT_EQ(texture_, 1);
  EXPECT_EQ(engine_.connections, 1);
  // Still one target after start(), so "initialize" took over the waiting page rather than making
  // another. Its session is "S1", as the navigation confirms.
  EXPECT_EQ(engine_.sent("Target.createTarget").size(), 1u);
  EXPECT_EQ(engine_.sent("Page.navigate")[0].sessionId, "S1");

  // An engine that cannot start the first time: the first "initialize" starts it again.
  int attempts = 0;
  auto failing = options();
  failing.firstPageSize = {1280, 800};
  failing.connect = [&]() -> std::unique_ptr<DevToolsTransport> {
    // Throws on the first call and connects on the second, counting both. This is how a failed
    // engine start reaches the plugin: as an exception out of connect.
    if (attempts++ == 0) throw Error("The browser engine could not start");
    return engine_.connect();
  };
  // The old plugin ends here and gives back the texture of its page, which is one of the two
  // counted at the end of the test.
  plugin_.reset();
  plugin_.emplace(messenger_.native(), sink_, route_, failing);
  plugin_->startEarly();
  loop_.runUntilIdle();
  auto reply = global("initialize");
  ASSERT_TRUE(reply.isComplete());
  ASSERT_FALSE(reply.failed()) << textForm(reply.error());
  // One attempt by startEarly(), which failed without a reply to carry the error, and one by
  // "initialize", which succeeded.
  EXPECT_EQ(attempts, 2);
  // The log still holds the first plugin's request for a width of 800, so the newest entry is the
  // one to look at.
  EXPECT_EQ(engine_.sent("Target.createTarget").back().params["width"], 1280);
  // The texture of the page that failed is not left registered.
  EXPECT_EQ(sink_.unregistered().size(), 2u);  // the first plugin's page and the failed one
}

// A window closed while the engine still starts: whatever waits on it, the engine goes with
// the plugin, and nothing the waiting touched is used after it.
TEST_F(ProtocolTest, ThePluginEndsAnEngineThatIsStillStarting) {
  // With these two unanswered the connection is open but the start cannot finish, which leaves the
  // plugin with work waiting on the engine at the moment it is destroyed.
  engine_.silent = {"Browser.setDownloadBehavior", "Target.setAutoAttach"};
  plugin_->startEarly();
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.liveConnections, 1);
  // Destroying the plugin must close the connection by itself. No loop runs between this and the
  // checks, so a close merely posted for later would fail them.
  plugin_.reset();
  EXPECT_EQ(engine_.liveConnections, 0);
  EXPECT_EQ(sink_.unregistered().size(), 1u);  // the page made ahead
}

// The engine reports a product name and a version joined by a slash; the shell must get the part
// after it. "HeadlessChrome/156.0.8078.149" becomes "156.0.8078.149".
TEST_F(ProtocolTest, TheVersionIsTheRunningEnginesOwn) {
  engine_.replies["Browser.getVersion"] = {{"product", "HeadlessChrome/156.0.8078.149"}};
  auto installed = options();
  installed.launch.binary = "/bin/sh";  // present and executable; the fake answers for it
  plugin_.reset();
  plugin_.emplace(messenger_.native(), sink_, route_, installed);
  auto version = global("getWebViewVersion");
  // Waits for the reply rather than relying on the one idle run inside global(), as finding the
  // version may take longer than that.
  ASSERT_TRUE(pumpUntil(loop_, [&] { return version.isComplete(); }));
  ASSERT_FALSE(version.failed());
  EXPECT_EQ(version.peek(), Value("156.0.8078.149"));
  EXPECT_EQ(engine_.connections, 1);
}

// A missing engine is an answer, not a failure: the reply succeeds with null, so the shell can
// tell "not installed" from an error.
TEST_F(ProtocolTest, NoEngineBinaryMeansNoVersion) {
  auto version = global("getWebViewVersion");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return version.isComplete(); }));
  ASSERT_FALSE(version.failed());
  EXPECT_TRUE(version.peek().isNull());
}

// Plays the messages of a name that cannot be resolved, and fixes the order the shell sees. The
// load is reported as finished before its error, so a shell that clears errors when loading ends
// must do so on the start of the load instead.
TEST_F(ProtocolTest, AFailedLoadCompletesThenReportsItsStatus) {
  start();
  page("Page.frameStartedLoading", {{"frameId", "T1"}});
  page("Network.requestWillBeSent",
       {{"requestId", "R1"}, {"loaderId", "L1"}, {"frameId", "T1"}, {"type", "Document"}});
  // The failure names the request alone. The plugin knows that "R1" was the main frame's document
  // from the request seen just before, so without that message this failure could not be tied to
  // the page.
  page("Network.loadingFailed",
       {{"requestId", "R1"}, {"type", "Document"}, {"errorText", "net::ERR_NAME_NOT_RESOLVED"}});
  // The engine shows its own error page, whose address would mean nothing to the user. The address
  // that could not be reached is reported in its place.
  page("Page.frameNavigated", {{"frame",
                                {{"id", "T1"},
                                 {"url", "chrome-error://chromewebdata/"},
                                 {"unreachableUrl", "https://nowhere.test/"}}}});
  page("Page.frameStoppedLoading", {{"frameId", "T1"}});
  std::vector<std::string> expected = {
      "focus",        "loadingStateChanged", "urlChanged",  "historyChanged",
      "titleChanged", "loadingStateChanged", "onLoadError", "historyChanged"};  // focus: at start
  EXPECT_EQ(log_.types(), expected);
  EXPECT_EQ(log_.valuesOf("urlChanged")[0], Value("https://nowhere.test/"));
  // 1 when loading starts and 2 when it ends, once each, even though the load failed.
  EXPECT_EQ(log_.valuesOf("loadingStateChanged"), std::vector<Value>({1, 2}));
  EXPECT_EQ(log_.valuesOf("onLoadError")[0], Value(13));
  EXPECT_EQ(log_.valuesOf("historyChanged")[0],
            Value::map({{"canGoBack", true}, {"canGoForward", false}}));
}

// Two failures that must stay quiet for different reasons: "R1" is the page's own document but was
// aborted, as happens when another load replaces it, and "R2" really failed but belongs to the
// frame "F9", not to the page's "T1".
TEST_F(ProtocolTest, AbortedAndForeignLoadsAreNotFailures) {
  start();
  page("Page.frameStartedLoading", {{"frameId", "T1"}});
  page("Network.requestWillBeSent", {{"requestId", "R1"}, {"frameId", "T1"}, {"type", "Document"}});
  page("Network.requestWillBeSent", {{"requestId", "R2"}, {"frameId", "F9"}, {"type", "Document"}});
  page("Network.loadingFailed", {{"requestId", "R1"}, {"errorText", "net::ERR_ABORTED"}});
  page("Network.loadingFailed", {{"requestId", "R2"}, {"errorText", "net::ERR_FAILED"}});
  page("Page.frameStoppedLoading", {{"frameId", "T1"}});
  EXPECT_TRUE(log_.valuesOf("onLoadError").empty());
}

// Feeds one engine message per row and compares the event that comes out of it. The crash stands
// last because the page is not usable after it.
TEST_F(ProtocolTest, EventsOfTheEngineBecomeEventsOfTheInstance) {
  start();
  struct Case {
    std::string method;
    json params;
    std::string type;
    Value value;
  };
  // The cursor rows show the translation of style values: "pointer" becomes "click", and in a list
  // with an image, "url(a.png) 2 2, ew-resize", the keyword after the image is used. The posted
  // message goes through as the JSON text it was, not decoded.
  const std::vector<Case> cases = {
      {"Page.navigatedWithinDocument",
       {{"frameId", "T1"}, {"url", "https://a.test/#x"}},
       "urlChanged",
       "https://a.test/#x"},
      {"Security.visibleSecurityStateChanged",
       {{"visibleSecurityState", {{"securityState", "secure"}}}},
       "securityStateChanged",
       "secure"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"}, {"payload", R"({"kind":"cursor","value":"pointer"})"}},
       "cursorChanged",
       "click"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"},
        {"payload", R"({"kind":"cursor","value":"url(a.png) 2 2, ew-resize"})"}},
       "cursorChanged",
       "resizeLeftRight"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"}, {"payload", R"({"kind":"title","value":"T2"})"}},
       "titleChanged",
       "T2"},
      {"Runtime.bindingCalled",
       {{"name", "__qvReport"}, {"payload", R"({"kind":"fullscreen","value":true})"}},
       "containsFullScreenElementChanged",
       true},
      {"Runtime.bindingCalled",
       {{"name", "__qvPostMessage"}, {"payload", R"({"a":[1,2]})"}},
       "webMessageReceived",
       R"({"a":[1,2]})"},
      {"Inspector.targetCrashed", json::object(), "onLoadError", 16},
  };
  for (const auto& c : cases) {
    // Clearing here makes the first recorded event belong to this row. Only that first one is
    // compared, so a row may cause further events without failing.
    log_.events.clear();
    page(c.method, c.params);
    ASSERT_FALSE(log_.events.empty()) << c.method;
    EXPECT_EQ(*log_.events[0].find("type"), Value(c.type)) << c.method;
    EXPECT_EQ(*log_.events[0].find("value"), c.value) << c.method;
  }
}

TEST_F(ProtocolTest, AWebMessageOverTheLimitIsAnErrorEventNamingItsSize) {
  start();
  // Two characters are left for the quotes, so the whole text has exactly the permitted number of
  // bytes and the limit itself is shown to be allowed.
  const std::string atLimit = "\"" + std::string(protocol::kMaxWebMessageBytes - 2, 'a') + "\"";
  log_.events.clear();
  page("Runtime.bindingCalled", {{"name", "__qvPostMessage"}, {"payload", atLimit}});
  EXPECT_EQ(log_.valuesOf("webMessageReceived"), std::vector<Value>({Value(atLimit)}));
  EXPECT_TRUE(unhandled_.texts().empty());
  log_.events.clear();
  // One space more makes 1048577 bytes, one over 1048576. The message is not cut down or passed
  // on; it turns up as an unhandled error that names both numbers.
  page("Runtime.bindingCalled", {{"name", "__qvPostMessage"}, {"payload", atLimit + " "}});
  EXPECT_TRUE(log_.events.empty());
  EXPECT_THAT(unhandled_.take(), ::testing::ElementsAre(::testing::HasSubstr(
                                     "a web message of 1048577 bytes; the limit is 1048576")));
  // A refused message must not disturb the channel: the next one of ordinary size arrives as
  // usual.
  page("Runtime.bindingCalled", {{"name", "__qvPostMessage"}, {"payload", "[1]"}});
  EXPECT_EQ(log_.valuesOf("webMessageReceived"), std::vector<Value>({Value("[1]")}));
}

TEST_F(ProtocolTest, MalformedMessagesAreDroppedAndTheNextOneCounts) {
  start();
  log_.events.clear();
  // The rows go from the outside in: text that is not JSON, JSON that is not an object, an answer
  // nobody asked for, fields of the wrong type, a report whose payload does not parse, image data
  // that does not decode, and an event for the unknown session "S99".
  for (
      const char* bad :
      {"", "{", "[1,2]", "null", R"({"id":"x"})", R"({"id":999,"result":{}})", R"({"method":7})",
       R"({"method":"Page.frameNavigated","params":[]})",
       R"({"method":"Page.frameNavigated","sessionId":"S1","params":{"frame":3}})",
       R"({"method":"Runtime.bindingCalled","sessionId":"S1","params":{"name":"__qvReport","payload":"[[["}})",
       R"({"method":"Page.screencastFrame","sessionId":"S1","params":{"data":"!!","sessionId":1}})",
       R"({"method":"Page.navigatedWithinDocument","sessionId":"S99","params":{"frameId":"T1","url":"u"}})"}) {
    engine_.deliver(bad);
  }
  // Properly closed brackets nested a hundred deep, so it is the depth and shape of the message
  // that are tried here, not a syntax error.
  engine_.deliver(std::string(100, '[') + std::string(100, ']'));
  loop_.runUntilIdle();
  EXPECT_TRUE(log_.events.empty());
  page("Page.navigatedWithinDocument", {{"frameId", "T1"}, {"url", "https://a.test/#ok"}});
  EXPECT_EQ(log_.valuesOf("urlChanged"), std::vector<Value>({"https://a.test/#ok"}));
}

TEST_F(ProtocolTest, ScreencastFramesAreAcknowledgedAndDecodedIntoTheTexture) {
  start();
  auto before = runtime::Clock::now();
  // The number 5 identifies the frame for its acknowledgement and has nothing to do with the
  // session "S1" on which the event arrives. The metadata gives the size the decoded picture must
  // have.
  page("Page.screencastFrame", {{"data", jpegBase64(16, 8)},
                                {"sessionId", 5},
                                {"metadata", {{"deviceWidth", 16}, {"deviceHeight", 8}}}});
  auto delivered = runtime::Clock::now();
  auto acks = engine_.sent("Page.screencastFrameAck");
  // Checked before the test waits for the picture, so the acknowledgement cannot depend on the
  // frame having been shown.
  ASSERT_EQ(acks.size(), 1u);
  EXPECT_EQ(acks[0].params["sessionId"], 5);
  ASSERT_TRUE(pumpUntil(loop_, [&] { return !sink_.frames().empty(); }));
  Frame frame = sink_.last();
  EXPECT_EQ(frame.width, 16);
  EXPECT_EQ(frame.height, 8);
  // 16 pixels of four bytes each make 64 bytes a row, with no padding. The colours below are
  // compared with bounds, since JPEG does not keep values exactly.
  EXPECT_EQ(frame.stride, 64);
  EXPECT_GT(frame.pixels[2], 240);  // red, in BGRX
  EXPECT_LT(frame.pixels[0], 15);
  EXPECT_EQ(frame.pixels[3], 0xff);
  // The frame tells when its message came off the connection, not when it was decoded.
  EXPECT_GE(frame.times.arrived, before);
  // Time taken before and after the delivery encloses the frame's arrival. Decoding ends later
  // than the second reading, so a stamp taken then would fall outside.
  EXPECT_LE(frame.times.arrived, delivered);
}

TEST_F(ProtocolTest, BadFramesAreAcknowledgedAndDroppedAndTheNextOneShows) {
  start();
  const json size = {{"deviceWidth", 16}, {"deviceHeight", 8}};
  // In order: text that is not base64, bytes that begin like a JPEG and stop, a picture 32 wide
  // where 16 was announced, and a good picture without the metadata that gives its size.
  const json bad[] = {
      {{"data", "not base64!"}, {"sessionId", 1}, {"metadata", size}},
      {{"data", encodeBase64({0xff, 0xd8, 0xff, 0x00})}, {"sessionId", 2}, {"metadata", size}},
      {{"data", jpegBase64(32, 8)}, {"sessionId", 3}, {"metadata", size}},
      {{"data", jpegBase64(16, 8)}, {"sessionId", 4}},
  };
  ::testing::internal::CaptureStderr();
  // The plugin reports dropped frames on the standard error stream, which is captured around this
  // loop so that the text can be checked and does not clutter the test's output.
  for (const json& params : bad) page("Page.screencastFrame", params);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(engine_.sent("Page.screencastFrameAck").size(), 4u);  // the engine never stalls
  EXPECT_NE(said.find("gives no page size"), std::string::npos) << said;

  // A good frame after the bad ones, whose arrival at the sink also proves that the earlier four
  // have been dealt with, so the single published frame is not just the first of several.
  page("Page.screencastFrame", {{"data", jpegBase64(16, 8)}, {"sessionId", 5}, {"metadata", size}});
  ASSERT_TRUE(pumpUntil(loop_, [&] { return !sink_.frames().empty(); }));
  // Decoded in order, newest first: none of the bad ones was published before the good one.
  ASSERT_EQ(sink_.frames().size(), 1u);
  EXPECT_EQ(sink_.last().width, 16);
}

// Walks through the commands of the shell and checks the engine request each turns into. The steps
// share one page, so the cursor position and the buttons held carry over from one to the next.
TEST_F(ProtocolTest, CommandsBecomeEngineInput) {
  start();
  // The colour is a 32-bit number with alpha in the top byte, then red, green and blue. All bits
  // set, written as -1, is opaque white, and alpha goes out as a fraction, here 1.0.
  command("setBackgroundColor", Value(std::int64_t{-1}));
  EXPECT_EQ(engine_.sent("Emulation.setDefaultBackgroundColorOverride").back().params["color"],
            json({{"r", 255}, {"g", 255}, {"b", 255}, {"a", 1.0}}));
  // 0x40102030 splits into alpha 0x40, red 0x10, green 0x20 and blue 0x30. Alpha becomes 64/255,
  // about 0.251, and is compared with a small tolerance because it is a floating-point value.
  command("setBackgroundColor", Value(std::int64_t{0x40102030}));
  json half = engine_.sent("Emulation.setDefaultBackgroundColorOverride").back().params["color"];
  EXPECT_EQ(half["r"], 0x10);
  EXPECT_NEAR(half["a"].get<double>(), 0x40 / 255.0, 1e-9);

  // Scrolling has no position of its own in the command, so the wheel event takes the last cursor
  // position. It must therefore be set first.
  command("setCursorPos", Value::list({10.0, 20.0}));
  // The shell and the engine count scrolling in opposite directions: -100 in the command becomes a
  // delta of 100.
  command("setScrollDelta", Value::list({-0.0, -100.0}));
  json wheel = engine_.sent("Input.dispatchMouseEvent").back().params;
  EXPECT_EQ(wheel["type"], "mouseWheel");
  EXPECT_EQ(wheel["deltaY"], 100.0);
  EXPECT_EQ(wheel["x"], 10.0);

  // Two quick presses make a double click.
  for (int i = 0; i < 2; ++i) {
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
    command("setPointerButton", Value::map({{"button", 1}, {"isDown", false}}));
  }
  std::vector<std::pair<std::string, int>> clicks;
  for (const auto& s : engine_.sent("Input.dispatchMouseEvent")) {
    // Moves and wheel turns use the same engine method as the buttons, so they are filtered out to
    // leave the presses and releases.
    if (s.params["type"] != "mouseMoved" && s.params["type"] != "mouseWheel") {
      clicks.emplace_back(s.params["type"], s.params["clickCount"]);
    }
  }
  EXPECT_EQ(
      clicks,
      (std::vector<std::pair<std::string, int>>{
          {"mousePressed", 1}, {"mouseReleased", 1}, {"mousePressed", 2}, {"mouseReleased", 2}}));
  // A second later the earlier clicks no longer add up, and the press counts as a first one again.
  loop_.advance(std::chrono::seconds(1));
  command("setPointerButton", Value::map({{"button", 2}, {"isDown", true}}));
  json right = engine_.sent("Input.dispatchMouseEvent").back().params;
  EXPECT_EQ(right["button"], "right");
  EXPECT_EQ(right["clickCount"], 1);
  // This field is a mask of the buttons held at the moment, not the one that changed. The other
  // button was released before, so the right one's bit, 2, stands alone.
  EXPECT_EQ(right["buttons"], 2);

  // The list is pointer id, kind, x, y, size and pressure. The kinds used here are 1 for down, 5
  // for a move and 4 for up; the pressure of 0.5 goes out as the force.
  command("setPointerUpdate", Value::list({3, 1, 10.5, 20.0, 4.0, 0.5}));
  command("setPointerUpdate", Value::list({3, 5, 11.0, 21.0, 4.0, 0.5}));
  command("setPointerUpdate", Value::list({3, 4, 11.0, 21.0, 4.0, 0.5}));
  auto touches = engine_.sent("Input.dispatchTouchEvent");
  ASSERT_EQ(touches.size(), 3u);
  EXPECT_EQ(touches[0].params["type"], "touchStart");
  EXPECT_EQ(touches[0].params["touchPoints"][0]["id"], 3);
  EXPECT_EQ(touches[0].params["touchPoints"][0]["force"], 0.5);
  EXPECT_EQ(touches[1].params["type"], "touchMove");
  EXPECT_EQ(touches[2].params["type"], "touchEnd");
  // The points listed are those still touching. When the only finger is lifted there are none
  // left, so an end that still named it would be wrong.
  EXPECT_TRUE(touches[2].params["touchPoints"].empty());

  // The sizes arrive as floating-point numbers with a scale and leave as whole numbers. The window
  // id 7 is the one the scripted engine gave for the page.
  command("setSize", Value::list({640.0, 480.0, 1.0}));
  json size = engine_.sent("Browser.setContentsSize").back().params;
  EXPECT_EQ(size, json({{"windowId", 7}, {"width", 640}, {"height", 480}}));

  auto id = command("addScriptToExecuteOnDocumentCreated", "window.x = 1;");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return id.isComplete(); }));
  // The plugin's own identifier, kept over a restart of the engine.
  EXPECT_EQ(id.peek(), Value("1"));
  // The plugin registers scripts of its own by the same method when the page is made, so the
  // shell's is the newest entry. Running it at once makes it count for the current document too.
  EXPECT_EQ(engine_.sent("Page.addScriptToEvaluateOnNewDocument").back().params["runImmediately"],
            true);

  // The engine has no plain step back; it is given the id of an entry in its history, which the
  // plugin must look up first.
  command("goBack");
  EXPECT_EQ(engine_.sent("Page.navigateToHistoryEntry").back().params["entryId"], 1);
}

TEST_F(ProtocolTest, BadArgumentsAreErrorsAndUnknownMethodsNotImplemented) {
  start();
  struct Case {
    std::string method;
    Value args;
  };
  // Each row breaks a different rule: a number for an address, a size without its scale, text for
  // a position, a button out of range, a list where a map belongs, an unknown pointer kind, and a
  // colour that is not whole.
  for (const auto& c :
       std::vector<Case>{{"loadUrl", 5},
                         {"setSize", Value::list({1.0, 2.0})},
                         {"setCursorPos", "x"},
                         {"setPointerButton", Value::map({{"button", 9}, {"isDown", true}})},
                         {"setPointerButton", Value::list({1, true})},
                         {"setPointerUpdate", Value::list({1, 2, 0.0, 0.0, 0.0, 0.0})},
                         {"setBackgroundColor", 1.5}}) {
    auto reply = command(c.method, c.args);
    ASSERT_TRUE(reply.failed()) << c.method;
    // The inner catch swallows the expected error type, so any other type escapes and fails the
    // check. That is how one expectation tests the type of a stored exception for every row.
    EXPECT_NO_THROW({
      try {
        std::rethrow_exception(reply.error());
      } catch (const channels::PlatformError&) {
      }
    }) << c.method;
  }
  auto unknown = command("fly");
  ASSERT_TRUE(unknown.failed());
  // An unknown method is told apart from bad arguments by its own error type, so the shell can see
  // that the plugin lacks it.
  EXPECT_THROW(std::rethrow_exception(unknown.error()), channels::MissingHandlerError);
}

// Follows the keyboard through a page's life: claimed when the page is made, given back when the
// shell reclaims it, and claimed again by a press. Each change shows twice, in the route's log and
// as a "focus" event.
TEST_F(ProtocolTest, ANewPageHasTheKeyboardReclaimGivesItBackAndAPressTakesItAgain) {
  start();  // the focus went out before the shell listened: it hears it when it does
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim"}));
  EXPECT_EQ(log_.valuesOf("focus"), std::vector<Value>({true}));
  // The route has a sink because the page claimed the keyboard; the test types by calling it
  // directly. Enter must carry the text "\r", without which the page would see a key but get no
  // line break.
  route_.sink()->key({ui::KeyEventType::down, ui::Key::enter, 0, ""});
  route_.sink()->composition({"ni", 2});
  route_.sink()->commitText("你");
  route_.sink()->composition({"", 0});  // after a commit: nothing to cancel
  auto keys = engine_.sent("Input.dispatchKeyEvent");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].params["type"], "keyDown");
  EXPECT_EQ(keys[0].params["text"], "\r");
  // One composition for two calls: the empty one came after the text had been committed, so there
  // was nothing left to cancel and nothing was sent.
  EXPECT_EQ(engine_.sent("Input.imeSetComposition").size(), 1u);
  EXPECT_EQ(engine_.sent("Input.insertText")[0].params["text"], "你");

  global("reclaimFocus");
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim", "release"}));
  EXPECT_EQ(log_.valuesOf("focus"), std::vector<Value>({true, false}));
  EXPECT_EQ(engine_.sent("Runtime.evaluate").size(), 1u);
  // A press in the page takes the keyboard back after the shell had it. The second press finds it
  // already held and must cause neither another claim nor another event.
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));  // kept, not again
  EXPECT_EQ(route_.log, std::vector<std::string>({"claim", "release", "claim"}));
  EXPECT_EQ(log_.valuesOf("focus"), std::vector<Value>({true, false, true}));
}

TEST_F(ProtocolTest, PointerInputCarriesTheModifiersHeldInTheWindow) {
  start();
  struct Row {
    int held;  // ui bits
    const char* command;
    Value args;
    int want;  // the engine's bits
  };
  // The engine's bits are alt 1, control 2, meta 4 and shift 8, which differ from the window's
  // own. Control, alt and meta together therefore give 2 + 1 + 4 = 7.
  const Row rows[] = {
      {ui::kShiftModifier, "setPointerButton", Value::map({{"button", 1}, {"isDown", true}}), 8},
      {ui::kShiftModifier, "setCursorPos", Value::list({5.0, 6.0}), 8},
      {0, "setPointerButton", Value::map({{"button", 1}, {"isDown", false}}), 0},
      {ui::kControlModifier, "setScrollDelta", Value::list({0.0, 120.0}), 2},
      {ui::kControlModifier | ui::kAltModifier | ui::kMetaModifier, "setCursorPos",
       Value::list({1.0, 1.0}), 7},
  };
  for (const Row& row : rows) {
    // The state is set on the route, not sent with the command, so the plugin has to ask for it at
    // each event. The release with 0 held shows that an earlier shift is not remembered.
    route_.modifiers = row.held;
    command(row.command, row.args);
    EXPECT_EQ(engine_.sent("Input.dispatchMouseEvent").back().params["modifiers"], row.want)
        << row.command;
  }
  route_.modifiers = ui::kShiftModifier;
  command("setPointerUpdate", Value::list({3, 1, 10.5, 20.0, 4.0, 0.5}));
  EXPECT_EQ(engine_.sent("Input.dispatchTouchEvent").back().params["modifiers"], 8);
}

TEST_F(ProtocolTest, ThePointerLeavingTheWindowLeavesThePageUnlessItDrags) {
  start();
  command("setCursorPos", Value::list({5.0, 6.0}));
  const auto movesBefore = engine_.sent("Input.dispatchMouseEvent").size();
  // There is no event for leaving, so the page is told of a move to a negative position, outside
  // its area, which ends any hover effect under the old one.
  plugin_->pointerLeft();
  auto moves = engine_.sent("Input.dispatchMouseEvent");
  ASSERT_EQ(moves.size(), movesBefore + 1);
  EXPECT_EQ(moves.back().params["type"], "mouseMoved");
  EXPECT_LT(moves.back().params["x"].get<double>(), 0);
  EXPECT_LT(moves.back().params["y"].get<double>(), 0);

  command("setCursorPos", Value::list({5.0, 6.0}));
  // With a button held the page is in a drag, which may go on outside the window. A move to a
  // made-up position would spoil it, so none is sent.
  command("setPointerButton", Value::map({{"button", 1}, {"isDown", true}}));
  const auto whileDragging = engine_.sent("Input.dispatchMouseEvent").size();
  plugin_->pointerLeft();
  EXPECT_EQ(engine_.sent("Input.dispatchMouseEvent").size(), whileDragging);
}

TEST_F(ProtocolTest, AMinimisedWindowHidesThePageAndStopsItsFrames) {
  start();
  auto count = [&](const char* method) { return engine_.sent(method).size(); };
  const auto casts = count("Page.startScreencast");
  // The call is repeated on the next line to show that the state is compared and an unchanged one
  // sends nothing.
  plugin_->setWindowShown(WindowShown::minimised);
  plugin_->setWindowShown(WindowShown::minimised);  // told once
  ASSERT_EQ(count("Browser.setWindowBounds"), 1u);
  EXPECT_EQ(engine_.sent("Browser.setWindowBounds")[0].params["bounds"]["windowState"],
            "minimized");
  // Stopping the frames goes to the page's session, while the window's state is a matter for the
  // browser. Both are undone when the window is shown again.
  EXPECT_EQ(count("Page.stopScreencast"), 1u);
  EXPECT_EQ(engine_.sent("Page.stopScreencast")[0].sessionId, "S1");
  plugin_->setWindowShown(WindowShown::shown);
  ASSERT_EQ(count("Browser.setWindowBounds"), 2u);
  EXPECT_EQ(engine_.sent("Browser.setWindowBounds")[1].params["bounds"]["windowState"], "normal");
  EXPECT_EQ(count("Page.startScreencast"), casts + 1);
}

// A page whose window is minimised would count as hidden. A second session on the same page,
// "KT1", prevents this by emulating focus while the page's own session gives it up, so the page is
// blurred yet still drawn.
TEST_F(ProtocolTest, ABlurKeepsThePageVisibleBeforeItsWindowGoesDown) {
  start();
  const auto before = engine_.log.size();
  plugin_->setWindowFocus(WindowFocus::unfocused);
  loop_.runUntilIdle();
  // What went to the engine since, as "method session detail".
  auto since = [&](std::size_t from) {
    // Each request becomes one string, so a whole sequence can be compared at once. Requests to
    // the browser have an empty session, which is why they show two spaces in the expected texts.
    std::vector<std::string> out;
    for (std::size_t i = from; i < engine_.log.size(); ++i) {
      const auto& s = engine_.log[i];
      std::string detail;
      if (s.params.contains("enabled")) detail = s.params["enabled"].dump();
      if (s.params.contains("bounds")) detail = s.params["bounds"]["windowState"];
      out.push_back(s.method + " " + s.sessionId + " " + detail);
    }
    return out;
  };
  // The order is the point: the second session must hold the page before its own emulation ends,
  // and the window may go down last. In any other order the page would be hidden for a moment.
  EXPECT_EQ(since(before), (std::vector<std::string>{
                               "Target.attachToTarget  ",
                               "Emulation.setFocusEmulationEnabled KT1 true",
                               "Emulation.setFocusEmulationEnabled S1 false",
                               "Browser.setWindowBounds  minimized",
                           }));
  EXPECT_TRUE(engine_.sent("Target.detachFromTarget").empty());  // the keeper is ours

  // Runs one change and returns just what it sent, so each expectation below describes a single
  // transition from the state left by the one before.
  auto step = [&](auto change) {
    const auto from = engine_.log.size();
    change();
    loop_.runUntilIdle();
    return since(from);
  };
  // Getting the focus back needs the window alone. The second session stays attached and keeps its
  // hold, so the next blur does not attach again.
  EXPECT_EQ(step([&] { plugin_->setWindowFocus(WindowFocus::focused); }),
            (std::vector<std::string>{"Browser.setWindowBounds  normal"}));
  EXPECT_EQ(step([&] { plugin_->setWindowFocus(WindowFocus::unfocused); }),
            (std::vector<std::string>{"Browser.setWindowBounds  minimized"}));
  // Minimised, the keeper lets go so that the page hides; shown again, it holds first.
  EXPECT_EQ(step([&] { plugin_->setWindowShown(WindowShown::minimised); }),
            (std::vector<std::string>{"Emulation.setFocusEmulationEnabled KT1 false",
                                      "Page.stopScreencast S1 "}));
  // The window still lacks the focus, so the arrangement of the blur is restored before frames
  // start. Its state is not sent, as it was already minimised for the blur and stayed so.
  EXPECT_EQ(step([&] { plugin_->setWindowShown(WindowShown::shown); }),
            (std::vector<std::string>{"Emulation.setFocusEmulationEnabled KT1 true",
                                      "Emulation.setFocusEmulationEnabled S1 false",
                                      "Page.startScreencast S1 "}));
}

TEST_F(ProtocolTest, WithoutASecondSessionABlurLeavesThePageShownAndFocused) {
  // The scripted engine no longer announces new sessions, so the attempt to get a second one leads
  // nowhere.
  engine_.tellsAttachments = false;
  start();
  plugin_->setWindowFocus(WindowFocus::unfocused);
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Target.attachToTarget").size(), 1u);
  // Without the second session, minimising would hide the page, so the plugin changes nothing and
  // accepts that the page still looks focused.
  EXPECT_TRUE(engine_.sent("Browser.setWindowBounds").empty());
  EXPECT_TRUE(engine_.sent("Emulation.setFocusEmulationEnabled").empty());
  // Tried once only; minimising still works.
  plugin_->setWindowFocus(WindowFocus::focused);
  plugin_->setWindowFocus(WindowFocus::unfocused);
  plugin_->setWindowShown(WindowShown::minimised);
  loop_.runUntilIdle();
  // The second blur did not try again. The one window request that follows comes from minimising,
  // where hiding the page is what is wanted.
  EXPECT_EQ(engine_.sent("Target.attachToTarget").size(), 1u);
  ASSERT_EQ(engine_.sent("Browser.setWindowBounds").size(), 1u);
  EXPECT_EQ(engine_.sent("Browser.setWindowBounds")[0].params["bounds"]["windowState"],
            "minimized");
}

TEST_F(ProtocolTest, CopiesInThePageReachTheDesktopClipboardWhole) {
  start();
  // The payload of a report is itself JSON text inside the event's JSON, hence the separate
  // dump().
  auto copy = [&](const json& value) {
    page("Runtime.bindingCalled",
         {{"name", "__qvReport"},
          {"payload", json{{"kind", "clipboard"}, {"value", value}}.dump()}});
  };
  copy({{"text", "hi"}, {"html", "<b>hi</b>"}});
  // A copy without HTML is complete as it is; the missing part is written as empty text.
  copy({{"text", "plain"}});
  copy({{"text", std::string(kClipboardLimit + 1, 'x')}});  // refused, not cut short
  copy({{"text", 5}});
  copy("text");
  copy({{"text", ""}, {"html", ""}});  // nothing selected
  // Two of the six reports are written. The others are over the limit, of the wrong type, not an
  // object, or without any content, and none of them may clear what the desktop already holds.
  ASSERT_EQ(clipboard_.written.size(), 2u);
  EXPECT_EQ(clipboard_.written[0].text, "hi");
  EXPECT_EQ(clipboard_.written[0].html, "<b>hi</b>");
  EXPECT_EQ(clipboard_.written[1].text, "plain");
  EXPECT_EQ(clipboard_.written[1].html, "");
  // The watch is in the plugin's world of every document.
  bool watched = false;
  for (const auto& s : engine_.sent("Page.addScriptToEvaluateOnNewDocument")) {
    // The world's name matters as much as the source: a script in a separate world keeps its
    // variables apart from those of the page's own scripts.
    watched |= s.params["source"] == kClipboardScript && s.params["worldName"] == kPluginWorld;
  }
  EXPECT_TRUE(watched);
}

// The engine has a clipboard of its own that knows nothing of the desktop's. The plugin therefore
// sends the key in a form that does not paste and then inserts the desktop's content by a script.
TEST_F(ProtocolTest, APasteTakesTheDesktopClipboardInsteadOfTheEngines) {
  start();
  ui::KeyEvent ctrlV{ui::KeyEventType::down, ui::Key::character, ui::kControlModifier, ""};
  ctrlV.character = "v";
  ctrlV.code = "KeyV";
  // The quotes inside the text are there to test the escaping, since the content is placed in a
  // script as a string literal.
  clipboard_.held = {"from the \"desktop\"", "<b>bold</b>"};
  route_.sink()->key(ctrlV);
  auto keys = engine_.sent("Input.dispatchKeyEvent");
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].params["key"], "v");                           // the page sees the key
  EXPECT_FALSE(keys[0].params.contains("windowsVirtualKeyCode"));  // the engine does not paste
  // The paste waits until the engine has handled the key, and every key before it.
  EXPECT_TRUE(engine_.sent("Runtime.evaluate").empty());
  loop_.runUntilIdle();
  auto pastes = engine_.sent("Runtime.evaluate");
  ASSERT_EQ(pastes.size(), 1u);
  const std::string script = pastes[0].params["expression"];
  EXPECT_NE(script.find(R"("from the \"desktop\"")"), std::string::npos);
  EXPECT_NE(script.find(R"("<b>bold</b>")"), std::string::npos);

  // Empty content and content one character over the limit take the other way: the key keeps its
  // code, 86 for V, and no further script is run, so the count stays at the one paste above.
  for (const auto& held :
       {ClipboardContent{}, ClipboardContent{std::string(kClipboardLimit + 1, 'x'), ""}}) {
    clipboard_.held = held;  // nothing to paste, or too much: the key goes as it is
    route_.sink()->key(ctrlV);
    EXPECT_EQ(engine_.sent("Input.dispatchKeyEvent").back().params["windowsVirtualKeyCode"], 86);
    EXPECT_EQ(engine_.sent("Runtime.evaluate").size(), 1u);
  }
}

// The engine holds each new window until it is told to run or close it, so the plugin must decide
// about every one. No policy is set at first, which shows that the default is to close.
TEST_F(ProtocolTest, NewWindowsFollowThePolicy) {
  start();
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "P1"},
                 {"targetInfo", {{"targetId", "W1"}, {"type", "page"}, {"openerId", "T1"}}},
                 {"waitingForDebugger", true}});
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Target.closeTarget").back().params["targetId"], "W1");

  // With policy 2 the address is opened in the page that asked, instead of in a new window.
  command("setPopupWindowPolicy", 2);
  page("Page.windowOpen", {{"url", "https://a.test/next"}});
  EXPECT_EQ(engine_.sent("Page.navigate").back().params["url"], "https://a.test/next");

  command("setPopupWindowPolicy", 0);
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "P2"},
                 {"targetInfo", {{"targetId", "W2"}, {"type", "page"}, {"openerId", "T1"}}},
                 {"waitingForDebugger", true}});
  loop_.runUntilIdle();
  // With policy 0 the window is let go on its own session "P2". The single close counted next is
  // still the first window's.
  EXPECT_EQ(engine_.sent("Runtime.runIfWaitingForDebugger").back().sessionId, "P2");
  EXPECT_EQ(engine_.sent("Target.closeTarget").size(), 1u);
}

// The shell learns of the engine's death by an error event and does not have to initialize again:
// its next command starts a new engine behind the same channel.
TEST_F(ProtocolTest, ADeadEngineIsStartedAgainByTheNextCommandWithTheSameTexture) {
  start();
  engine_.close();
  loop_.runUntilIdle();
  EXPECT_EQ(log_.valuesOf("onLoadError"), std::vector<Value>({16}));
  auto reply = command("loadUrl", "https://a.test/");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return reply.isComplete(); }));
  EXPECT_FALSE(reply.failed());
  // The new engine gets a new target and the session "S2", but the command went over the channel
  // of the old texture id, so the change stays hidden from the shell.
  EXPECT_EQ(engine_.connections, 2);
  EXPECT_EQ(engine_.sent("Target.createTarget").size(), 2u);
  EXPECT_EQ(engine_.sent("Page.navigate").back().sessionId, "S2");
  EXPECT_EQ(texture_, 1);
}

TEST_F(ProtocolTest, AnEngineThatDoesNotAnswerFailsInitializeInTime) {
  engine_.silent.push_back("Target.createTarget");
  auto reply = global("initialize");
  // Nine seconds are within the time allowed and eleven are beyond it, so the limit lies between
  // the two. The loop's clock is moved by hand, so the test does not take that long.
  loop_.advance(std::chrono::seconds(9));
  EXPECT_FALSE(reply.isComplete());
  loop_.advance(std::chrono::seconds(2));
  ASSERT_TRUE(reply.failed());
  EXPECT_NE(textForm(reply.error()).find("in time"), std::string::npos) << textForm(reply.error());
  EXPECT_EQ(sink_.unregistered(), std::vector<std::int64_t>({1}));  // its texture given back
}

TEST_F(ProtocolTest, DisposeClosesThePageAndUnregistersEverything) {
  start();
  // Disposing is a call on the shared channel with the texture id as its argument, not a command
  // to the instance, whose own channel disappears with it.
  global("dispose", Value(texture_));
  EXPECT_EQ(engine_.sent("Target.closeTarget").back().params["targetId"], "T1");
  EXPECT_EQ(sink_.unregistered(), std::vector<std::int64_t>({1}));
  // Both channels must be gone, or a late command would still reach an instance that no longer
  // exists.
  EXPECT_FALSE(messenger_.native().hasHandler(ChromiumBrowserPlugin::instanceChannel(1)));
  EXPECT_FALSE(messenger_.native().hasHandler(ChromiumBrowserPlugin::eventsChannel(1)));
}

TEST_F(ProtocolTest, JavaScriptDialogsWaitForTheUsersAnswer) {
  start();
  struct Case {
    json opening;
    JsDialogKind kind;
    JsDialogAnswer answer;
    json sent;
  };
  // Each row holds the engine's request, the kind it must be shown as, the user's answer and what
  // goes back. Accepting sends a text even where there was no field for one; cancelling sends the
  // refusal alone.
  const std::vector<Case> cases = {
      {{{"type", "alert"}, {"message", "Saved"}, {"url", "https://u:p@a.test:8443/x?y"}},
       JsDialogKind::alert,
       {JsDialogChoice::accept, ""},
       {{"accept", true}, {"promptText", ""}}},
      {{{"type", "confirm"}, {"message", "Sure?"}, {"url", "https://a.test/"}},
       JsDialogKind::confirm,
       {JsDialogChoice::accept, ""},
       {{"accept", true}, {"promptText", ""}}},
      {{{"type", "confirm"}, {"message", "Sure?"}, {"url", "https://a.test/"}},
       JsDialogKind::confirm,
       {JsDialogChoice::cancel, ""},
       {{"accept", false}}},
      {{{"type", "prompt"},
        {"message", "Name"},
        {"defaultPrompt", "Ann"},
        {"url", "https://a.test/"}},
       JsDialogKind::prompt,
       {JsDialogChoice::accept, "Bob é"},
       {{"accept", true}, {"promptText", "Bob é"}}},
      {{{"type", "beforeunload"}, {"message", ""}, {"url", "https://a.test/"}},
       JsDialogKind::beforeUnload,
       {JsDialogChoice::cancel, ""},
       {{"accept", false}}},
  };
  click();  // the page holds the keyboard
  for (const auto& c : cases) {
    route_.log.clear();
    auto before = answers().size();
    page("Page.javascriptDialogOpening", c.opening);
    ASSERT_FALSE(dialogs_.shown.empty());
    auto dialog = dialogs_.shown.back();
    EXPECT_EQ(dialog->request.kind, c.kind);
    EXPECT_EQ(dialog->request.message, c.opening["message"].get<std::string>());
    EXPECT_EQ(dialog->request.origin,
              "https://a.test" + std::string(c.kind == JsDialogKind::alert ? ":8443" : ""));
    EXPECT_EQ(dialog->request.defaultText, c.kind == JsDialogKind::prompt ? "Ann" : "");
    // The page waits, and the keys go to the dialog.
    EXPECT_EQ(answers().size(), before);
    EXPECT_EQ(route_.log, std::vector<std::string>({"release"}));
    // The answer goes back to the engine, closes the dialog and returns the keyboard to the page,
    // which is why the log then reads release, claim.
    dialog->answer(c.answer);
    loop_.runUntilIdle();
    ASSERT_EQ(answers().size(), before + 1);
    EXPECT_EQ(answers().back().params, c.sent);
    EXPECT_EQ(answers().back().sessionId, "S1");
    EXPECT_FALSE(dialog->onScreen);
    EXPECT_EQ(route_.log, std::vector<std::string>({"release", "claim"}));
    dialog->answer(c.answer);  // a second answer is no answer
    EXPECT_EQ(answers().size(), before + 1);
  }
}

TEST_F(ProtocolTest, DialogsTheEngineClosesOrThatCannotBeShownAreNotLeftWaiting) {
  start();
  page("Page.javascriptDialogOpening", {{"type", "confirm"}, {"message", "Sure?"}});
  auto dialog = dialogs_.shown.back();
  page("Page.javascriptDialogClosed", {{"result", false}});
  EXPECT_FALSE(dialog->onScreen);
  // The engine has already settled this dialog, so a late answer must not be sent; it could be
  // taken for the answer to a later one.
  dialog->answer({JsDialogChoice::accept, ""});
  EXPECT_TRUE(answers().empty());

  // A cross-site frame's dialog is answered on the frame's own session.
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "F1"},
                 {"targetInfo", {{"targetId", "I1"}, {"type", "iframe"}}},
                 {"waitingForDebugger", true}},
                "S1");
  loop_.runUntilIdle();
  engine_.event("Page.javascriptDialogOpening", {{"type", "confirm"}, {"message", "Frame?"}}, "F1");
  loop_.runUntilIdle();
  ASSERT_EQ(dialogs_.shown.back()->request.message, "Frame?");
  dialogs_.shown.back()->answer({JsDialogChoice::accept, ""});
  loop_.runUntilIdle();
  // The request came from the frame's session, and the engine expects the answer there. "S1" would
  // be the page around the frame.
  EXPECT_EQ(answers().back().sessionId, "F1");
  EXPECT_EQ(answers().back().params["accept"], true);
  const auto shownBefore = dialogs_.shown.size();
  const auto answeredBefore = answers().size();

  // Requests that do not decode are answered no and show nothing.
  for (json bad : {json{{"type", "print"}}, json{{"message", "x"}}, json{{"type", 3}}}) {
    page("Page.javascriptDialogOpening", bad);
    // The page stands still until its dialog is answered, so a request that cannot be understood
    // still needs a reply, and refusal is the one that agrees to nothing.
    EXPECT_EQ(answers().back().params, json({{"accept", false}})) << bad;
  }
  EXPECT_EQ(dialogs_.shown.size(), shownBefore);
  EXPECT_EQ(answers().size(), answeredBefore + 3);

  // Disposing the instance answers the dialog on screen before the page goes.
  page("Page.javascriptDialogOpening", {{"type", "prompt"}, {"message", "Name"}});
  auto prompt = dialogs_.shown.back();
  auto answered = answers().size();
  global("dispose", Value(texture_));
  EXPECT_FALSE(prompt->onScreen);
  // The order matters on disposal: a page closed with its dialog open would leave both the dialog
  // on screen and the engine's request unanswered.
  ASSERT_EQ(answers().size(), answered + 1);
  EXPECT_EQ(answers().back().params, json({{"accept", false}}));
  // A request for the disposed instance is answered no and shows nothing.
  page("Page.javascriptDialogOpening", {{"type", "alert"}, {"message", "late"}});
  // The one dialog more is the prompt from before the disposal; the late alert was answered
  // without being shown.
  EXPECT_EQ(dialogs_.shown.size(), shownBefore + 1);
  ASSERT_EQ(answers().size(), answered + 2);
  EXPECT_EQ(answers().back().params, json({{"accept", false}}));
  EXPECT_EQ(answers().back().sessionId, "S1");
}

TEST_F(ProtocolTest, TheDesktopPopupPolicyKeepsOwnHostsAndLetsOneForeignAddressOutPerClick) {
  start();
  command("setPopupWindowPolicy", 1);
  auto navigations = [&] { return engine_.sent("Page.navigate").size(); };
  // Stands for a script's window.open. The gesture flag is the engine's claim that the user acted,
  // which the plugin checks against the input it passed on itself.
  auto open = [&](const std::string& url, bool gesture) {
    page("Page.windowOpen", {{"url", url}, {"userGesture", gesture}, {"windowName", "_blank"}});
  };

  // The engine's window for any request is closed at once.
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "P1"},
                 {"targetInfo", {{"targetId", "W1"}, {"type", "page"}, {"openerId", "T1"}}},
                 {"waitingForDebugger", true}});
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Target.closeTarget").back().params["targetId"], "W1");

  // Own hosts load here, with or without a click.
  auto before = navigations();
  open("https://a.test/other", false);
  ASSERT_EQ(navigations(), before + 1);
  EXPECT_EQ(engine_.sent("Page.navigate").back().params["url"], "https://a.test/other");

  // Foreign addresses: never from a script alone.
  open("https://outside.test/a", false);
  open("https://outside.test/b", true);  // the engine's word alone is not enough
  EXPECT_TRUE(opener_.opened.empty());

  // One click, one address.
  click();
  open("https://outside.test/c", true);
  // The click was used up by the address before, so this one is dropped although the engine
  // vouches for it too. Otherwise one click could open any number of addresses.
  open("https://outside.test/d", true);
  EXPECT_EQ(opener_.opened, std::vector<std::string>({"https://outside.test/c"}));

  // A click too long ago no longer counts.
  click();
  // One second past the lifetime, so the click has expired without having been used.
  loop_.advance(NewWindows::kActivationLifetime + std::chrono::seconds(1));
  open("https://outside.test/e", true);
  EXPECT_EQ(opener_.opened.size(), 1u);

  // Other schemes and addresses that do not parse go nowhere, even right after a click.
  before = navigations();
  for (const char* url :
       {"about:blank", "javascript:alert(1)", "file:///etc/passwd", "data:text/html,x",
        "https://user@outside.test/", "https://out side.test/", "https://[zz]/",
        "https://outside.test:99999/", "http://", ""}) {
    // Every address gets a fresh click, so it is refused for what it is and not for want of one.
    // The list covers other schemes, a user part, a space, a bad host, a port out of range and
    // addresses without a host.
    click();
    open(url, true);
  }
  EXPECT_EQ(opener_.opened.size(), 1u);
  EXPECT_EQ(navigations(), before);
  // A key press in the page counts as a click.
  ASSERT_NE(route_.sink(), nullptr);
  route_.sink()->key({ui::KeyEventType::down, ui::Key::enter, 0, ""});
  open("https://outside.test/f", true);
  EXPECT_EQ(opener_.opened.back(), "https://outside.test/f");
}

TEST_F(ProtocolTest, DownloadsLandUnderANumberedPlainNameAndTellTheUser) {
  start();
  const auto folder = downloads_.path();
  { std::ofstream(folder / "report.pdf") << "old"; }
  engine_.event("Browser.downloadWillBegin", {{"frameId", "T1"},
                                              {"guid", "0a1b-2c"},
                                              {"url", "https://a.test/r"},
                                              {"suggestedFilename", "../../report.pdf"}});
  loop_.runUntilIdle();
  // The suggested name is cut down to its last part, so "../../report.pdf" cannot leave the
  // folder. "report.pdf" is taken by the file written above, so the number goes before the
  // extension.
  const std::string expected = (folder / "report (1).pdf").string();
  ASSERT_EQ(log_.valuesOf("downloadEvent").size(), 1u);
  EXPECT_EQ(*log_.valuesOf("downloadEvent")[0].find("resultFilePath"), Value(expected));
  EXPECT_EQ(*log_.valuesOf("downloadEvent")[0].find("kind"), Value(0));
  EXPECT_TRUE(std::filesystem::exists(expected));  // the name is taken at once

  // The engine writes under the download's id; the finished file takes the reserved name.
  { std::ofstream(folder / "0a1b-2c") << "new"; }
  engine_.event(
      "Browser.downloadProgress",
      {{"guid", "0a1b-2c"}, {"state", "inProgress"}, {"receivedBytes", 1}, {"totalBytes", 3}});
  // Completion is when the file gets its real name. The move has to happen before the event goes
  // out, as the shell may open the path it is given.
  engine_.event(
      "Browser.downloadProgress",
      {{"guid", "0a1b-2c"}, {"state", "completed"}, {"receivedBytes", 3}, {"totalBytes", 3}});
  loop_.runUntilIdle();
  auto events = log_.valuesOf("downloadEvent");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(*events[1].find("kind"), Value(1));  // in progress
  EXPECT_EQ(*events[2].find("kind"), Value(2));  // completed
  EXPECT_EQ(*events[2].find("resultFilePath"), Value(expected));
  EXPECT_EQ(*events[2].find("bytesReceived"), Value(3));
  std::ifstream landed(expected), old(folder / "report.pdf");
  std::string landedText, oldText;
  landed >> landedText;
  old >> oldText;
  EXPECT_EQ(landedText, "new");
  // The file that was there first keeps its content, which is why the name is numbered rather than
  // replaced.
  EXPECT_EQ(oldText, "old");
  EXPECT_FALSE(std::filesystem::exists(folder / "0a1b-2c"));
  EXPECT_EQ(notices_.paths, std::vector<std::string>({expected}));

  // A canceled download leaves nothing behind and completes without a file.
  engine_.event("Browser.downloadWillBegin", {{"frameId", "T1"},
                                              {"guid", "3d"},
                                              {"url", "https://a.test/s"},
                                              {"suggestedFilename", "s.txt"}});
  engine_.event("Browser.downloadProgress", {{"guid", "3d"}, {"state", "canceled"}});
  loop_.runUntilIdle();
  EXPECT_EQ(*log_.valuesOf("downloadEvent").back().find("resultFilePath"), Value(""));
  EXPECT_EQ(*log_.valuesOf("downloadEvent").back().find("kind"), Value(2));
  // The name had been reserved by an empty file when the download began, so a cancel has to remove
  // it.
  EXPECT_FALSE(std::filesystem::exists(folder / "s.txt"));
  EXPECT_EQ(notices_.paths.size(), 1u);

  // An id that could name another file is not the engine's: ignored.
  engine_.event("Browser.downloadWillBegin",
                {{"frameId", "T1"}, {"guid", "../x"}, {"suggestedFilename", "x.txt"}});
  loop_.runUntilIdle();
  EXPECT_FALSE(std::filesystem::exists(folder / "x.txt"));
}

TEST_F(ProtocolTest, FileInputsAskTheDesktopsChooserAndGetItsAnswer) {
  start();
  auto intercept = engine_.sent("Page.setInterceptFileChooserDialog");
  ASSERT_EQ(intercept.size(), 1u);
  EXPECT_EQ(intercept[0].params["enabled"], true);
  EXPECT_EQ(intercept[0].sessionId, "S1");
  // The event gives only a number for the input. The plugin turns it into an object to call
  // functions on, and "O5" is that object in this script.
  engine_.replies["DOM.resolveNode"] = {{"object", {{"objectId", "O5"}}}};
  // Sets what the input says of itself when asked: its accept list and whether it wants a folder.
  // The fake gives the same result for every call until this is used again.
  auto input = [&](bool directory) {
    engine_.replies["Runtime.callFunctionOn"] = {
        {"result",
         {{"type", "object"},
          {"value", {{"accept", " Image/*, .PDF ,"}, {"directory", directory}}}}}};
  };
  auto ask = [&](const std::string& mode) {
    // The chooser is asked after several answers from the engine, so the lambda waits for a new
    // entry and returns whether one came within half a second. Requests that must ask nothing use
    // the same wait and expect false.
    auto before = chooser_.asked.size();
    page("Page.fileChooserOpened", {{"frameId", "T1"}, {"mode", mode}, {"backendNodeId", 5}});
    return pumpUntil(
        loop_, [&] { return chooser_.asked.size() > before; }, std::chrono::milliseconds(500));
  };

  // Several files, with the page's accept list.
  input(false);
  ASSERT_TRUE(ask("selectMultiple"));
  EXPECT_EQ(chooser_.asked.back().request.mode, ChooserMode::openMany);
  EXPECT_EQ(chooser_.asked.back().request.accept, std::vector<std::string>({"image/*", ".pdf"}));
  chooser_.asked.back().chosen(std::vector<std::string>{"/tmp/a.png", "/tmp/b.pdf"});
  loop_.runUntilIdle();
  auto set = engine_.sent("DOM.setFileInputFiles");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].params["files"], json({"/tmp/a.png", "/tmp/b.pdf"}));
  EXPECT_EQ(set[0].params["backendNodeId"], 5);

  // A cancel reaches the input as one.
  ASSERT_TRUE(ask("selectSingle"));
  EXPECT_EQ(chooser_.asked.back().request.mode, ChooserMode::openOne);
  auto calls = engine_.sent("Runtime.callFunctionOn").size();
  // No value means that the user cancelled. The input gets a cancel event by a script, and no
  // files are set.
  chooser_.asked.back().chosen(std::nullopt);
  loop_.runUntilIdle();
  auto after = engine_.sent("Runtime.callFunctionOn");
  ASSERT_EQ(after.size(), calls + 1);
  EXPECT_NE(after.back().params["functionDeclaration"].get<std::string>().find("'cancel'"),
            std::string::npos);
  EXPECT_EQ(after.back().params["objectId"], "O5");

  // A folder input asks for a folder; an answer after the page moved on is dropped.
  input(true);
  ASSERT_TRUE(ask("selectSingle"));
  // The event says "selectSingle" for a folder input as well, so the input's own answer decides
  // over the mode.
  EXPECT_EQ(chooser_.asked.back().request.mode, ChooserMode::folder);
  // The page moves on while the chooser is open, so the input that asked is gone and the folder
  // chosen afterwards must not reach the new document.
  page("Page.frameNavigated", {{"frame", {{"id", "T1"}, {"url", "https://a.test/next"}}}});
  chooser_.asked.back().chosen(std::vector<std::string>{"/tmp/d"});
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("DOM.setFileInputFiles").size(), 1u);

  // Requests that do not decode ask nothing.
  EXPECT_FALSE(ask("pickColour"));
  page("Page.fileChooserOpened", {{"mode", "selectSingle"}});
  loop_.runUntilIdle();
  // Three is the number of good requests above. The unknown mode and the event that names no input
  // added none.
  EXPECT_EQ(chooser_.asked.size(), 3u);
}

}  // namespace
}  // namespace qv::browser_plugin
