/*
 * Follows a controller from creation through initialize() to dispose(), including failures and
 * overlaps between the two. Initialization sends "initialize" and, after a usable reply, "listen";
 * disposal waits for a running creation, then sends "cancel" and "dispose" and closes the streams.
 * The tests script the plugin's answers, run the loop and compare the methods received, the
 * results and the stream ends. An answer marked held() is kept back until release(), which lets a
 * test look at the controller in the middle of an exchange.
 */
#include <gmock/gmock.h>

#include "webview_fixture.h"

namespace qv::shell::test {
namespace {

using testing::Answer;

constexpr char kNotInitialized[] =
    "Bad state: WebviewController is not initialized. Call initialize() first.";

// The end of each stream in the order the log receives them. Comparing the whole list also shows
// that no value or error came before the ends.
const std::vector<std::string> kAllStreamsEnd = {
    "url end",
    "loadingState end",
    "downloadEvent end",
    "onLoadError end",
    "historyChanged end",
    "securityStateChanged end",
    "titleChanged end",
    "cursor end",
    "webMessageReceived end",
    "containsFullScreenElementChanged end",
    "onFocusChanged end",
};

TEST_F(WebviewTest, StartsUninitializedFromTheSharedInitialValue) {
  EXPECT_EQ(controller->value(), kUninitializedWebviewValue);
  EXPECT_FALSE(controller->value().isInitialized);
  EXPECT_EQ(controller->_textureId(), 0);
  EXPECT_FALSE(controller->_hasNativeFocus());
  EXPECT_FALSE(controller->_readySignal().isComplete());
  // copyWith() without arguments gives a value marked as initialized.
  EXPECT_TRUE(WebviewValue{}.copyWith().isInitialized);
}

TEST_F(WebviewTest, InitializeSendsItsMessageBeforeReturningAndBecomesReady) {
  int notified = 0;
  controller->addListener([&] {
    ++notified;
    EXPECT_TRUE(controller->value().isInitialized);
  });
  std::vector<std::string> order;
  // Registered before initialize() is even called, and still runs after the callback on its
  // result: the result is settled first, the ready signal second.
  controller->_readySignal().then([&] { order.push_back("ready"); });
  auto done = controller->initialize();
  done.then([&] { order.push_back("initialize"); });
  EXPECT_EQ(loop.pendingCount(), 1u);  // "initialize" is with the messenger
  loop.runUntilIdle();
  EXPECT_EQ(notified, 1);
  EXPECT_TRUE(controller->value().isInitialized);
  EXPECT_EQ(order, (std::vector<std::string>{"initialize", "ready"}));
  EXPECT_TRUE(plugin.isListening(1));
}

TEST_F(WebviewTest, ConcurrentInitializeCallsShareOneCreation) {
  for (bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds ? "success" : "failure");
    // A successful round leaves the controller initialized, so each round needs its own.
    controller = WebviewController::create(messenger.shell());
    plugin.clearReceived();
    plugin.scriptOnce("initialize", (succeeds ? Answer::standard() : Answer::error("E")).held());
    auto first = controller->initialize();
    auto second = controller->initialize();
    loop.runUntilIdle();
    EXPECT_EQ(plugin.count("initialize"), 1u);
    EXPECT_FALSE(first.isComplete());
    // Both results hang on the held reply, and one release settles them with the same outcome.
    EXPECT_FALSE(second.isComplete());
    plugin.release("initialize");
    loop.runUntilIdle();
    EXPECT_TRUE(first.isComplete());
    EXPECT_TRUE(second.isComplete());
    EXPECT_EQ(failureText(first), succeeds ? "" : "PlatformError(E, null, null)");
    EXPECT_EQ(failureText(second), failureText(first));
    EXPECT_EQ(plugin.count("initialize"), 1u);
  }
}

TEST_F(WebviewTest, InitializeAfterSuccessSendsNothing) {
  initialize();
  auto again = controller->initialize();
  loop.runUntilIdle();
  EXPECT_TRUE(again.isComplete());
  EXPECT_EQ(failureText(again), "");
  // The initialize() helper cleared the messages of the first call, so anything counted here would
  // come from the second.
  EXPECT_EQ(plugin.received().size(), 0u);
}

// Every way a creation can fail, and that each leaves the controller as it was.
TEST_F(WebviewTest, AFailedCreationLeavesTheControllerUninitializedAndCanBeRetried) {
  struct Case {
    const char* name;
    Answer answer;
    std::string failure;
  };
  const Case cases[] = {
      {"absent reply", Answer::value(Value()),
       "Reply to \"initialize\": the reply is absent, expected a map"},
      {"text reply", Answer::value("7"),
       "Reply to \"initialize\": the reply is text, expected a map"},
      {"no textureId", Answer::value(Value::map({{"id", 7}})),
       "Reply to \"initialize\": \"textureId\" is absent, expected an integer"},
      {"double textureId", Answer::value(Value::map({{"textureId", 7.0}})),
       "Reply to \"initialize\": \"textureId\" is a double, expected an integer"},
      {"text textureId", Answer::value(Value::map({{"textureId", "7"}})),
       "Reply to \"initialize\": \"textureId\" is text, expected an integer"},
      {"plugin error", Answer::error("CREATE", "no GPU"), "PlatformError(CREATE, no GPU, null)"},
      {"not implemented", Answer::notImplemented(),
       "No implementation found for method initialize on channel io.qzr.webview.win"},
      {"undecodable", Answer::rawBytes({0, 99}), "decode error at offset 1: unknown tag 99"},
  };
  // The cases share one controller, so each also proves that the failure before it did not block
  // another try.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    plugin.clearReceived();
    plugin.scriptOnce("initialize", c.answer);
    auto failed = controller->initialize();
    loop.runUntilIdle();
    EXPECT_THAT(failureText(failed), ::testing::StartsWith(c.failure));
    EXPECT_FALSE(controller->value().isInitialized);
    EXPECT_FALSE(controller->_readySignal().isComplete());
    EXPECT_EQ(plugin.methods(), std::vector<std::string>{"initialize"});  // no listen
    // A command in this state fails through its result instead of throwing.
    auto command = controller->loadUrl("https://a/");
    loop.runUntilIdle();
    EXPECT_EQ(failureText(command), kNotInitialized);
  }
  // scriptOnce covered one call each time, so this attempt gets the standard reply, with id 3.
  plugin.setNextTextureId(3);
  auto retried = controller->initialize();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(retried), "");
  EXPECT_TRUE(controller->value().isInitialized);
  EXPECT_EQ(controller->_textureId(), 3);
  EXPECT_TRUE(controller->_readySignal().isComplete());
}

TEST_F(WebviewTest, InitializeWithNoPluginFails) {
  plugin.stopServing(testing::kFakeWebviewGlobalChannel);
  auto failed = controller->initialize();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(failed), "No handler for channel io.qzr.webview.win");
}

// The result is thrown away here. A failure nobody observes goes to the unhandled reports, which
// is why other tests call ignore() on results they do not check.
TEST_F(WebviewTest, AFailedInitializeThatNobodyObservesIsReported) {
  plugin.scriptOnce("initialize", Answer::error("E"));
  controller->initialize();
  loop.runUntilIdle();
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{"PlatformError(E, null, null)"});
}

TEST_F(WebviewTest, InitializeAfterDisposeThrowsAtOnce) {
  controller->dispose().ignore();
  // The error is thrown by the call itself, not delivered through a result, so it is caught here
  // without running the loop.
  try {
    controller->initialize();
    FAIL() << "initialize() returned";
  } catch (const StateError& e) {
    EXPECT_EQ(e.message(), "WebviewController.initialize() called after dispose.");
  }
  loop.runUntilIdle();
  EXPECT_EQ(plugin.count("initialize"), 0u);
}

// With no instance there is nothing to cancel or release, yet the streams must end and the ready
// signal must complete without an error, so that code waiting for it is not left hanging.
TEST_F(WebviewTest, DisposingANeverInitializedControllerSendsNothingAndEndsEveryStream) {
  EventLog log(*controller);
  auto ready = controller->_readySignal();
  auto done = controller->dispose();
  EXPECT_FALSE(done.isComplete());  // the rest happens in later turns
  EXPECT_FALSE(ready.isComplete());
  loop.runUntilIdle();
  EXPECT_EQ(failureText(done), "");
  EXPECT_TRUE(done.isComplete());
  EXPECT_TRUE(ready.isComplete());
  EXPECT_FALSE(ready.failed());
  EXPECT_EQ(plugin.received().size(), 0u);
  EXPECT_EQ(log.lines(), kAllStreamsEnd);
}

// The subscription is cancelled before the instance is released, and the release carries the
// texture id 7 as its argument.
TEST_F(WebviewTest, DisposingAnInitializedControllerCancelsThenRemovesThenReleases) {
  initialize(7);
  EventLog log(*controller);
  auto done = controller->dispose();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(done), "");
  EXPECT_EQ(plugin.methods(), (std::vector<std::string>{"cancel", "dispose"}));
  EXPECT_EQ(plugin.received()[0].channel, "io.qzr.webview.win/7/events");
  EXPECT_EQ(plugin.received()[1].arguments, Value(7));
  EXPECT_FALSE(messenger.shell().hasHandler("io.qzr.webview.win/7"));
  EXPECT_EQ(log.lines(), kAllStreamsEnd);
  EXPECT_TRUE(controller->value().isInitialized);  // disposing does not change the value
  EXPECT_TRUE(plugin.instances().empty());
}

// Holding back the cancel reply must hold back "dispose" too: the order is kept by waiting for the
// reply, not just by sending in sequence.
TEST_F(WebviewTest, DisposeWaitsForTheCancellationBeforeReleasing) {
  initialize();
  plugin.script("cancel", Answer::standard().held());
  auto done = controller->dispose();
  loop.runUntilIdle();
  EXPECT_EQ(plugin.methods(), std::vector<std::string>{"cancel"});
  EXPECT_FALSE(done.isComplete());
  plugin.release("cancel");
  loop.runUntilIdle();
  EXPECT_EQ(plugin.methods(), (std::vector<std::string>{"cancel", "dispose"}));
  EXPECT_TRUE(done.isComplete());
}

// The creation is still unanswered when dispose() is called, so dispose() has to wait for it and
// then undo it. Otherwise instance 12 would stay behind in the plugin.
TEST_F(WebviewTest, DisposeDuringASuccessfulCreationReleasesTheNewInstance) {
  plugin.setNextTextureId(12);
  plugin.script("initialize", Answer::standard().held());
  auto init = controller->initialize();
  loop.runUntilIdle();
  EventLog log(*controller);
  auto done = controller->dispose();
  loop.runUntilIdle();
  EXPECT_FALSE(done.isComplete());
  EXPECT_FALSE(controller->_readySignal().isComplete());
  plugin.release("initialize");
  loop.runUntilIdle();
  EXPECT_EQ(failureText(init), "");
  EXPECT_EQ(failureText(done), "");
  EXPECT_TRUE(controller->value().isInitialized);
  EXPECT_TRUE(controller->_readySignal().isComplete());
  // The creation runs to its end, including "listen", before the teardown starts.
  EXPECT_EQ(plugin.methods(),
            (std::vector<std::string>{"initialize", "listen", "cancel", "dispose"}));
  EXPECT_EQ(plugin.received("dispose")[0].arguments, Value(12));
  EXPECT_EQ(log.lines(), kAllStreamsEnd);
  EXPECT_TRUE(plugin.instances().empty());
}

// The creation error belongs to the initialize() result alone. dispose() still succeeds, and with
// no id to release it sends nothing.
TEST_F(WebviewTest, DisposeDuringAFailingCreationReleasesNothing) {
  plugin.script("initialize", Answer::error("E").held());
  auto init = controller->initialize();
  auto done = controller->dispose();
  loop.runUntilIdle();
  plugin.release("initialize");
  loop.runUntilIdle();
  EXPECT_EQ(failureText(init), "PlatformError(E, null, null)");
  EXPECT_EQ(failureText(done), "");
  EXPECT_TRUE(controller->_readySignal().isComplete());
  EXPECT_EQ(plugin.methods(), std::vector<std::string>{"initialize"});
}

TEST_F(WebviewTest, ASecondDisposeDoesNothing) {
  initialize();
  auto first = controller->dispose();
  auto second = controller->dispose();
  // Complete at once, although the first call is still waiting for the loop. Only the first result
  // tells when the teardown is done.
  EXPECT_TRUE(second.isComplete());
  loop.runUntilIdle();
  auto third = controller->dispose();
  loop.runUntilIdle();
  EXPECT_EQ(failureText(first), "");
  EXPECT_EQ(failureText(third), "");
  EXPECT_EQ(plugin.count("dispose"), 1u);
  EXPECT_EQ(plugin.count("cancel"), 1u);
}

TEST_F(WebviewTest, AChannelFailureOfDisposeIsIgnoredAndTheStreamsStillEnd) {
  for (auto answer : {Answer::error("GONE"), Answer::notImplemented()}) {
    controller = WebviewController::create(messenger.shell());
    initialize();
    EventLog log(*controller);
    plugin.scriptOnce("dispose", answer);
    auto done = controller->dispose();
    loop.runUntilIdle();
    EXPECT_EQ(failureText(done), "");
    EXPECT_EQ(log.lines(), kAllStreamsEnd);
  }
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
}

// A reply that cannot be decoded is treated differently from an error answer: it fails the
// dispose() result, and the log shows that no stream was ended.
TEST_F(WebviewTest, AnUndecodableDisposeReplyEndsDisposeBeforeTheStreamsClose) {
  initialize();
  EventLog log(*controller);
  plugin.scriptOnce("dispose", Answer::rawBytes({7}));
  auto done = controller->dispose();
  loop.runUntilIdle();
  EXPECT_THAT(failureText(done), ::testing::HasSubstr("decode error"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{});
}

TEST_F(WebviewTest, ValueListenersAreToldOfTheChangeAndDroppedAtDispose) {
  int first = 0;
  int second = 0;
  controller->addListener([&] { ++first; });
  auto id = controller->addListener([&] { ++second; });
  controller->removeListener(id);
  // A throwing listener is reported and does not fail the initialization, which the helper called
  // next asserts.
  controller->addListener([] { throw Error("listener broke"); });
  initialize();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(unhandled.take(), std::vector<std::string>{"listener broke"});
  controller->dispose().ignore();
  loop.runUntilIdle();
  EXPECT_THROW(controller->addListener([] {}), StateError);
}

TEST_F(WebviewTest, ThePendingWorkKeepsTheControllerAlive) {
  std::weak_ptr<WebviewController> weak = controller;
  plugin.scriptOnce("initialize", Answer::standard().held());
  auto init = controller->initialize();
  auto done = controller->dispose();
  controller.reset();
  loop.runUntilIdle();
  // The test holds no owning reference any more; the work waiting for the held reply does. Without
  // that, "dispose" could not be sent after the release.
  EXPECT_FALSE(weak.expired());
  plugin.release("initialize");
  loop.runUntilIdle();
  EXPECT_EQ(failureText(done), "");
  EXPECT_EQ(plugin.count("dispose"), 1u);
}

TEST_F(WebviewTest, AControllerDroppedWithoutDisposeLeavesNoDanglingHandler) {
  initialize(7);
  controller.reset();
  // The plugin side still has instance 7. Its call must fail as unimplemented and its event must
  // vanish, instead of reaching the destroyed controller.
  auto call = plugin.callShell(7, "permissionRequested", Value::map({}));
  plugin.sendEvent(7, "urlChanged", "https://a/");
  loop.runUntilIdle();
  EXPECT_THAT(failureText(call), ::testing::HasSubstr("No implementation found"));
  EXPECT_EQ(unhandled.texts(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qv::shell::test
