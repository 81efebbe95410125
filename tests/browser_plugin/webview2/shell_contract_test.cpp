// The shell's own browser controller driving the WebView2 plugin: what the plugin replies and
// sends is what the controller decodes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "browser_plugin/webview2/channels/permissions.h"
#include "browser_plugin/webview2/channels/webview2_plugin.h"
#include "browser_plugin/webview2/fake_runtime.h"
#include "protocol/channel_names.h"
#include "shell/browser_control/webview.h"
#include "support/unhandled_errors.h"
#include "toolkit/runtime/test_loop.h"

namespace qv::browser_plugin::webview2 {
namespace {

// Runs the shell's real WebviewController against the real WebView2Plugin over one in-memory
// messenger, with the browser runtime, slots and download folder faked. Commands start at the
// controller and are checked as call strings recorded by the fake instance; events start at the
// instance's InstanceEvents and are checked as the controller's streams deliver them. Nothing
// moves between the two sides until the test loop runs, which the await helpers do before they
// look at a result. Each test must initialize a controller before it looks up instance 41 in the
// fake runtime.
class ShellContractTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so plugin_ has to stay last: its constructor takes the
  // messenger, the runtime and the slots, and withDownloads() hands it the address of folder_.
  ShellContractTest() : plugin_(messenger_.native(), runtime_, slots_, withDownloads()) {}
  Desktop withDownloads() {
    Desktop desktop;
    desktop.downloads = &folder_;
    return desktop;
  }

  // Drains the loop, then reads the result. A failed call is recorded as a test failure with the
  // error's text and yields T{}, so the test carries on and T must be default constructible.
  template <class T>
  T await(runtime::Pending<T> pending) {
    loop_.runUntilIdle();
    EXPECT_TRUE(pending.isComplete());
    if (pending.failed()) {
      ADD_FAILURE() << textForm(pending.error());
      return T{};
    }
    return pending.peek();
  }
  // ASSERT_TRUE can be used here because it returns from a void function; the template above
  // returns a value and has to use EXPECT_TRUE.
  void await(runtime::Pending<void> pending) {
    loop_.runUntilIdle();
    ASSERT_TRUE(pending.isComplete());
    if (pending.failed()) ADD_FAILURE() << textForm(pending.error());
  }

  runtime::TestLoop loop_;
  qv::testing::UnhandledErrors unhandled_;
  channels::Messenger messenger_;
  testing::FakeRuntime runtime_;
  testing::FakeSlots slots_;
  testing::FakeDownloadFolder folder_;
  WebView2Plugin plugin_;
};

TEST_F(ShellContractTest, TheControllersStartUpAndCommandsAreServed) {
  EXPECT_EQ(await(shell::WebviewController::getWebViewVersion(messenger_.shell())),
            std::optional<std::string>("131.0.2903.70"));
  auto controller = shell::WebviewController::create(messenger_.shell());
  await(controller->initialize());
  ASSERT_TRUE(controller->value().isInitialized);
  // The same id keys the fake runtime's live map and, in the permission test, names the instance
  // channel.
  EXPECT_EQ(controller->_textureId(), 41);
  testing::FakeInstance& instance = *runtime_.live->at(41);

  await(controller->setPopupWindowPolicy(2));
  await(controller->setDefaultContextMenusEnabled(false));
  await(controller->setBackgroundColor(graphics::Color{0xFFFFFFFF}));
  // This call can't be awaited straight away, because its reply depends on finishScript below.
  // Running the loop first carries the request to the instance, so there is a script to finish.
  auto pending = controller->addScriptToExecuteOnDocumentCreated("window.x = 1;");
  loop_.runUntilIdle();
  instance.finishScript("{S1}");
  EXPECT_EQ(await(std::move(pending)), std::optional<std::string>("{S1}"));
  await(controller->loadUrl("https://quorvane.example/"));
  await(controller->setSize({640, 480}, 1.5));
  await(controller->goBack());
  // The whole list is compared in order, so an extra, missing or reordered native call fails. The
  // logical size is scaled before it reaches the instance: 640x480 at 1.5 becomes 960x720. No
  // entry names the popup policy.
  EXPECT_EQ(instance.calls,
            (std::vector<std::string>{"takeFocus", "setDefaultContextMenus hidden",
                                      "setBackgroundColor ffffffff", "addScript window.x = 1;",
                                      "navigate https://quorvane.example/",
                                      "setBounds 960x720 @1.5", "goBack"}));

  await(controller->dispose());
  EXPECT_EQ(*runtime_.closed, std::vector<std::string>{"closed 41"});
  EXPECT_TRUE(unhandled_.texts().empty());
}

TEST_F(ShellContractTest, TheControllerDecodesEveryEventThePluginSends) {
  auto controller = shell::WebviewController::create(messenger_.shell());
  await(controller->initialize());
  // All listeners append to this one list, which checks the order across streams as well as within
  // each. It is declared before the subscriptions so that it outlives the lambdas that refer to
  // it.
  std::vector<std::string> seen;
  std::vector<runtime::Subscription> subscriptions;
  subscriptions.push_back(
      controller->url().listen([&](const std::string& url) { seen.push_back("url " + url); }));
  subscriptions.push_back(controller->loadingState().listen(
      [&](shell::LoadingState s) { seen.push_back("loading " + shell::toString(s)); }));
  subscriptions.push_back(controller->onLoadError().listen(
      [&](shell::WebErrorStatus s) { seen.push_back("error " + shell::toString(s)); }));
  subscriptions.push_back(controller->historyChanged().listen([&](const shell::HistoryChanged& h) {
    seen.push_back(std::string("history ") + (h.canGoBack ? "back" : "-") +
                   (h.canGoForward ? " forward" : " -"));
  }));
  subscriptions.push_back(
      controller->onFocusChanged().listen([&](bool f) { seen.push_back(f ? "focus" : "blur"); }));
  subscriptions.push_back(controller->webMessageReceived().listen(
      [&](const channels::Value& v) { seen.push_back("message " + toDebugString(v)); }));
  subscriptions.push_back(
      controller->downloadEvent().listen([&](const shell::WebviewDownloadEvent& d) {
        seen.push_back("download " + shell::toString(d.kind) + " " + d.url);
      }));
  loop_.runUntilIdle();

  InstanceEvents& events = *runtime_.live->at(41)->events();
  events.navigationStarting({"https://quorvane.example/a"});
  events.sourceChanged("https://quorvane.example/a");
  // One completion with a status of 99 gives two entries: the loading state navigationCompleted,
  // then the error WebErrorStatus.unknown.
  events.navigationCompleted(99);
  events.historyChanged({true, false});
  events.focusChanged(protocol::Focus::gained);
  // The message is JSON text here and arrives decoded as a list, which is why the expected string
  // has a space after the comma.
  events.webMessageReceived("[1,\"two\"]");
  // The user's press lets the download through.
  await(controller->_setPointerButtonState(shell::PointerButton::primary, true));
  // The plan comes back directly, without running the loop, and its resultPath is passed on in the
  // later state changes.
  const DownloadPlan plan = events.downloadStarting({"https://quorvane.example/f", "C:\\f", 9});
  EXPECT_EQ(plan.action, DownloadAction::proceed);
  // These two states supply the inProgress and completed entries; the started entry comes from
  // downloadStarting.
  for (auto state : {DownloadState::inProgress, DownloadState::completed}) {
    events.downloadChanged({state, "https://quorvane.example/f", plan.resultPath, 0, 9});
  }
  events.processFailed();
  loop_.runUntilIdle();
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "loading LoadingState.loading", "url https://quorvane.example/a",
                      "loading LoadingState.navigationCompleted", "error WebErrorStatus.unknown",
                      "history back -", "focus", "message [1, \"two\"]",
                      "download WebviewDownloadEventKind.started https://quorvane.example/f",
                      "download WebviewDownloadEventKind.inProgress https://quorvane.example/f",
                      "download WebviewDownloadEventKind.completed https://quorvane.example/f",
                      "error WebErrorStatus.unexpectedError"}));
  EXPECT_TRUE(controller->_hasNativeFocus());
  EXPECT_TRUE(unhandled_.texts().empty());
  await(controller->dispose());
}

TEST_F(ShellContractTest, TheShellLeavesPermissionsToThePluginWhichDenies) {
  auto controller = shell::WebviewController::create(messenger_.shell());
  await(controller->initialize());
  const PermissionRequest request{"https://quorvane.example/", PermissionKind::geolocation,
                                  Initiator::user};
  // The shell answers the call itself, with no decision in it.
  auto answer = channels::MethodChannel(messenger_.native(), protocol::instanceChannelName(41))
                    .invoke("permissionRequested", permissionArgument(request));
  // An empty Value is a successful reply that carries no decision, so the plugin has to choose the
  // outcome itself.
  EXPECT_EQ(await(std::move(answer)), channels::Value());
  // The same request now goes through the plugin's own event path, where the shell's empty answer
  // ends as deny, even though the request is marked as user-initiated.
  auto decided = runtime_.live->at(41)->events()->permissionRequested(request);
  EXPECT_EQ(await(std::move(decided)), PermissionDecision::deny);
  EXPECT_TRUE(unhandled_.texts().empty());
  await(controller->dispose());
}

}  // namespace
}  // namespace qv::browser_plugin::webview2
