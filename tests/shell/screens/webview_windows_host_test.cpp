/*
 * Mounts the browser host alone, without the screen around it, and checks both of its sides: the
 * commands it sends to the fake plugin and the reports it makes through its callbacks. Start-up is
 * a chain of plugin commands, and the tests fail it, hold it or remove the host at each link.
 * Later behaviour is driven by plugin events and by the controller the host hands over. Answers
 * are scripted before the step that triggers the command, and settle() then lets the replies and
 * reports through.
 */
#include "shell/screens/webview_windows_host.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/browser_control/webview_view.h"
#include "shell/screens/shell_fixture.h"
#include "shell/utils/url_policy.h"
#include "toolkit/ui/layout.h"

namespace qv::shell {
namespace {

using channels::Value;
using testing::Answer;
using ::testing::ElementsAre;
using testing::FakeBrowserPlugin;
using ::testing::IsEmpty;

// The steps of the browser's start-up, each a command the host waits for.
constexpr const char* kStartUpCommands[] = {"getWebViewVersion",
                                            "initialize",
                                            "setPopupWindowPolicy",
                                            "setDefaultContextMenusEnabled",
                                            "setBackgroundColor",
                                            "addScriptToExecuteOnDocumentCreated",
                                            "loadUrl"};

// A host whose reports (messages only) go into `got`.
ui::ElementPtr recordingHost(std::vector<std::string>& got) {
  // The list is captured by reference and must outlive the mounted host. The loading flag is
  // dropped and the controller is not recorded, so an empty list means no loading, error or ready
  // report was made.
  return ui::make<WindowsWebViewHost>([&got](bool) { got.push_back("loading"); },
                                      [&got](const std::string& m) { got.push_back(m); },
                                      [&got] { got.push_back("ready"); },
                                      [](std::shared_ptr<AppWebViewController>) {});
}

// The host alone, with callbacks that record what it reports.
class HostTest : public ::testing::Test {
 protected:
  testing::ShellFixture world;
  std::vector<std::string> reports;
  std::shared_ptr<AppWebViewController> controller;

  ui::ElementPtr host() {
    // Each report becomes a string in one shared list, so tests can check the order across
    // different callbacks. The controller is kept as well, since reloadHome and goBack are called
    // on it.
    return ui::make<WindowsWebViewHost>(
        [this](bool loading) { reports.push_back(loading ? "loading" : "not loading"); },
        [this](const std::string& m) { reports.push_back("error: " + m); },
        [this] { reports.push_back("ready"); },
        [this](std::shared_ptr<AppWebViewController> c) {
          reports.push_back("controller");
          controller = std::move(c);
        });
  }

  void start() {
    world.tester.setRoot(host());
    world.tester.pumpFrame();
    world.settle();
  }

  void remove() {
    world.tester.setRoot(ui::Box::unbounded());
    world.tester.pumpFrame();
  }

  bool browserShown() { return world.tester.exists(testing::byType<Webview>()); }

  // The instance commands and global calls, without the event channel's own traffic.
  std::vector<std::string> commands() {
    // Keeps the order of arrival and counts from the start or from the last clearReceived(), so a
    // test can compare the whole list.
    std::vector<std::string> out;
    for (const auto& call : world.plugin.received()) {
      // The event channel's own traffic and the view's size reports are not the host's.
      if (call.method == "listen" || call.method == "cancel" || call.method == "setSize") continue;
      out.push_back(call.method);
    }
    return out;
  }

  // Events go to instance 1, the first browser the fixture's plugin creates, so start-up must have
  // got that far.
  void send(const std::string& type, const Value& value) {
    world.plugin.sendEvent(1, type, value);
    world.settle();
  }
};

TEST_F(HostTest, StartsTheBrowserAfterTheFirstFrameWithTheExactConfiguration) {
  world.tester.setRoot(host());
  // Mounting alone must report nothing. The controller arrives with the first frame, and the
  // browser commands are checked only after settling.
  EXPECT_THAT(reports, IsEmpty());
  world.tester.pumpFrame();
  EXPECT_THAT(reports, ElementsAre("controller")) << "handed over before anything else";
  world.settle();

  EXPECT_THAT(commands(), ElementsAre("getWebViewVersion", "initialize", "setPopupWindowPolicy",
                                      "setDefaultContextMenusEnabled", "setBackgroundColor",
                                      "addScriptToExecuteOnDocumentCreated", "loadUrl"));
  auto arg = [&](const char* method) { return world.plugin.received(method).at(0).arguments; };
  EXPECT_EQ(arg("setPopupWindowPolicy"), Value(1));
  EXPECT_EQ(arg("setDefaultContextMenusEnabled"), Value(false));
  EXPECT_EQ(arg("setBackgroundColor"), Value(-1));
  // Ties the injected script to the fixture: the id is the one stored in the fake preferences and
  // the name comes from the fixed device information.
  EXPECT_THAT(arg("addScriptToExecuteOnDocumentCreated").asString(),
              ::testing::HasSubstr(std::string("{\"deviceId\":\"") + testing::kStoredDeviceId +
                                   "\",\"deviceName\":\"desk-42.example\""));
  EXPECT_EQ(arg("loadUrl"), Value(UrlPolicy::homeUrl()));
  EXPECT_TRUE(world.plugin.isListening(1));
  EXPECT_TRUE(browserShown());
  EXPECT_THAT(world.unhandled.texts(), IsEmpty());
}

TEST_F(HostTest, LoadingStatesBecomeLoadingAndReadyReports) {
  start();
  reports.clear();
  send("loadingStateChanged", 1);
  send("loadingStateChanged", 0);
  send("loadingStateChanged", 2);
  // Three events give five reports: state 1 gives "loading", while 0 and 2 each give "not loading"
  // followed by "ready".
  EXPECT_THAT(reports, ElementsAre("loading", "not loading", "ready", "not loading", "ready"));
}

TEST(HostStartUp, EveryFailureBecomesOneMessageAndTheBrowserStaysHidden) {
  for (const char* method : kStartUpCommands) {
    SCOPED_TRACE(method);
    testing::ShellFixture fresh;
    std::vector<std::string> got;
    // Scripted before the host is mounted, so the chain breaks at exactly this command. Even a
    // refused loadUrl, the last link, must leave the browser hidden.
    fresh.plugin.script(method, Answer::error("E", std::string("boom")));
    fresh.tester.setRoot(recordingHost(got));
    fresh.tester.pumpFrame();
    fresh.settle();
    EXPECT_THAT(got, ElementsAre("Unable to start WebView: PlatformError(E, boom, null)"));
    EXPECT_FALSE(fresh.tester.exists(testing::byType<Webview>()));
  }
}

TEST_F(HostTest, APreferenceStoreThatCannotOpenIsReportedAsAStartUpFailure) {
  world.preferences->openError = "cannot read /home/u/prefs";
  start();
  EXPECT_THAT(reports, ElementsAre("controller",
                                   "error: Unable to start WebView: cannot read /home/u/prefs"));
  // The device data goes into the script, so when the store cannot be opened the script command
  // must never be sent.
  EXPECT_EQ(world.plugin.count("addScriptToExecuteOnDocumentCreated"), 0u);
}

TEST_F(HostTest, AMissingRuntimeIsReportedAndReloadStartsAgainFromTheVersionQuery) {
  world.plugin.setVersion(std::nullopt);
  start();
  EXPECT_THAT(reports, ElementsAre("controller", std::string("error: ") + kRuntimeMissingMessage));
  EXPECT_THAT(commands(), ElementsAre("getWebViewVersion"));

  world.plugin.setVersion("");  // an empty version text counts as installed
  controller->reloadHome();
  world.settle();
  // The list still holds the first attempt, hence two version queries: one that found no runtime
  // and one that began the full run.
  EXPECT_THAT(commands(),
              ElementsAre("getWebViewVersion", "getWebViewVersion", "initialize",
                          "setPopupWindowPolicy", "setDefaultContextMenusEnabled",
                          "setBackgroundColor", "addScriptToExecuteOnDocumentCreated", "loadUrl"));
  EXPECT_TRUE(browserShown());
}

TEST(HostStartUp, RemovalAtEveryWaitReportsNothingAndSendsNothingAfterDispose) {
  for (const char* method : kStartUpCommands) {
    SCOPED_TRACE(method);
    testing::ShellFixture fresh;
    std::vector<std::string> got;
    fresh.plugin.script(method, Answer::standard().held());
    fresh.tester.setRoot(recordingHost(got));
    fresh.tester.pumpFrame();
    fresh.settle();
    // Confirms that start-up is really waiting at this command; otherwise the removal below would
    // test some other moment.
    ASSERT_EQ(fresh.plugin.heldCount(method), 1u);
    fresh.tester.setRoot(ui::Box::unbounded());
    fresh.tester.pumpFrame();
    // The standard answer is restored before the release so that nothing sent afterwards is held,
    // and a command wrongly sent after removal would show up in the list.
    fresh.plugin.script(method, Answer::standard());
    fresh.plugin.release(method);
    fresh.settle();

    EXPECT_THAT(got, IsEmpty());
    EXPECT_THAT(fresh.unhandled.texts(), IsEmpty());
    std::vector<std::string> methods;
    for (const auto& m : fresh.plugin.methods()) {
      if (m != "setSize") methods.push_back(m);
    }
    const auto dispose = std::find(methods.begin(), methods.end(), "dispose");
    if (std::string(method) == "getWebViewVersion") {
      EXPECT_EQ(std::count(methods.begin(), methods.end(), "initialize"), 0);
      EXPECT_EQ(dispose, methods.end()) << "a never-initialized controller sends no dispose";
    } else {
      // Checked before the iterator is advanced. The dispose must also be the last command, so
      // releasing the held answer must not resume the start-up chain.
      ASSERT_NE(dispose, methods.end());
      EXPECT_EQ(dispose + 1, methods.end()) << "nothing follows the dispose";
      EXPECT_TRUE(fresh.plugin.instances().empty());
    }
  }
}

TEST_F(HostTest, RejectedUrlsGoBackWithHistoryAndHomeWithout) {
  start();
  world.plugin.clearReceived();
  send("urlChanged", "https://www.quorvane.example/deep/page?q=1");
  EXPECT_THAT(commands(), IsEmpty()) << "allowed";
  send("urlChanged", "https://evil.example/");
  EXPECT_THAT(commands(), ElementsAre("loadUrl"));
  EXPECT_EQ(world.plugin.received("loadUrl").at(0).arguments, Value(UrlPolicy::homeUrl()));

  world.plugin.clearReceived();
  send("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}));
  // This host name begins with the permitted one but belongs to another domain, so a check on the
  // beginning of the name would wrongly accept it. With history available the answer is goBack
  // instead of a home load.
  send("urlChanged", "https://quorvane.example.evil.example/");
  EXPECT_THAT(commands(), ElementsAre("goBack"));
}

TEST_F(HostTest, GoBackNeedsReadinessAndHistory) {
  // Holding the last start-up command keeps the host short of ready, so the first goBack is
  // refused for that reason and the second, after the release, for lack of history. The final
  // count of 1 shows that neither refusal reached the plugin.
  world.plugin.script("loadUrl", Answer::standard().held());
  start();
  auto early = controller->goBack();
  world.settle();
  EXPECT_FALSE(early.peek()) << "not ready yet";
  world.plugin.release("loadUrl");
  world.settle();
  auto noHistory = controller->goBack();
  world.settle();
  EXPECT_FALSE(noHistory.peek());
  send("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", true}}));
  auto back = controller->goBack();
  world.settle();
  EXPECT_TRUE(back.peek());
  EXPECT_EQ(world.plugin.count("goBack"), 1u);
}

TEST_F(HostTest, LoadErrorsAreReportedWithTheStatusAndReloadOnlyLoadsHomeOnceReady) {
  start();
  reports.clear();
  send("onLoadError", 13);
  EXPECT_THAT(reports,
              ElementsAre("error: Failed to load page (WebErrorStatus.hostNameNotResolved)"));
  EXPECT_TRUE(browserShown());
  world.plugin.clearReceived();
  controller->reloadHome();
  world.settle();
  EXPECT_THAT(commands(), ElementsAre("loadUrl"));
}

TEST_F(HostTest, AReloadTheBrowserCannotMakeShowsWhy) {
  start();
  reports.clear();
  // Scripted after start(), so the start-up load succeeds and only the reload meets the failure.
  world.plugin.scriptOnce("loadUrl",
                          Answer::error("EngineUnavailable", "the engine failed 3 times in a row"));
  controller->reloadHome();
  world.settle();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_THAT(reports[0], ::testing::HasSubstr("the engine failed 3 times in a row"));
  EXPECT_THAT(reports[0], ::testing::StartsWith("error: Unable to start WebView: "));
}

TEST_F(HostTest, AReloadDuringStartUpSharesTheCreationAndAddsASubscriptionSet) {
  world.plugin.script("initialize", Answer::standard().held());
  start();
  controller->reloadHome();  // not ready: a second start-up run
  world.settle();
  world.plugin.script("initialize", Answer::standard());
  world.plugin.release("initialize");
  world.settle();
  // Both runs waited on one creation, so initialize is sent once, but each then went through the
  // remaining steps and sent its own script and home load.
  EXPECT_EQ(world.plugin.count("initialize"), 1u);
  EXPECT_EQ(world.plugin.count("addScriptToExecuteOnDocumentCreated"), 2u);
  EXPECT_EQ(world.plugin.count("loadUrl"), 2u);

  world.plugin.clearReceived();
  send("historyChanged", Value::map({{"canGoBack", true}, {"canGoForward", false}}));
  send("urlChanged", "https://evil.example/");
  // Each run subscribed to the browser's events, so one rejected address is handled twice and
  // sends two goBack commands.
  EXPECT_THAT(commands(), ElementsAre("goBack", "goBack")) << "one per subscription set";
}

}  // namespace
}  // namespace qv::shell
