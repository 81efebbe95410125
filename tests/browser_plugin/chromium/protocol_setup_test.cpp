// The page's making, its engine's life and the channels' bad input, against a scripted engine.

#include "protocol_fixture.h"

namespace qv::browser_plugin {
namespace {

TEST_F(ProtocolTest, InitializeMakesAHeldPageInItsOwnWindowAndRunsIt) {
  start();
  EXPECT_EQ(texture_, 1);
  auto create = engine_.sent("Target.createTarget");
  ASSERT_EQ(create.size(), 1u);
  EXPECT_EQ(create[0].params["newWindow"], true);
  auto autoAttach = engine_.sent("Target.setAutoAttach");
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
  for (std::size_t i = 0; i < engine_.log.size(); ++i) {
    if (engine_.log[i].method == "Runtime.runIfWaitingForDebugger") runAt = i;
    if (engine_.log[i].method == "Page.startScreencast") castAt = i;
  }
  EXPECT_LT(castAt, runAt);
  EXPECT_EQ(engine_.sent("Browser.setDownloadBehavior")[0].params["downloadPath"],
            downloads_.path().string());
  EXPECT_EQ(engine_.sent("Browser.setPermission").size(),
            EngineSession::deniedPermissions().size());
  EXPECT_EQ(engine_.sent("Page.navigate")[0].params["url"], "https://a.test/");
}

// The order a start depends on: "initialize" waits neither for the page's renderer nor for the
// permission denials, the shell's scripts and settings complete at once, and the page runs,
// then navigates, only once the engine took the denials and confirmed every one of them.
TEST_F(ProtocolTest, AHeldPageRunsAtItsFirstNavigationOnceTheEngineConfirmedEverything) {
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
  auto load = command("loadUrl", "https://a.test/");
  for (auto* step : {&background, &script, &load}) {
    ASSERT_TRUE(step->isComplete());
    EXPECT_FALSE(step->failed()) << textForm(step->error());
  }
  EXPECT_TRUE(engine_.sent("Runtime.runIfWaitingForDebugger").empty());
  EXPECT_TRUE(engine_.sent("Page.navigate").empty());

  // The renderer answers, the shell's own steps last.
  auto answer = [&](const std::string& method) {
    for (const auto& s : engine_.sent(method)) engine_.reply(s);
    loop_.runUntilIdle();
  };
  for (const char* method :
       {"Page.enable", "Runtime.enable", "Emulation.setDefaultBackgroundColorOverride"}) {
    answer(method);
  }
  answer("Page.addScriptToEvaluateOnNewDocument");
  EXPECT_TRUE(engine_.sent("Page.navigate").empty());
  answer("Browser.setPermission");
  ASSERT_EQ(engine_.sent("Runtime.runIfWaitingForDebugger").size(), 1u);
  ASSERT_EQ(engine_.sent("Page.navigate").size(), 1u);
  EXPECT_EQ(engine_.sent("Page.navigate")[0].params["url"], "https://a.test/");
  EXPECT_LT(engine_.firstIndexOf("Runtime.runIfWaitingForDebugger"),
            engine_.firstIndexOf("Page.navigate"));
  EXPECT_TRUE(unhandled_.texts().empty());

  // A set-up the engine refuses leaves the page unusable, which the shell hears at its load.
  auto second = global("initialize");
  ASSERT_TRUE(second.isComplete());
  texture_ = second.peek().find("textureId")->asInt();
  subscription_ =
      channels::EventChannel(messenger_.shell(), ChromiumBrowserPlugin::eventsChannel(texture_))
          .listen([this](const Value& e) { log_.events.push_back(e); });
  command("loadUrl", "https://a.test/");
  for (const auto& s : engine_.sent("Page.enable")) {
    if (s.sessionId == "S2") engine_.refuse(s, "refused");
  }
  loop_.runUntilIdle();
  EXPECT_TRUE(log_.has("onLoadError", static_cast<int>(protocol::WebErrorStatus::unexpectedError)));
  EXPECT_EQ(engine_.sent("Page.navigate").size(), 1u);
}

TEST_F(ProtocolTest, AnEarlyStartMakesTheFirstPageAheadAndAFailedOneIsMadeAgain) {
  plugin_->startEarly();
  loop_.runUntilIdle();
  ASSERT_EQ(engine_.sent("Target.createTarget").size(), 1u);
  EXPECT_EQ(engine_.sent("Target.createTarget")[0].params["width"], 800);
  start();
  EXPECT_EQ(texture_, 1);
  EXPECT_EQ(engine_.connections, 1);
  EXPECT_EQ(engine_.sent("Target.createTarget").size(), 1u);
  EXPECT_EQ(engine_.sent("Page.navigate")[0].sessionId, "S1");

  // An engine that cannot start the first time: the first "initialize" starts it again.
  int attempts = 0;
  auto failing = options();
  failing.firstPageSize = {1280, 800};
  failing.connect = [&]() -> std::unique_ptr<DevToolsTransport> {
    if (attempts++ == 0) throw Error("The browser engine could not start");
    return engine_.connect();
  };
  plugin_.reset();
  plugin_.emplace(messenger_.native(), sink_, route_, failing);
  plugin_->startEarly();
  loop_.runUntilIdle();
  auto reply = global("initialize");
  ASSERT_TRUE(reply.isComplete());
  ASSERT_FALSE(reply.failed()) << textForm(reply.error());
  EXPECT_EQ(attempts, 2);
  EXPECT_EQ(engine_.sent("Target.createTarget").back().params["width"], 1280);
  // The texture of the page that failed is not left registered.
  EXPECT_EQ(sink_.unregistered().size(), 2u);  // the first plugin's page and the failed one
}

// A window closed while the engine still starts: whatever waits on it, the engine goes with
// the plugin, and nothing the waiting touched is used after it.

// A window closed while the engine still starts: whatever waits on it, the engine goes with
// the plugin, and nothing the waiting touched is used after it.
TEST_F(ProtocolTest, ThePluginEndsAnEngineThatIsStillStarting) {
  engine_.silent = {"Browser.setDownloadBehavior", "Target.setAutoAttach"};
  plugin_->startEarly();
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.liveConnections, 1);
  plugin_.reset();
  EXPECT_EQ(engine_.liveConnections, 0);
  EXPECT_EQ(sink_.unregistered().size(), 1u);  // the page made ahead
}

TEST_F(ProtocolTest, TheVersionIsTheRunningEnginesOwn) {
  engine_.replies["Browser.getVersion"] = {{"product", "HeadlessChrome/156.0.8078.149"}};
  auto installed = options();
  installed.launch.binary = "/bin/sh";  // present and executable; the fake answers for it
  plugin_.reset();
  plugin_.emplace(messenger_.native(), sink_, route_, installed);
  auto version = global("getWebViewVersion");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return version.isComplete(); }));
  ASSERT_FALSE(version.failed());
  EXPECT_EQ(version.peek(), Value("156.0.8078.149"));
  EXPECT_EQ(engine_.connections, 1);
}

TEST_F(ProtocolTest, NoEngineBinaryMeansNoVersion) {
  auto version = global("getWebViewVersion");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return version.isComplete(); }));
  ASSERT_FALSE(version.failed());
  EXPECT_TRUE(version.peek().isNull());
}

TEST_F(ProtocolTest, MalformedMessagesAreDroppedAndTheNextOneCounts) {
  start();
  log_.events.clear();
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
  engine_.deliver(std::string(100, '[') + std::string(100, ']'));
  loop_.runUntilIdle();
  EXPECT_TRUE(log_.events.empty());
  page("Page.navigatedWithinDocument", {{"frameId", "T1"}, {"url", "https://a.test/#ok"}});
  EXPECT_EQ(log_.valuesOf("urlChanged"), std::vector<Value>({"https://a.test/#ok"}));
}

TEST_F(ProtocolTest, BadArgumentsAreErrorsAndUnknownMethodsNotImplemented) {
  start();
  struct Case {
    std::string method;
    Value args;
  };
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
    EXPECT_NO_THROW({
      try {
        std::rethrow_exception(reply.error());
      } catch (const channels::PlatformError&) {
      }
    }) << c.method;
  }
  auto unknown = command("fly");
  ASSERT_TRUE(unknown.failed());
  EXPECT_THROW(std::rethrow_exception(unknown.error()), channels::MissingHandlerError);
}

TEST_F(ProtocolTest, ADeadEngineIsStartedAgainByTheNextCommandWithTheSameTexture) {
  start();
  engine_.close();
  loop_.runUntilIdle();
  EXPECT_EQ(log_.valuesOf("onLoadError"), std::vector<Value>({16}));
  auto reply = command("loadUrl", "https://a.test/");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return reply.isComplete(); }));
  EXPECT_FALSE(reply.failed());
  EXPECT_EQ(engine_.connections, 2);
  EXPECT_EQ(engine_.sent("Target.createTarget").size(), 2u);
  EXPECT_EQ(engine_.sent("Page.navigate").back().sessionId, "S2");
  EXPECT_EQ(texture_, 1);
}

TEST_F(ProtocolTest, AnEngineThatKeepsDyingIsNotStartedForEveryCommandAndALoadStartsItAtOnce) {
  start();
  const auto move = [&] { return command("setCursorPos", Value::list({5.0, 5.0})); };
  // Each death soon after its start pauses the next start longer; commands meanwhile start
  // nothing and fail nothing.
  for (int pause = 1, connection = 1; connection <= 3; pause *= 2, ++connection) {
    ASSERT_EQ(engine_.connections, connection);
    engine_.close();
    loop_.runUntilIdle();
    auto early = move();
    ASSERT_TRUE(early.isComplete());
    EXPECT_FALSE(early.failed()) << textForm(early.error());
    EXPECT_EQ(engine_.connections, connection) << "within the pause";
    loop_.advance(std::chrono::seconds(pause));
    move();
    if (connection < 3) {
      EXPECT_EQ(engine_.connections, connection + 1) << "after the pause";
    }
  }
  // Three quick failures: no start however long the commands go on.
  loop_.advance(std::chrono::minutes(10));
  move();
  EXPECT_EQ(engine_.connections, 3);
  // The user's load (Retry) starts it at once.
  auto load = command("loadUrl", "https://a.test/");
  ASSERT_TRUE(pumpUntil(loop_, [&] { return load.isComplete(); }));
  EXPECT_FALSE(load.failed()) << textForm(load.error());
  EXPECT_EQ(engine_.connections, 4);
  EXPECT_TRUE(unhandled_.texts().empty());
}

TEST_F(ProtocolTest, AnEngineThatDoesNotAnswerFailsInitializeInTime) {
  engine_.silent.push_back("Target.createTarget");
  auto reply = global("initialize");
  loop_.advance(std::chrono::seconds(9));
  EXPECT_FALSE(reply.isComplete());
  loop_.advance(std::chrono::seconds(2));
  ASSERT_TRUE(reply.failed());
  EXPECT_NE(textForm(reply.error()).find("in time"), std::string::npos) << textForm(reply.error());
  EXPECT_EQ(sink_.unregistered(), std::vector<std::int64_t>({1}));  // its texture given back
}

TEST_F(ProtocolTest, DisposeClosesThePageAndUnregistersEverything) {
  start();
  global("dispose", Value(texture_));
  EXPECT_EQ(engine_.sent("Target.closeTarget").back().params["targetId"], "T1");
  EXPECT_EQ(sink_.unregistered(), std::vector<std::int64_t>({1}));
  EXPECT_FALSE(messenger_.native().hasHandler(ChromiumBrowserPlugin::instanceChannel(1)));
  EXPECT_FALSE(messenger_.native().hasHandler(ChromiumBrowserPlugin::eventsChannel(1)));
}

}  // namespace
}  // namespace qv::browser_plugin
