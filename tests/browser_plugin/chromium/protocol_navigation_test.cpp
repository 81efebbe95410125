// A page's loads and new windows as the instance reports them, against a scripted engine.

#include "protocol_fixture.h"

namespace qv::browser_plugin {
namespace {

// Every document request is paused by the engine until the plugin answers it; the main
// frame's are decided before they are sent.
TEST_F(ProtocolTest, MainFrameNavigationsAreDecidedBeforeTheyAreSent) {
  start();
  // Pausing is switched on once, on the page's own session, and the pattern checked here names
  // documents.
  const auto enabled = engine_.sent("Fetch.enable");
  ASSERT_EQ(enabled.size(), 1u);
  EXPECT_EQ(enabled[0].sessionId, "S1");
  EXPECT_EQ(enabled[0].params["patterns"][0]["resourceType"], "Document");
  int next = 0;
  // Raises one paused document request and turns the plugin's last command into a word. A command
  // that neither continues nor aborts the request comes back as its raw method name, so a failed
  // comparison shows what was sent instead.
  const auto paused = [&](const std::string& url, const char* frame = "T1", bool redirect = false) {
    json params = {{"requestId", "F" + std::to_string(++next)},
                   {"frameId", frame},
                   {"resourceType", "Document"},
                   {"request", {{"url", url}, {"method", "GET"}}}};
    // The protocol sets this field when a request comes from a redirect. F0 is no request of this
    // test, whose ids begin at F1.
    if (redirect) params["redirectedRequestId"] = "F0";
    page("Fetch.requestPaused", params);
    const auto last = engine_.log.back();
    // The last command in the log must answer this very request; if nothing had been sent for it,
    // the entry would not carry its id.
    EXPECT_EQ(last.params["requestId"], "F" + std::to_string(next)) << url;
    return last.method == "Fetch.continueRequest"    ? std::string("sent")
           : last.params["errorReason"] == "Aborted" ? std::string("cancelled")
                                                     : last.method;
  };
  EXPECT_EQ(paused("https://a.test/next"), "sent");
  EXPECT_EQ(paused("https://outside.test/"), "cancelled") << "no user asked for it";
  // The same outside host that was just cancelled is let through here, because C7 is not the main
  // frame T1.
  EXPECT_EQ(paused("https://outside.test/framed", "C7"), "sent") << "a frame of the page";
  EXPECT_TRUE(opener_.opened.empty());

  // One click gives one activation. The redirect below does not use it up, since the plain request
  // after it still gets its address opened.
  click();
  EXPECT_EQ(paused("https://outside.test/chosen", "T1", /*redirect=*/true), "cancelled")
      << "a server's redirect is never the user's choice";
  // Cancelled means here that the view does not load the address; the desktop's opener gets it
  // instead.
  EXPECT_EQ(paused("https://outside.test/chosen"), "cancelled");
  EXPECT_EQ(opener_.opened, std::vector<std::string>({"https://outside.test/chosen"}));
  EXPECT_EQ(paused("https://outside.test/again"), "cancelled") << "one address per activation";
  EXPECT_EQ(opener_.opened.size(), 1u);

  // A paused request without an id cannot be answered; nothing is sent for it.
  const auto before = engine_.log.size();
  page("Fetch.requestPaused", {{"frameId", "T1"}, {"request", {{"url", "https://x.test/"}}}});
  EXPECT_EQ(engine_.log.size(), before);
  // The count stays at one because an address let out goes to the opener and is not loaded in the
  // view.
  EXPECT_EQ(engine_.sent("Page.navigate").size(), 1u) << "the view never moved";
}

TEST_F(ProtocolTest, AFailedLoadCompletesThenReportsItsStatus) {
  start();
  page("Page.frameStartedLoading", {{"frameId", "T1"}});
  // This event ties R1 to the main frame: the failure that follows gives the request's id but no
  // frame.
  page("Network.requestWillBeSent",
       {{"requestId", "R1"}, {"loaderId", "L1"}, {"frameId", "T1"}, {"type", "Document"}});
  page("Network.loadingFailed",
       {{"requestId", "R1"}, {"type", "Document"}, {"errorText", "net::ERR_NAME_NOT_RESOLVED"}});
  // The engine puts its own error page in the frame. The address to report is the unreachable one,
  // not the chrome-error address the frame now has.
  page("Page.frameNavigated", {{"frame",
                                {{"id", "T1"},
                                 {"url", "chrome-error://chromewebdata/"},
                                 {"unreachableUrl", "https://nowhere.test/"}}}});
  page("Page.frameStoppedLoading", {{"frameId", "T1"}});
  // The load is reported as finished before the error, although the engine told of the failure
  // before it stopped loading.
  std::vector<std::string> expected = {
      "focus",        "loadingStateChanged", "urlChanged",  "historyChanged",
      "titleChanged", "loadingStateChanged", "onLoadError", "historyChanged"};  // focus: at start
  EXPECT_EQ(log_.types(), expected);
  EXPECT_EQ(log_.valuesOf("urlChanged")[0], Value("https://nowhere.test/"));
  EXPECT_EQ(log_.valuesOf("loadingStateChanged"), std::vector<Value>({1, 2}));
  EXPECT_EQ(log_.valuesOf("onLoadError")[0], Value(13));
  EXPECT_EQ(log_.valuesOf("historyChanged")[0],
            Value::map({{"canGoBack", true}, {"canGoForward", false}}));
}

// Each request lacks one thing a reported failure needs: R1 is the main frame's but was aborted,
// R2 failed but belongs to frame F9. The stop event comes last because an error would be reported
// after loading ends.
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

TEST_F(ProtocolTest, NewWindowsFollowThePolicy) {
  start();
  // The window arrives as a paused target opened by the page. With no policy set yet, it is
  // closed.
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "P1"},
                 {"targetInfo", {{"targetId", "W1"}, {"type", "page"}, {"openerId", "T1"}}},
                 {"waitingForDebugger", true}});
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Target.closeTarget").back().params["targetId"], "W1");

  // Under policy 2 the view itself loads the address meant for the new window.
  command("setPopupWindowPolicy", 2);
  page("Page.windowOpen", {{"url", "https://a.test/next"}});
  EXPECT_EQ(engine_.sent("Page.navigate").back().params["url"], "https://a.test/next");

  // Under policy 0 the window lives, so it has to be resumed on its own session, P2, or it would
  // stay paused.
  command("setPopupWindowPolicy", 0);
  engine_.event("Target.attachedToTarget",
                {{"sessionId", "P2"},
                 {"targetInfo", {{"targetId", "W2"}, {"type", "page"}, {"openerId", "T1"}}},
                 {"waitingForDebugger", true}});
  loop_.runUntilIdle();
  EXPECT_EQ(engine_.sent("Runtime.runIfWaitingForDebugger").back().sessionId, "P2");
  EXPECT_EQ(engine_.sent("Target.closeTarget").size(), 1u);
}

TEST_F(ProtocolTest, TheDesktopPopupPolicyKeepsOwnHostsAndLetsOneForeignAddressOutPerClick) {
  start();
  command("setPopupWindowPolicy", 1);
  // The checks compare against an earlier count, because start has already navigated once.
  auto navigations = [&] { return engine_.sent("Page.navigate").size(); };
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
  // The first address uses up the click, so the second finds no activation although the engine
  // claims a gesture for both.
  open("https://outside.test/c", true);
  open("https://outside.test/d", true);
  EXPECT_EQ(opener_.opened, std::vector<std::string>({"https://outside.test/c"}));

  // A click too long ago no longer counts.
  click();
  loop_.advance(UserActivation::kLifetime + std::chrono::seconds(1));
  open("https://outside.test/e", true);
  EXPECT_EQ(opener_.opened.size(), 1u);

  // Other schemes and addresses that do not parse go nowhere, even right after a click.
  before = navigations();
  // Besides foreign schemes, the list has a user name in the address, a space in the host, a
  // malformed IPv6 host, a port above 65535, a missing host and an empty string.
  for (const char* url :
       {"about:blank", "javascript:alert(1)", "file:///etc/passwd", "data:text/html,x",
        "https://user@outside.test/", "https://out side.test/", "https://[zz]/",
        "https://outside.test:99999/", "http://", ""}) {
    // A click before each address makes sure that the address is what gets it refused, not a
    // missing activation.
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

}  // namespace
}  // namespace qv::browser_plugin
